/*
 * Keeps one mixer and one output device in a single lazily built state that every static call goes
 * through. The device is handed the mixer when it opens and pulls sound from it, while the frame
 * loop drives Update. Open, Close and Reset each close the current device before replacing it and
 * finish with a device installed, so the other calls use it without a null check.
 */
#include "engine/audio/Audio.h"

#include <string>

#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct AudioState {
    Mixer mixer;
    // Declared after the mixer so that it is closed before the mixer goes.
    std::unique_ptr<AudioDevice> device;
    AudioObserver observer;

    AudioState() { UseSilentDevice(); }
    ~AudioState() {
        if (device) device->Close();
    }
    void UseSilentDevice() {
        device = std::make_unique<HeadlessAudioDevice>();
        device->Open(mixer);
    }
};

// Built on first use; C++ makes that initialisation thread-safe, so dspTime may be the first call
// from any thread.
AudioState& State() {
    static AudioState state;
    return state;
}

}  // namespace

std::string_view ToString(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play:
            return "play";
        case AudioEventKind::PlayScheduled:
            return "play scheduled";
        case AudioEventKind::Stop:
            return "stop";
        case AudioEventKind::Pause:
            return "pause";
        case AudioEventKind::UnPause:
            return "unpause";
        case AudioEventKind::MuteOn:
            return "mute on";
        case AudioEventKind::MuteOff:
            return "mute off";
        case AudioEventKind::OneShot:
            return "one-shot";
    }
    return "?";
}

double Audio::dspTime() {
    return State().mixer.dspTime();
}

Mixer& Audio::mixer() {
    return State().mixer;
}

bool Audio::Open(std::unique_ptr<AudioDevice> device) {
    AudioState& s = State();
    // Closed before the new one opens, so two devices never pull the mixer at once; if opening
    // fails, the old device is not restored.
    if (s.device) s.device->Close();
    s.device.reset();
    if (device && device->Open(s.mixer)) {
        s.device = std::move(device);
        return true;
    }
    Log::Warning(std::string("audio: device '") + (device ? std::string(device->name()) : "none") +
                 "' unavailable; sound is off and the audio clock follows the frame time");
    s.UseSilentDevice();
    return false;
}

// The reference dies at the next Open, Close or Reset.
AudioDevice& Audio::device() {
    return *State().device;
}

void Audio::Close() {
    AudioState& s = State();
    if (s.device) s.device->Close();
    s.UseSilentDevice();
}

void Audio::Update(double realDelta) {
    AudioState& s = State();
    // Advancing first lets Collect release one-shots that ended in this very step.
    s.device->Advance(realDelta);
    s.mixer.Collect();
}

void Audio::SetMasterVolume(float volume) {
    State().mixer.SetMasterVolume(volume);
}
float Audio::masterVolume() {
    return State().mixer.masterVolume();
}

void Audio::SetObserver(AudioObserver observer) {
    State().observer = std::move(observer);
}

void Audio::Notify(const AudioEvent& event) {
    AudioState& s = State();
    // Calling an empty std::function would throw.
    if (s.observer) s.observer(event);
}

void Audio::Reset() {
    AudioState& s = State();
    // Closing comes first so that no device is pulling the mixer while it is reset.
    if (s.device) s.device->Close();
    s.mixer.Reset();
    s.observer = nullptr;
    s.UseSilentDevice();
}

}  // namespace engine
