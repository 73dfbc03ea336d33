#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <span>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// While it lives, the process's standard error goes nowhere. The sound libraries below SDL
// (ALSA's configuration reader above all) print their own lines on a machine without a sound
// card; the one line that matters is the failure this device reports.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

// Whether a failed Open has left one reference to SDL's audio subsystem for the rest of the
// process (see Open).
bool keptAfterFailure = false;

}  // namespace

SdlAudioDevice::SdlAudioDevice() : SdlAudioDevice(Settings{}) {}
SdlAudioDevice::SdlAudioDevice(Settings settings) : settings_(settings) {}
SdlAudioDevice::~SdlAudioDevice() {
    Close();
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    // SDL hands a byte buffer it allocated for this float32 format, so it is aligned for floats.
    std::span<float> out(
        reinterpret_cast<float*>(stream),
        static_cast<std::size_t>(bytes) / sizeof(float) / kAudioChannels * kAudioChannels);
    device->mixer_->Mix(out);
}

bool SdlAudioDevice::Open(Mixer& mixer) {
    Close();
    auto fail = [this](const std::string& what) {
        failure_ = what + " (" + SDL_GetError() + ")";
        Log::Warning("audio: " + failure_ + "; running without sound");
        // Quitting the subsystem joins the threads its driver started, and ALSA's hot-plug
        // thread sleeps 100 ms before anything else: on a machine without a sound card that
        // is a tenth of a second of the start-up spent waiting. The first failure keeps the
        // subsystem up instead (one reference, for the rest of the process).
        if (subsystemUp_ && !keptAfterFailure) {
            keptAfterFailure = true;
            subsystemUp_ = false;
        }
        Close();
        return false;
    };
    failure_.clear();
    // The sound libraries' own complaints are muted around the two calls that make them; the
    // engine's log lines come after, with standard error back.
    bool started = false;
    {
        QuietStandardError quiet;
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started) return fail("no SDL audio driver could start");
    subsystemUp_ = true;
    mixer_ = &mixer;

    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kAudioChannels;
    want.samples = static_cast<Uint16>(settings_.bufferFrames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to the hardware's format behind the callback.
    SDL_AudioDeviceID id = 0;
    {
        QuietStandardError quiet;
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (id == 0) return fail("cannot open the default audio output");
    device_ = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "";
    Log::Info("audio: output open on SDL driver '" + driver_ + "', " +
              std::to_string(have.samples) + " frames per buffer");
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void SdlAudioDevice::Close() {
    if (device_ != 0) {
        // Returns once the callback thread has stopped: the mixer is not touched after this.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
    mixer_ = nullptr;
    driver_.clear();
}

}  // namespace engine
