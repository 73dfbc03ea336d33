// AudioSource: the component that plays sound, bound to one voice of Audio::mixer().
//
// Settings (clip, volume, loop, mute, spatialBlend, playOnAwake) are fields: they can be set at
// any time, also on inactive objects and templates, and are copied by Instantiate. Play state is
// not copied: a copy starts silent with a voice of its own.
//
// Semantics (the Mixer's, see Mixer.h), and the choices made where engines differ:
//   - SetClip stops the main clip (even when the same clip is set again); one-shots go on.
//   - Play restarts the clip from its beginning at the next mixed frame; PlayScheduled(t)
//     starts it at clock time t exactly (a time already past means at once). Both lift a pause.
//   - isPlaying() is about the main clip: true from Play/PlayScheduled (also while waiting for
//     the scheduled time, and while muted) until it ends, is stopped or is paused. One-shots
//     do not count; oneShotsSounding() tells about them.
//   - time() is the main clip's position in seconds (0 when stopped or waiting; it wraps when
//     looping). It is read-only: playback always starts at the beginning.
//   - Stop ends the main clip and every one-shot of the source.
//   - Pause/UnPause freeze and resume the main clip, the one-shots and a pending scheduled
//     start in place. Mute silences them all while their positions keep running.
//   - volume (0..1) applies to the main clip and to one-shots still sounding; PlayOneShot's
//     scale multiplies it per one-shot.
//   - spatialBlend is kept for the scene data but changes nothing: the game is 2D and the mixer
//     has no listener position, so every source is heard as if fully two-dimensional.
//   - Disabling the component or deactivating its object stops it (main clip and one-shots),
//     and enabling it again does not resume; destroying it frees its voice. Play, PlayScheduled
//     and PlayOneShot on a source that is not active and enabled log a warning and do nothing.
//   - playOnAwake (off by default, so that nothing sounds unless asked) plays the clip whenever
//     the source becomes enabled.
//
// Main thread only. Every call is reported to Audio's observer (mute only when it changes).
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Component.h"

namespace engine {

enum class AudioEventKind;

class AudioSource : public Cloneable<AudioSource> {
  public:
    AudioSource() = default;
    // Copies the settings; the copy gets its own voice when it first sounds.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const AudioClipPtr& clip() const { return clip_; }
    void SetClip(AudioClipPtr clip);
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    float spatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

    void Play();
    void PlayScheduled(double dspTime);
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

    bool isPlaying() const;
    double time() const;
    std::size_t oneShotsSounding() const;

    std::string typeName() const override { return "AudioSource"; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    // The voice, made (or made again after Audio::Reset) with the current settings.
    VoiceId Voice();
    VoiceStatus Status() const;
    bool CanPlay(const char* call) const;
    void Report(AudioEventKind kind, const AudioClip* clip, double scheduledTime,
                float volume) const;
    void ReleaseVoice();

    AudioClipPtr clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = false;
    float spatialBlend_ = 0;
    VoiceId voice_;
};

}  // namespace engine
