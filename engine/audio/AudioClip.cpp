#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <limits>

#include "engine/audio/AudioFormat.h"
#include "engine/core/Assert.h"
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

// The open file of a streamed clip and the window of frames last decoded from it.
struct AudioClip::StreamState {
    SNDFILE* file = nullptr;
    uint64_t decoderAt = 0;  // the frame the file's next read starts at
    std::vector<float> window;
    uint64_t windowStart = 0;
    uint64_t windowFrames = 0;
    std::mutex mutex;
    ~StreamState() {
        if (file) sf_close(file);
    }
};

AudioClip::~AudioClip() = default;

std::size_t AudioClip::Frames(uint64_t position, std::size_t wanted, const float*& frames) const {
    if (position >= frames_ || wanted == 0) return 0;
    const auto ch = static_cast<std::size_t>(channels_);
    const uint64_t inMemory = data_.size() / ch;
    if (position < inMemory) {
        frames = data_.data() + position * ch;
        return static_cast<std::size_t>(std::min<uint64_t>(wanted, inMemory - position));
    }
    StreamState& s = *stream_;
    std::lock_guard lock(s.mutex);
    if (position < s.windowStart || position >= s.windowStart + s.windowFrames) {
        const uint64_t want = std::min<uint64_t>(kStreamWindowFrames, frames_ - position);
        sf_count_t got = 0;
        if (s.decoderAt == position || sf_seek(s.file, static_cast<sf_count_t>(position), SEEK_SET) >= 0)
            got = sf_readf_float(s.file, s.window.data(), static_cast<sf_count_t>(want));
        const auto read = static_cast<uint64_t>(std::max<sf_count_t>(got, 0));
        // What the file no longer gives sounds as silence, so that playback goes on.
        std::fill(s.window.begin() + static_cast<std::ptrdiff_t>(read * ch),
                  s.window.begin() + static_cast<std::ptrdiff_t>(want * ch), 0.0f);
        s.windowStart = position;
        s.windowFrames = want;
        s.decoderAt = read == want ? position + want : UINT64_MAX;
    }
    frames = s.window.data() + (position - s.windowStart) * ch;
    return static_cast<std::size_t>(std::min<uint64_t>(wanted, s.windowStart + s.windowFrames - position));
}

AudioClip::AudioClip(std::string name, std::vector<float> data, int channels, int sourceRate)
    : name_(std::move(name)),
      data_(std::move(data)),
      channels_(channels),
      sourceRate_(sourceRate),
      frames_(data_.size() / static_cast<std::size_t>(channels)) {}

int AudioClip::frequency() const { return kAudioSampleRate; }

double AudioClip::length() const { return AudioFramesToSeconds(frames_); }

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                    int sampleRate) {
    ENGINE_ASSERT(channels == 1 || channels == 2, "AudioClip::FromSamples takes mono or stereo samples");
    ENGINE_ASSERT(sampleRate > 0, "AudioClip::FromSamples needs a positive sample rate");
    ENGINE_ASSERT(interleaved.size() % static_cast<std::size_t>(channels) == 0,
                  "AudioClip::FromSamples got a sample count that is not a whole number of frames");
    if (sampleRate != kAudioSampleRate)
        interleaved = ResampleLinear(interleaved, channels, sampleRate, kAudioSampleRate);
    return AudioClipPtr(new AudioClip(std::move(name), std::move(interleaved), channels, sampleRate));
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
        Log::Warning("audio: cannot load clip '" + path.string() + "': " +
                     std::to_string(info.channels) + " channels (mono and stereo only)");
        return nullptr;
    }
    if (info.samplerate <= 0 || info.frames < 0) {
        Log::Warning("audio: cannot load clip '" + path.string() + "': no valid sample rate");
        return nullptr;
    }
    // Integer files come in as floats in [-1, 1) (libsndfile's default normalisation).
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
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

AudioClipPtr AudioClip::Stream(const std::filesystem::path& path) {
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
        Log::Warning("audio: cannot load clip '" + path.string() + "': it ends before its header says");
        return nullptr;  // state closes the file
    }
    state->decoderAt = static_cast<uint64_t>(head);
    state->window.resize(kStreamWindowFrames * ch);
    auto* clip = new AudioClip(path.stem().string(), std::move(samples), info.channels, info.samplerate);
    clip->frames_ = static_cast<std::size_t>(info.frames);
    clip->stream_ = std::move(state);
    return AudioClipPtr(clip);
}

}  // namespace engine
