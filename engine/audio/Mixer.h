// Mixer: sums the voices into interleaved float stereo at kAudioSampleRate and keeps the
// audio clock.
//
// The clock is the number of sample frames mixed so far; dspTime() is that count over the
// rate. Whoever pulls Mix (a device's callback thread, the headless device, the silent
// fallback) therefore decides how fast audio time runs.
//
// Voices. A voice plays one main clip (looping or not) and any number of one-shots. Every
// change a command makes takes effect at the next frame Mix produces; a scheduled start takes
// effect at its exact frame, inside a Mix call if need be. Per voice:
//   - volume (clamped to [0, 1]) scales the main clip and every one-shot still sounding, so a
//     later change reaches them too; a one-shot's own scale multiplies it;
//   - mute silences main clip and one-shots while they keep advancing;
//   - pause freezes main clip, one-shots and a pending scheduled start (its remaining wait is
//     kept and runs on after UnPause);
//   - Stop ends the main clip and the one-shots; a new clip (SetClip) stops the main clip only;
//   - Play and PlayScheduled start the main clip from its beginning and lift a pause.
// Mono clips sound equally on both channels (no pan law). The final mix is scaled by the
// master volume and clamped to [-1, 1].
//
// Handles: VoiceId is an index plus a generation; a destroyed voice's id goes stale and every
// command on it is a no-op (queries answer "stopped").
//
// Threading. Commands and queries come from the main thread, Mix from one audio thread. They
// share one mutex: a command holds it for a few assignments, Mix for one device buffer (about
// 20 microseconds for 16 voices and 1024 frames). A lock-free command queue would keep the
// audio thread from ever waiting, but the main thread would then need a mirrored copy of every
// voice to answer isPlaying and time at once after a command, as the game expects; with
// buffers this short the wait is far below a buffer period, so the lock is the simpler safe
// choice. The audio thread never allocates or frees: finished one-shots are only marked, and
// the main thread drops them (Collect, and at the next one-shot on the voice); a clip replaced
// by SetClip is released after the lock is let go.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"

namespace engine {

struct VoiceId {
    uint32_t index = 0;  // 0 is never a live voice
    uint32_t generation = 0;
    friend bool operator==(VoiceId, VoiceId) = default;
    explicit operator bool() const { return index != 0; }
};

struct VoiceStatus {
    bool playing = false;    // main clip sounding (muted or not), not paused
    bool scheduled = false;  // main clip waiting for its start frame
    bool paused = false;
    uint64_t position = 0;     // main clip frame about to be mixed (0 unless playing or paused)
    std::size_t oneShots = 0;  // one-shots not yet finished
};

class Mixer {
  public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    VoiceId CreateVoice();
    // Silent from the next mixed frame; the id goes stale.
    void DestroyVoice(VoiceId voice);
    bool IsValid(VoiceId voice) const;
    std::size_t voiceCount() const;

    void SetClip(VoiceId voice, AudioClipPtr clip);
    void SetVolume(VoiceId voice, float volume);
    void SetLoop(VoiceId voice, bool loop);
    void SetMute(VoiceId voice, bool mute);

    // Main clip from its beginning at the next mixed frame.
    void Play(VoiceId voice);
    // Main clip from its beginning at clock frame `frame`; a frame already mixed means the next
    // mixed frame. PlayScheduled takes clock seconds (rounded to the nearest frame).
    void PlayAtFrame(VoiceId voice, uint64_t frame);
    void PlayScheduled(VoiceId voice, double dspTime);
    void Stop(VoiceId voice);
    void Pause(VoiceId voice);
    void UnPause(VoiceId voice);
    // A null or empty clip is ignored. `volumeScale` below 0 counts as 0.
    void PlayOneShot(VoiceId voice, AudioClipPtr clip, float volumeScale);

    VoiceStatus Status(VoiceId voice) const;

    // Mixes `out.size() / 2` frames into `out` (overwritten) and advances the clock by them.
    // The audio thread's entry; `out.size()` must be even.
    void Mix(std::span<float> out);
    // What Mix(frames) does to the clock and the voices (positions, starts, ends), without the
    // samples: for a puller that throws the output away.
    void Skip(uint64_t frames);

    uint64_t framesMixed() const { return framesMixed_.load(std::memory_order_acquire); }
    double dspTime() const { return AudioFramesToSeconds(framesMixed()); }

    void SetMasterVolume(float volume);
    float masterVolume() const;

    // Main thread: releases finished one-shots.
    void Collect();
    // Drops every voice (their ids go stale), sets the clock back to 0 and the master volume to
    // 1. Only while nothing pulls Mix.
    void Reset();

  private:
    struct OneShot {
        AudioClipPtr clip;
        uint64_t position = 0;
        float scale = 1;
        bool done = false;
    };
    enum class MainState : uint8_t { Stopped, Waiting, Playing };
    struct Voice {
        AudioClipPtr clip;
        float volume = 1;
        bool loop = false;
        bool mute = false;
        bool paused = false;
        MainState state = MainState::Stopped;
        uint64_t startFrame = 0;  // Waiting: clock frame of the first sample
        uint64_t waitLeft = 0;    // Waiting while paused: frames still to wait
        uint64_t position = 0;
        std::vector<OneShot> oneShots;
    };
    struct Slot {
        uint32_t generation = 1;
        bool live = false;
        Voice voice;
    };

    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    static void DropFinished(Voice& v, std::vector<AudioClipPtr>& released);
    // `out` null: positions only (Skip).
    void MixVoice(Voice& v, float* out, uint64_t frames, uint64_t clock);

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;  // slot 0 unused, so that index 0 means no voice
    std::vector<uint32_t> free_;
    std::size_t live_ = 0;
    float master_ = 1;
    std::atomic<uint64_t> framesMixed_{0};
};

}  // namespace engine
