// Loudness: how loud a short sound strikes the ear, for balancing the effects against each
// other.
//
// The measure is the A-weighted power of the loudest 0.4 s stretch, in dB relative to a full
// scale 1 kHz sine (so a -20 dBFS sine at 1 kHz reads about -20 dB(A)): both channels are
// weighted with the A curve (IEC 61672, bilinear transform at 48 kHz, normalised to 0 dB at
// 1 kHz), their mean power is averaged over a sliding 0.4 s window, and the window with the
// most power counts. A sound shorter than the window is measured as if silence followed it,
// which is how briefly it sounds. The weighting discounts the lows and the very highs the way
// the ear does, so a booming drum does not read louder than a bright chime it sounds beside.
#pragma once

#include <vector>

namespace assetgen {

inline constexpr double kLoudnessWindowSeconds = 0.4;

// Interleaved stereo at kRate; -120 for silence.
double LoudestWindowDbA(const std::vector<float>& interleaved);

// The A curve's gain at `hz`, in dB, as the digital filter has it (tests check it against
// the standard's table).
double AWeightingDb(double hz);

}  // namespace assetgen
