/*
 * Turns the component's settings and play calls into commands for one voice of the shared mixer.
 * Settings live in the fields: a setter stores the value first and passes it on only if a voice id
 * is held. The calls that start sound go through Voice(), which makes the voice on demand and
 * hands it the stored settings. No play state is kept here, so questions about playback ask the
 * mixer each time.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

// voice_ is left out and starts empty: with a shared id, destroying one source would destroy the
// other's voice.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable<AudioSource>(other),
      clip_(other.clip_),
      volume_(other.volume_),
      loop_(other.loop_),
      mute_(other.mute_),
      playOnAwake_(other.playOnAwake_),
      spatialBlend_(other.spatialBlend_) {}

AudioSource::~AudioSource() {
    ReleaseVoice();
}

VoiceId AudioSource::Voice() {
    Mixer& mixer = Audio::mixer();
    // An id can be held and yet no longer be valid, so the mixer is asked instead of testing
    // voice_ alone.
    if (!mixer.IsValid(voice_)) {
        voice_ = mixer.CreateVoice();
        mixer.SetClip(voice_, clip_);
        mixer.SetVolume(voice_, volume_);
        mixer.SetLoop(voice_, loop_);
        mixer.SetMute(voice_, mute_);
    }
    return voice_;
}

// Does not create a voice, so before the first Play the mixer is asked about an empty id and must
// accept it.
VoiceStatus AudioSource::Status() const {
    return Audio::mixer().Status(voice_);
}

void AudioSource::ReleaseVoice() {
    if (voice_) Audio::mixer().DestroyVoice(voice_);
    voice_ = {};
}

void AudioSource::Report(AudioEventKind kind, const AudioClip* clip, double scheduledTime,
                         float volume) const {
    Audio::Notify(AudioEvent{
        .kind = kind,
        .source = name(),
        .clip = clip ? std::string_view(clip->name()) : std::string_view(),
        .dspTime = Audio::dspTime(),
        .scheduledTime = scheduledTime,
        .volume = volume,
    });
}

bool AudioSource::CanPlay(const char* call) const {
    if (isActiveAndEnabled()) return true;
    Log::Warning(std::string("audio: ") + call + " on the disabled or inactive source '" + name() +
                 "' is ignored");
    return false;
}

void AudioSource::SetClip(AudioClipPtr clip) {
    clip_ = std::move(clip);
    // Only a voice that exists can be sounding; one made later picks the clip up.
    if (voice_) Audio::mixer().SetClip(voice_, clip_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_) Audio::mixer().SetVolume(voice_, volume_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (voice_) Audio::mixer().SetLoop(voice_, loop_);
}

void AudioSource::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    if (voice_) Audio::mixer().SetMute(voice_, mute_);
    Report(mute ? AudioEventKind::MuteOn : AudioEventKind::MuteOff, clip_.get(), Audio::dspTime(),
           volume_);
}

void AudioSource::SetSpatialBlend(float blend) {
    spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    Audio::mixer().Play(Voice());
    Report(AudioEventKind::Play, clip_.get(), Audio::dspTime(), volume_);
}

void AudioSource::PlayScheduled(double dspTime) {
    if (!CanPlay("PlayScheduled")) return;
    Audio::mixer().PlayScheduled(Voice(), dspTime);
    Report(AudioEventKind::PlayScheduled, clip_.get(), dspTime, volume_);
}

// Has no CanPlay check, so OnDisable can call it whatever the active state is by then.
void AudioSource::Stop() {
    if (voice_) Audio::mixer().Stop(voice_);
    Report(AudioEventKind::Stop, clip_.get(), Audio::dspTime(), volume_);
}

void AudioSource::Pause() {
    if (voice_) Audio::mixer().Pause(voice_);
    Report(AudioEventKind::Pause, clip_.get(), Audio::dspTime(), volume_);
}

void AudioSource::UnPause() {
    if (voice_) Audio::mixer().UnPause(voice_);
    Report(AudioEventKind::UnPause, clip_.get(), Audio::dspTime(), volume_);
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    if (!clip) {
        Log::Warning("audio: PlayOneShot without a clip on '" + name() + "' is ignored");
        return;
    }
    // Taken before the move, which may leave clip null and the report without a name.
    const AudioClip* played = clip.get();
    Audio::mixer().PlayOneShot(Voice(), std::move(clip), volumeScale);
    // Reports the effective volume: 0.5 with scale 0.4 gives 0.2, a negative scale gives 0, and a
    // scale above 1 is not capped.
    Report(AudioEventKind::OneShot, played, Audio::dspTime(),
           volume_ * std::max(volumeScale, 0.0f));
}

bool AudioSource::isPlaying() const {
    VoiceStatus s = Status();
    return (s.playing || s.scheduled) && !s.paused;
}

double AudioSource::time() const {
    return AudioFramesToSeconds(Status().position);
}

std::size_t AudioSource::oneShotsSounding() const {
    return Status().oneShots;
}

void AudioSource::OnEnable() {
    // Play checks isActiveAndEnabled() again, so that must already be true when OnEnable runs.
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    if (!voice_) return;
    VoiceStatus s = Status();
    // A silent source sends no Stop event. A paused one still counts as busy, otherwise UnPause
    // could resume it later.
    if (!s.playing && !s.scheduled && !s.paused && s.oneShots == 0) return;
    Stop();
}

}  // namespace engine
