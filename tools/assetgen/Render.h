// Render: a Score into finished stereo samples at 48 kHz.
//
// The mix: every note through its voice, panned and scaled into a dry bus and into the
// reverb and delay sends; the echoes also reach the room. Then a DC cut, and:
//
//  - a loop is folded to exactly `loopFrames`: whatever rings past the end (long notes, the
//    room, the echoes) is added to the start, so the last frame runs into the first as in a
//    piece that repeats forever. It is brought to the score's RMS target and held under the
//    ceiling by a look-ahead limiter that also wraps around the loop, so the gain is
//    continuous across the seam as well;
//  - a one-shot is trimmed where its sound has died (the score's trim level), faded over its last
//    milliseconds and normalised to the score's peak, or, when the score sets a loudness,
//    brought to that loudness (Loudness.h) with the peak held as a ceiling by the same
//    look-ahead limiter, so the effects can be balanced by how loud they sound.
//
// The result is deterministic: the same score renders the same samples.
#pragma once

#include <cstdint>
#include <vector>

#include "Score.h"

namespace assetgen {

struct Rendered {
    std::vector<float> samples;  // interleaved stereo
    int64_t frames = 0;
    bool loop = false;

    // Measurements of the result, for the log and the tests.
    double peak = 0.0;            // largest |sample|
    double rmsDb = -120.0;        // over both channels, dBFS
    double gainDb = 0.0;          // make-up gain that the loudness target needed
    double maxReductionDb = 0.0;  // deepest limiting
    double limitedShare = 0.0;    // fraction of frames the limiter touched by more than 0.1 dB
    double loudnessDbA = -120.0;  // loudest 0.4 s, A-weighted (Loudness.h)
};

Rendered RenderScore(const Score& score);

// Measurements of any interleaved stereo buffer.
double Peak(const std::vector<float>& interleaved);
double RmsDb(const std::vector<float>& interleaved);

}  // namespace assetgen
