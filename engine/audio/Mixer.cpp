/*
 * Sums every live voice into one stereo float buffer and advances a frame counter that serves as
 * the audio clock. Commands look up a voice by index and generation under the mutex and only
 * change its state; the samples move later, when Mix or Skip walks the slots through MixVoice and
 * Render. Both walks share that path, so positions, starts and ends come out the same with or
 * without output. Clips taken out of a voice are handed to a local that outlives the lock, so
 * freeing a large buffer does not hold up mixing.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>

#include "engine/core/Assert.h"

namespace engine {
namespace {

// Adds to `out` instead of overwriting it, so the caller must clear the buffer first. Any channel
// count other than 2 is read as one sample per frame.
void AddFrames(float* out, const float* src, int channels, std::size_t frames, float gain) {
    if (channels == 2) {
        for (std::size_t i = 0; i < frames * 2; ++i) out[i] += src[i] * gain;
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            float s = src[i] * gain;
            out[2 * i] += s;
            out[2 * i + 1] += s;
        }
    }
}

// Plays `frames` frames of `clip` from `position` into `out` (or only advances when silent).
// Returns true when a non-looping clip has reached its end.
bool Render(const AudioClip& clip, uint64_t& position, bool loop, float* out, uint64_t frames,
            float gain, bool silent) {
    const uint64_t length = clip.samples();
    if (length == 0) return true;
    if (silent || gain == 0) {
        // Nothing to add: move the position on in one step, wrapping when looping; a streamed
        // clip's decoder keeps up, so that the voice can be heard again at once.
        if (loop) {
            // With length 1000, position 900 and 2300 frames this gives (900 + 300) % 1000 = 200.
            // Reducing both terms first keeps the sum small however many frames are skipped.
            position = (position % length + frames % length) % length;
            clip.KeepUpWith(position);
            return false;
        }
        position += frames;
        if (position >= length) {
            position = length;
            return true;
        }
        clip.KeepUpWith(position);
        return false;
    }
    const int channels = clip.channels();
    uint64_t done = 0;
    while (done < frames) {
        // A loop can wrap several times within one call: length 1000, position 900 and 300 frames
        // render 100 frames up to the end, then 200 from the start.
        if (position >= length) {
            if (!loop) return true;
            position = 0;
        }
        const float* data = nullptr;
        // The request stops at the clip's end, and the loop goes on by the count returned, so a
        // clip may deliver less than was asked.
        const std::size_t n = clip.Frames(
            position, static_cast<std::size_t>(std::min(frames - done, length - position)), data);
        AddFrames(out + done * 2, data, channels, n, gain);
        position += n;
        done += n;
    }
    // A clip that ends exactly with the block is reported now, not one block later, and a looping
    // position is left below the length.
    if (position >= length) {
        if (!loop) return true;
        position = 0;
    }
    return false;
}

}  // namespace

Mixer::Mixer() {
    slots_.resize(1);
}
Mixer::~Mixer() = default;

// The caller must hold mutex_, and the pointer is good only while it does: CreateVoice may grow
// slots_ and move every voice.
Mixer::Voice* Mixer::Find(VoiceId voice) {
    if (voice.index == 0 || voice.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[voice.index];
    return slot.live && slot.generation == voice.generation ? &slot.voice : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId voice) const {
    return const_cast<Mixer*>(this)->Find(voice);
}

VoiceId Mixer::CreateVoice() {
    std::lock_guard lock(mutex_);
    uint32_t index;
    // A freed slot is reused with the generation DestroyVoice raised: after {1, 1} is destroyed,
    // the next voice there is {1, 2}, and the old id no longer matches.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.live = true;
    slot.voice = Voice{};
    ++live_;
    return {index, slot.generation};
}

void Mixer::DestroyVoice(VoiceId voice) {
    Voice dead;
    {
        std::lock_guard lock(mutex_);
        Voice* v = Find(voice);
        if (!v) return;
        Slot& slot = slots_[voice.index];
        dead = std::move(slot.voice);
        slot.voice = Voice{};
        slot.live = false;
        ++slot.generation;
        free_.push_back(voice.index);
        --live_;
    }
    // `dead` releases its clips here, outside the lock.
}

bool Mixer::IsValid(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    return Find(voice) != nullptr;
}

std::size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return live_;
}

void Mixer::SetClip(VoiceId voice, AudioClipPtr clip) {
    {
        std::lock_guard lock(mutex_);
        Voice* v = Find(voice);
        if (!v) return;
        std::swap(v->clip, clip);
        // Stopping here also keeps MixVoice from dereferencing a null clip, since a null `clip` is
        // accepted.
        v->state = MainState::Stopped;
        v->position = 0;
    }
    // `clip` now holds the previous clip and is released outside the lock.
}

void Mixer::SetVolume(VoiceId voice, float volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->volume = std::clamp(volume, 0.0f, 1.0f);
}

void Mixer::SetLoop(VoiceId voice, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->loop = loop;
}

void Mixer::SetMute(VoiceId voice, bool mute) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->mute = mute;
}

void Mixer::Play(VoiceId voice) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v) return;
    v->paused = false;
    v->position = 0;
    // Waiting and Playing imply a clip with samples; MixVoice relies on this and does not check
    // the pointer.
    v->state = v->clip && v->clip->samples() > 0 ? MainState::Waiting : MainState::Stopped;
    v->startFrame = framesMixed_.load(std::memory_order_relaxed);
}

void Mixer::PlayAtFrame(VoiceId voice, uint64_t frame) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v) return;
    v->paused = false;
    v->position = 0;
    v->state = v->clip && v->clip->samples() > 0 ? MainState::Waiting : MainState::Stopped;
    // A frame already mixed is moved up to the clock: asking for 500 when the clock is at 2048
    // starts at 2048.
    v->startFrame = std::max(frame, framesMixed_.load(std::memory_order_relaxed));
}

void Mixer::PlayScheduled(VoiceId voice, double dspTime) {
    // Takes no lock itself, because PlayAtFrame locks the same non-recursive mutex.
    PlayAtFrame(voice, AudioSecondsToFrames(dspTime));
}

void Mixer::Stop(VoiceId voice) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v) return;
    v->state = MainState::Stopped;
    v->position = 0;
    v->paused = false;
    // Marked rather than erased, so that their clips are released by Collect, not here under
    // the lock (a release may free a large buffer).
    for (OneShot& shot : v->oneShots) shot.done = true;
}

void Mixer::Pause(VoiceId voice) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    // A second Pause must not recompute the wait, since the clock has moved on. With a start at
    // 5000 paused at 3000, waitLeft is 2000; UnPause at 10000 then sets the start to 12000.
    if (!v || v->paused) return;
    v->paused = true;
    if (v->state == MainState::Waiting) {
        uint64_t now = framesMixed_.load(std::memory_order_relaxed);
        v->waitLeft = v->startFrame > now ? v->startFrame - now : 0;
    }
}

void Mixer::UnPause(VoiceId voice) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v || !v->paused) return;
    v->paused = false;
    if (v->state == MainState::Waiting)
        v->startFrame = framesMixed_.load(std::memory_order_relaxed) + v->waitLeft;
}

// Runs under the caller's lock. The finished clips move into `released`, which the caller must
// declare before its lock so that they are freed after unlocking; the shots still sounding keep
// their order.
void Mixer::DropFinished(Voice& v, std::vector<AudioClipPtr>& released) {
    auto& shots = v.oneShots;
    auto keep =
        std::stable_partition(shots.begin(), shots.end(), [](const OneShot& s) { return !s.done; });
    for (auto it = keep; it != shots.end(); ++it) released.push_back(std::move(it->clip));
    shots.erase(keep, shots.end());
}

void Mixer::PlayOneShot(VoiceId voice, AudioClipPtr clip, float volumeScale) {
    if (!clip || clip->samples() == 0) return;
    // Declared before the lock, so finished clips are released after it is let go.
    std::vector<AudioClipPtr> released;
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v) return;
    DropFinished(*v, released);
    v->oneShots.push_back(OneShot{.clip = std::move(clip), .scale = std::max(volumeScale, 0.0f)});
}

VoiceStatus Mixer::Status(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    if (!v) return {};
    VoiceStatus s;
    s.paused = v->paused;
    s.scheduled = v->state == MainState::Waiting;
    s.playing = v->state == MainState::Playing && !v->paused;
    // A voice paused in mid-clip still reports its position, while `playing` is false.
    s.position = v->state == MainState::Playing ? v->position : 0;
    s.oneShots = static_cast<std::size_t>(std::count_if(v->oneShots.begin(), v->oneShots.end(),
                                                        [](const OneShot& o) { return !o.done; }));
    return s;
}

void Mixer::MixVoice(Voice& v, float* out, uint64_t frames, uint64_t clock) {
    // Returning before anything moves is what freezes the main clip, the one-shots and a pending
    // start together.
    if (v.paused) return;
    const float gain = v.volume;
    const bool silent = v.mute || out == nullptr;
    // True when the start lies before the end of this block. With clock 2048, 1024 frames and a
    // start at 2100, the offset is 52: the first 52 frames stay untouched and the clip fills the
    // other 972.
    if (v.state == MainState::Waiting && v.startFrame < clock + frames) {
        v.state = MainState::Playing;
        v.position = 0;
        uint64_t offset = v.startFrame > clock ? v.startFrame - clock : 0;
        if (Render(*v.clip, v.position, v.loop, out ? out + offset * 2 : nullptr, frames - offset,
                   gain, silent)) {
            v.state = MainState::Stopped;
            v.position = 0;
        }
    } else if (v.state == MainState::Playing) {
        if (Render(*v.clip, v.position, v.loop, out, frames, gain, silent)) {
            v.state = MainState::Stopped;
            v.position = 0;
        }
    }
    for (OneShot& shot : v.oneShots) {
        if (shot.done) continue;
        // One-shots never loop, and they follow the voice's current volume because the gain is
        // worked out anew for each block.
        if (Render(*shot.clip, shot.position, false, out, frames, gain * shot.scale, silent))
            shot.done = true;
    }
}

void Mixer::Mix(std::span<float> out) {
    ENGINE_ASSERT(out.size() % 2 == 0, "Mixer::Mix needs whole stereo frames");
    std::fill(out.begin(), out.end(), 0.0f);
    const auto frames = static_cast<uint64_t>(out.size() / 2);
    // Held for the whole block, so a command lands between blocks and reads a clock that matches
    // the voices' positions.
    std::lock_guard lock(mutex_);
    const uint64_t clock = framesMixed_.load(std::memory_order_relaxed);
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].live) MixVoice(slots_[i].voice, out.data(), frames, clock);
    const float master = master_;
    // Clamping comes after the sum and the master volume: two voices at 0.8 with a master of 0.5
    // give 0.8, where clamping the sum first would give 0.5.
    for (float& s : out) s = std::clamp(s * master, -1.0f, 1.0f);
    // Pairs with the acquire load in framesMixed(), which reads the clock without the mutex.
    framesMixed_.store(clock + frames, std::memory_order_release);
}

void Mixer::Skip(uint64_t frames) {
    std::lock_guard lock(mutex_);
    const uint64_t clock = framesMixed_.load(std::memory_order_relaxed);
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].live) MixVoice(slots_[i].voice, nullptr, frames, clock);
    framesMixed_.store(clock + frames, std::memory_order_release);
}

void Mixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    // There is no upper limit: a master above 1 amplifies, and Mix clamps the result.
    master_ = std::max(volume, 0.0f);
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void Mixer::Collect() {
    // Declared before the lock, so it is destroyed after the unlock and the clips are released
    // there.
    std::vector<AudioClipPtr> released;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].live) DropFinished(slots_[i].voice, released);
}

void Mixer::Reset() {
    // Takes over the voices so that their clips are freed after the lock, declared below it, is
    // let go.
    std::vector<Slot> old;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 1; i < slots_.size(); ++i) {
        if (!slots_[i].live) continue;
        slots_[i].live = false;
        // Slots stay allocated and only their generation rises, so ids handed out before the reset
        // cannot match a voice created later.
        ++slots_[i].generation;
        free_.push_back(static_cast<uint32_t>(i));
        old.push_back(Slot{.voice = std::move(slots_[i].voice)});
        slots_[i].voice = Voice{};
    }
    live_ = 0;
    master_ = 1;
    framesMixed_.store(0, std::memory_order_release);
}

}  // namespace engine
