// The one sample format of the audio module: float, interleaved stereo, 48 kHz. Clips are
// converted to this rate when they are made, so the mixer never resamples while it plays.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr int kAudioSampleRate = 48000;
inline constexpr int kAudioChannels = 2;

// Clock time of a sample frame and back. Times round to the nearest frame, so a time that was
// computed from a frame count (dspTime() + 0.5) lands on the frame it names, not one late.
inline double AudioFramesToSeconds(uint64_t frames) {
    return static_cast<double>(frames) / kAudioSampleRate;
}
uint64_t AudioSecondsToFrames(double seconds);

}  // namespace engine
