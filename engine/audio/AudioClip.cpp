#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <cmath>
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

}  // namespace engine
