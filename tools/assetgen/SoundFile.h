// SoundFile: rendered samples to a file the engine's clip loader reads.
//
// The extension picks the format: ".ogg" is Ogg Vorbis (music: a tenth of the size, and
// libsndfile keeps the exact frame count, so loops stay sample-exact); ".wav" is 16-bit PCM
// (effects: short, and free of the codec's smearing of sharp attacks). Throws
// std::runtime_error when the file cannot be written.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

void WriteSound(const std::string& path, const std::vector<float>& interleavedStereo);

// A stereo file at kRate as interleaved samples (a mono file is spread to both channels).
// Throws std::runtime_error for a file that cannot be read or has another rate.
std::vector<float> ReadSound(const std::string& path);

}  // namespace assetgen
