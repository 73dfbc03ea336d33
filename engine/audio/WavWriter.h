// WAV files from interleaved float samples: what the headless device writes so that a run can
// be listened to, and tests can read back what sounded.
#pragma once

#include <filesystem>
#include <span>

namespace engine {

enum class WavFormat {
    Pcm16,    // 16-bit integer PCM; samples are clamped to [-1, 1] and rounded
    Float32,  // IEEE float, samples exactly as mixed
};

// Writes a RIFF/WAVE file (replacing `path`). False, with a warning in the log, when the file
// cannot be written. Asserts on a channel count below 1, a rate below 1, or a sample count that
// is not a whole number of frames.
bool WriteWav(const std::filesystem::path& path, std::span<const float> interleaved, int channels,
              int sampleRate, WavFormat format = WavFormat::Pcm16);

}  // namespace engine
