#include "engine/audio/AudioClip.h"

#include <sndfile.h>
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/audio/AudioFormat.h"
#include "engine/core/Assert.h"
#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"

namespace engine {

uint64_t AudioSecondsToFrames(double seconds) {
    if (!(seconds > 0)) return 0;  // negative and NaN: the clock's origin
    double frames = std::round(seconds * kAudioSampleRate);
    if (frames >= static_cast<double>(std::numeric_limits<uint64_t>::max()))
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(frames);
}

std::vector<float> ResampleLinear(std::span<const float> interleaved, int channels, int fromRate,
                                  int toRate) {
    ENGINE_ASSERT(channels > 0 && fromRate > 0 && toRate > 0,
                  "ResampleLinear needs a positive channel count and positive rates");
    auto ch = static_cast<std::size_t>(channels);
    if (fromRate == toRate) return {interleaved.begin(), interleaved.end()};
    uint64_t inFrames = interleaved.size() / ch;
    if (inFrames == 0) return {};
    auto from = static_cast<uint64_t>(fromRate);
    auto to = static_cast<uint64_t>(toRate);
    uint64_t outFrames = std::max<uint64_t>(1, (inFrames * to + from / 2) / from);
    std::vector<float> out(static_cast<std::size_t>(outFrames) * ch);
    for (uint64_t i = 0; i < outFrames; ++i) {
        // Source position i * from / to, kept as an integer and a remainder so that long clips
        // do not drift.
        uint64_t scaled = i * from;
        uint64_t i0 = scaled / to;
        float frac = static_cast<float>(scaled % to) / static_cast<float>(to);
        if (i0 >= inFrames) {
            i0 = inFrames - 1;
            frac = 0;
        }
        uint64_t i1 = std::min(i0 + 1, inFrames - 1);
        for (std::size_t c = 0; c < ch; ++c) {
            float a = interleaved[static_cast<std::size_t>(i0) * ch + c];
            float b = interleaved[static_cast<std::size_t>(i1) * ch + c];
            out[static_cast<std::size_t>(i) * ch + c] = a + (b - a) * frac;
        }
    }
    return out;
}

// The open file of a streamed clip and its ring of windows. Window `index` holds the frames
// from head + index * kStreamWindowFrames on and lives in slot index % kStreamWindows.
//
// A slot goes Empty or Ready -> Wanted (the reader asks for it) -> Filling (the worker took it;
// only the worker touches its samples now) -> Ready (the reader may point into it). Only the
// reader reassigns a slot, never while it is Filling, and only inside its own calls, so the
// frames it was last given stay put until its next call. All of it under `mutex`, except the
// samples of a Filling slot (the worker's alone) and `decoderAt` (whoever decodes).
struct AudioClip::StreamState {
    enum class Fill : uint8_t { Empty, Wanted, Filling, Ready };
    struct Slot {
        std::vector<float> samples;
        uint64_t index = 0;
        Fill fill = Fill::Empty;
    };

    SNDFILE* file = nullptr;
    std::size_t channels = 1;
    uint64_t head = 0;   // frames in the clip's data()
    uint64_t total = 0;  // frames of the whole clip
    uint64_t windowCount = 0;
    uint64_t decoderAt = 0;        // the frame the file's next read starts at
    uint64_t endsAt = UINT64_MAX;  // where the file turned out to end early, if it did
    bool onRead = false;           // no worker: the reader decodes
    std::array<Slot, kStreamWindows> slots;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t urgent = UINT64_MAX;  // the window the reader waits for
    bool stop = false;
    std::atomic<bool> quitting{false};  // `stop` for a decode under way: it may end early
    std::atomic<std::size_t> waits{0};
    std::thread worker;

    ~StreamState() {
        if (worker.joinable()) {
            quitting = true;
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            worker.join();
        }
        if (file) sf_close(file);
    }

    uint64_t WindowStart(uint64_t index) const { return head + index * kStreamWindowFrames; }
    uint64_t WindowFrames(uint64_t index) const {
        return std::min<uint64_t>(kStreamWindowFrames, total - WindowStart(index));
    }

    // Decodes window `index` into `into` (room for a window); what the file no longer gives is
    // silence, so that playback goes on. The decoder only ever goes forward, or back to the
    // file's start: libsndfile's Vorbis seek to a frame in the middle can land hundreds of
    // frames off, and its first frames after a seek can be wrong, while a read from the start
    // gives exactly what Load gives. Frames between are decoded and dropped (a loop back to the
    // head's end drops a second's worth, about a millisecond's work).
    //
    // A file that ends before its stated length (cut short after it was opened) gives silence
    // from where it ended, once that is known, without reading it again.
    void Decode(uint64_t index, float* into) {
        const uint64_t start = WindowStart(index);
        const uint64_t want = WindowFrames(index);
        uint64_t read = 0;
        if (start < endsAt) {
            bool ok = true;
            if (decoderAt > start) {
                ok = sf_seek(file, 0, SEEK_SET) == 0;
                decoderAt = 0;
            }
            while (ok && decoderAt < start && !quitting.load(std::memory_order_relaxed)) {
                const uint64_t skip = std::min<uint64_t>(kStreamWindowFrames, start - decoderAt);
                const sf_count_t got = sf_readf_float(file, into, static_cast<sf_count_t>(skip));
                decoderAt += static_cast<uint64_t>(std::max<sf_count_t>(got, 0));
                if (got != static_cast<sf_count_t>(skip)) {
                    ok = false;
                    if (got >= 0) endsAt = std::min(endsAt, decoderAt);
                }
            }
            if (ok && decoderAt == start) {
                const sf_count_t got = sf_readf_float(file, into, static_cast<sf_count_t>(want));
                read = static_cast<uint64_t>(std::max<sf_count_t>(got, 0));
                if (read < want && got >= 0) endsAt = std::min(endsAt, start + read);
            }
            // After a short read the decoder's place is unknown: the next window starts over.
            decoderAt = read == want ? start + want : UINT64_MAX;
        }
        std::fill(into + read * channels, into + want * channels, 0.0f);
    }

    // Under `mutex`: asks for window `index` unless its slot has it or is busy with another
    // (then the next read asks again). True when the worker has something new to do.
    bool Want(uint64_t index) {
        if (index >= windowCount) return false;
        Slot& slot = slots[index % kStreamWindows];
        if ((slot.index == index && slot.fill != Fill::Empty) || slot.fill == Fill::Filling)
            return false;
        slot.index = index;
        slot.fill = Fill::Wanted;
        return true;
    }
    // Under `mutex`: the windows from `first` on that the reader will reach next.
    void WantFrom(uint64_t first, std::size_t count) {
        bool any = false;
        for (std::size_t i = 0; i < count; ++i) any = Want(first + i) || any;
        if (any) changed.notify_all();
    }

    // Under `mutex`: the slot the worker should fill next, if any: the window the reader waits
    // for, else the earliest wanted.
    Slot* Next() {
        Slot* best = nullptr;
        for (Slot& slot : slots) {
            if (slot.fill != Fill::Wanted) continue;
            if (slot.index == urgent) return &slot;
            if (!best || slot.index < best->index) best = &slot;
        }
        return best;
    }

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            Slot* slot = nullptr;
            changed.wait(lock, [&] { return stop || (slot = Next()) != nullptr; });
            if (stop) return;
            slot->fill = Fill::Filling;
            const uint64_t index = slot->index;
            lock.unlock();
            Decode(index, slot->samples.data());
            lock.lock();
            slot->fill = Fill::Ready;
            changed.notify_all();
        }
    }

    // The worker's thread body: nothing escapes it. If it ever ends for another reason than
    // `stop`, the reader decodes from then on, so no read waits for a worker that is gone.
    void RunGuarded() {
#ifdef __linux__
        // Woken by the mixer, the worker must not take the mixer's core from it before the
        // mixer's call is over: batch threads do not preempt the thread that woke them.
        sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
        const auto caught = CatchAll([this] { Run(); });
        if (!caught) return;
        CatchAll([&] {
            Log::Error(caught->Describe("audio: the decoder thread of a streamed clip stopped") +
                       "; the mixer decodes it from now on");
        });
        CatchAll([this] {
            std::lock_guard lock(mutex);
            onRead = true;
            for (Slot& slot : slots)
                if (slot.fill != Fill::Ready) slot.fill = Fill::Empty;
            changed.notify_all();
        });
    }

    // Window `index`, decoded: its slot.
    const Slot& Read(uint64_t index) {
        std::unique_lock lock(mutex);
        if (!onRead) WantFrom(index, kStreamWindows);
        Slot& slot = slots[index % kStreamWindows];
        if (slot.index == index && slot.fill == Fill::Ready) return slot;
        waits.fetch_add(1, std::memory_order_relaxed);
        if (onRead) {
            slot.index = index;
            Decode(index, slot.samples.data());
            slot.fill = Fill::Ready;
            return slot;
        }
        urgent = index;
        changed.notify_all();
        changed.wait(lock, [&] {
            if (onRead) return true;
            if (slot.index != index && slot.fill != Fill::Filling) {
                slot.index = index;
                slot.fill = Fill::Wanted;
                changed.notify_all();
            }
            return slot.index == index && slot.fill == Fill::Ready;
        });
        urgent = UINT64_MAX;
        if (slot.index != index || slot.fill != Fill::Ready) {  // the worker is gone
            slot.index = index;
            Decode(index, slot.samples.data());
            slot.fill = Fill::Ready;
        }
        return slot;
    }
};

AudioClip::~AudioClip() = default;

void AudioClip::KeepUpWith(uint64_t position) const {
    if (!stream_) return;
    StreamState& s = *stream_;
    std::unique_lock lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock() || s.onRead) return;
    const uint64_t first = position < s.head ? 0 : (position - s.head) / kStreamWindowFrames;
    s.WantFrom(first, kStreamWindows);
}

bool AudioClip::ReadyAt(uint64_t position) const {
    if (!stream_ || position >= frames_) return true;
    StreamState& s = *stream_;
    if (position < s.head) return true;
    const uint64_t index = (position - s.head) / kStreamWindowFrames;
    std::lock_guard lock(s.mutex);
    const StreamState::Slot& slot = s.slots[index % kStreamWindows];
    return slot.index == index && slot.fill == StreamState::Fill::Ready;
}

std::size_t AudioClip::streamWaits() const {
    return stream_ ? stream_->waits.load(std::memory_order_relaxed) : 0;
}

std::size_t AudioClip::Frames(uint64_t position, std::size_t wanted, const float*& frames) const {
    if (position >= frames_ || wanted == 0) return 0;
    const auto ch = static_cast<std::size_t>(channels_);
    const uint64_t inMemory = data_.size() / ch;
    if (position < inMemory) {
        if (stream_) {
            // From the head the reader goes on into the first windows: have them decoded. Only
            // if the worker does not hold the lock just then; the next read asks again.
            std::unique_lock lock(stream_->mutex, std::try_to_lock);
            if (lock.owns_lock() && !stream_->onRead) stream_->WantFrom(0, kStreamWindows);
        }
        frames = data_.data() + position * ch;
        return static_cast<std::size_t>(std::min<uint64_t>(wanted, inMemory - position));
    }
    StreamState& s = *stream_;
    const uint64_t index = (position - s.head) / kStreamWindowFrames;
    const StreamState::Slot& slot = s.Read(index);
    const uint64_t start = s.WindowStart(index);
    frames = slot.samples.data() + (position - start) * ch;
    return static_cast<std::size_t>(
        std::min<uint64_t>(wanted, start + s.WindowFrames(index) - position));
}

AudioClip::AudioClip(std::string name, std::vector<float> data, int channels, int sourceRate)
    : name_(std::move(name)),
      data_(std::move(data)),
      channels_(channels),
      sourceRate_(sourceRate),
      frames_(data_.size() / static_cast<std::size_t>(channels)) {}

int AudioClip::frequency() const {
    return kAudioSampleRate;
}

double AudioClip::length() const {
    return AudioFramesToSeconds(frames_);
}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                    int sampleRate) {
    ENGINE_ASSERT(channels == 1 || channels == 2,
                  "AudioClip::FromSamples takes mono or stereo samples");
    ENGINE_ASSERT(sampleRate > 0, "AudioClip::FromSamples needs a positive sample rate");
    ENGINE_ASSERT(interleaved.size() % static_cast<std::size_t>(channels) == 0,
                  "AudioClip::FromSamples got a sample count that is not a whole number of frames");
    if (sampleRate != kAudioSampleRate)
        interleaved = ResampleLinear(interleaved, channels, sampleRate, kAudioSampleRate);
    return AudioClipPtr(
        new AudioClip(std::move(name), std::move(interleaved), channels, sampleRate));
}

AudioClipPtr AudioClip::Load(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        Log::Warning("audio: cannot load clip '" + path.string() + "': " + sf_strerror(nullptr));
        return nullptr;
    }
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels != 1 && info.channels != 2) {
        Log::Warning("audio: cannot load clip '" + path.string() +
                     "': " + std::to_string(info.channels) + " channels (mono and stereo only)");
        return nullptr;
    }
    if (info.samplerate <= 0 || info.frames < 0) {
        Log::Warning("audio: cannot load clip '" + path.string() + "': no valid sample rate");
        return nullptr;
    }
    // Integer files come in as floats in [-1, 1) (libsndfile's default normalisation).
    std::vector<float> samples(static_cast<std::size_t>(info.frames) *
                               static_cast<std::size_t>(info.channels));
    sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    if (read < info.frames) {
        // A truncated file keeps what could be decoded; say so, since it sounds cut short.
        Log::Warning("audio: clip '" + path.string() + "' is shorter than its header says (" +
                     std::to_string(read) + " of " + std::to_string(info.frames) + " frames)");
        samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) *
                       static_cast<std::size_t>(info.channels));
    }
    return FromSamples(path.stem().string(), std::move(samples), info.channels, info.samplerate);
}

AudioClipPtr AudioClip::Stream(const std::filesystem::path& path, StreamDecode decode) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        Log::Warning("audio: cannot load clip '" + path.string() + "': " + sf_strerror(nullptr));
        return nullptr;
    }
    const auto head = static_cast<sf_count_t>(kStreamHeadSeconds * kAudioSampleRate);
    // Worth streaming only at the mixer's rate and beyond the head and a window.
    if (info.samplerate != kAudioSampleRate || (info.channels != 1 && info.channels != 2) ||
        info.frames <= head + static_cast<sf_count_t>(kStreamWindowFrames)) {
        sf_close(file);
        return Load(path);
    }
    auto state = std::make_unique<StreamState>();
    state->file = file;
    const auto ch = static_cast<std::size_t>(info.channels);
    std::vector<float> samples(static_cast<std::size_t>(head) * ch);
    const sf_count_t read = sf_readf_float(file, samples.data(), head);
    if (read < head) {
        Log::Warning("audio: cannot load clip '" + path.string() +
                     "': it ends before its header says");
        return nullptr;  // state closes the file
    }
    state->channels = ch;
    state->head = static_cast<uint64_t>(head);
    state->total = static_cast<uint64_t>(info.frames);
    state->windowCount =
        (state->total - state->head + kStreamWindowFrames - 1) / kStreamWindowFrames;
    state->decoderAt = state->head;
    for (StreamState::Slot& slot : state->slots) slot.samples.resize(kStreamWindowFrames * ch);
    state->onRead = decode == StreamDecode::OnRead;
    if (!state->onRead) {
        try {
            state->worker = std::thread([s = state.get()] { s->RunGuarded(); });
        } catch (const std::system_error& e) {
            Log::Warning("audio: no decoder thread for '" + path.string() + "' (" + e.what() +
                         "); it is decoded as it plays");
            state->onRead = true;
        }
    }
    auto* clip =
        new AudioClip(path.stem().string(), std::move(samples), info.channels, info.samplerate);
    clip->frames_ = static_cast<std::size_t>(info.frames);
    clip->stream_ = std::move(state);
    return AudioClipPtr(clip);
}

}  // namespace engine
