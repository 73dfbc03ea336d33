// Audio: the engine's sound. Clips, sources, our own mixer and its clock, and the devices that
// pull the mixer.
//
// Overview
//   AudioClip (AudioClip.h) holds immutable samples, loaded from WAV/OGG or made in memory.
//   AudioSource (AudioSource.h) is the component that plays a clip: play now or at an exact
//   clock time, loop, volume, mute, pause, and one-shots that mix with each other.
//   Mixer (Mixer.h) sums the sources' voices at 48 kHz, float stereo, and keeps the clock.
//   A device (AudioDevice.h) pulls the mixer: SdlAudioDevice from SDL's audio thread,
//   HeadlessAudioDevice from the frame loop (and it can record what it mixed to a WAV file).
//   This facade owns the process's one mixer and the device in use.
//
// The clock
//   dspTime() is the number of frames mixed divided by 48000, in seconds (a double). With a
//   sound card it advances with the card, on the audio thread; headless, and when no card could
//   be opened, it advances by the real time that Update is given. Scheduled starts are exact to
//   the frame against this clock.
//
// The frame
//   The engine's frame calls Audio::Update(realDelta) once, when it advances the clocks (step 1
//   of the frame), with the frame's unscaled delta. It mixes that much audio on a frame-driven
//   device (a sound card ignores it) and releases finished one-shots. Audio is not paused by
//   the game's time scale.
//
// Devices
//   Until Open is called, and whenever a device fails to open, a silent HeadlessAudioDevice is
//   in use: nothing is heard, the app runs on, the clock follows the frames (a failure logs a
//   warning). Open replaces the current device (closing it first).
//
// Observer
//   SetObserver installs one callback told of what sources were asked to do (play, play
//   scheduled with its clock time, stop, pause, unpause, mute on and off, one-shots), with the
//   object's and the clip's names, for the automation trace. It runs on the main thread inside
//   the source's call and must not call back into that source.
//
// Threading: everything here and in AudioSource is main thread only, except dspTime(), which
// any thread may read. The mixer's own rule for the audio thread is in Mixer.h.
//
// Errors and misuse: run-time failures (a file that is no audio, no sound card) log a warning
// and leave silence, never a crash. Playing on a disabled or inactive source logs a warning and
// does nothing; a command on a voice that is gone does nothing. Malformed samples given to
// AudioClip::FromSamples and a Mix buffer of half a frame assert.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Mixer.h"

namespace engine {

enum class AudioEventKind { Play, PlayScheduled, Stop, Pause, UnPause, MuteOn, MuteOff, OneShot };

std::string_view ToString(AudioEventKind kind);

struct AudioEvent {
    AudioEventKind kind = AudioEventKind::Play;
    std::string_view source;   // name of the source's scene object
    std::string_view clip;     // clip name; empty when the source has none
    double dspTime = 0;        // the clock when the call was made
    double scheduledTime = 0;  // PlayScheduled: the clock time asked for; otherwise dspTime
    float volume = 1;          // source volume (times the scale, for a one-shot)
};

using AudioObserver = std::function<void(const AudioEvent&)>;

class Audio {
  public:
    static double dspTime();
    static Mixer& mixer();

    // Makes `device` the one in use. False when it could not open: a warning is logged and the
    // silent frame-driven fallback takes over.
    static bool Open(std::unique_ptr<AudioDevice> device);
    static AudioDevice& device();
    // Closes the device in use and goes back to the silent default.
    static void Close();

    // Once per frame with the frame's unscaled delta.
    static void Update(double realDelta);

    static void SetMasterVolume(float volume);
    static float masterVolume();

    static void SetObserver(AudioObserver observer);
    // Sources report their calls here.
    static void Notify(const AudioEvent& event);

    // Back to the state of a fresh process: default device, no voices, clock 0, master volume
    // 1, no observer. Tests call it in SetUp.
    static void Reset();
};

}  // namespace engine
