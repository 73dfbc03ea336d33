// Ambience: the room and the echo that the mix sends its instruments to.
//
// Reverb: parallel damped comb filters into series all-passes, per channel, with slightly
// different lengths left and right so the room sounds wide. A pre-delay and a low cut on the
// input keep the bass and the attacks clear.
// PingPongDelay: echoes that alternate between left and right, each a little duller.
//
// Both are linear and time-invariant: the renderer relies on that to wrap a loop's tail
// into its start (the echo of the last bar then sounds under the first, as it would when the
// piece repeats). Both process whole buffers from silence.
#pragma once

#include <vector>

namespace assetgen {

struct ReverbSettings {
    double size = 0.6;  // 0..1
    double damp = 0.4;  // 0..1
    double predelay = 0.012;
};

// Mono in, stereo out (interleaved, the same number of frames as the input); the output holds
// only the wet signal.
std::vector<float> Reverb(const std::vector<float>& in, const ReverbSettings& settings);

struct DelaySettings {
    double time = 0.375;  // seconds between echoes
    double feedback = 0.3;
    double tone = 3500.0;  // low-pass of every repeat, Hz
};

std::vector<float> PingPongDelay(const std::vector<float>& in, const DelaySettings& settings);

}  // namespace assetgen
