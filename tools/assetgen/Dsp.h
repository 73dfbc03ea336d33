// Small signal-processing pieces the voices and the mix are built from: a seeded random
// source, pitch and level conversions, band-limited oscillator corrections, a state-variable
// filter and one-pole filters.
//
// Everything here is deterministic: the same seed and the same parameters give the same
// samples on every machine, so a rebuild renders bit-identical assets.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace assetgen {

inline constexpr int kRate = 48000;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// splitmix64: tiny, fast and fully specified, unlike std:: distributions whose output differs
// between standard libraries.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Uniform in [-1, 1).
    double Bipolar() { return 2.0 * Uniform() - 1.0; }

  private:
    uint64_t state_;
};

inline uint64_t MixSeed(uint64_t a, uint64_t b) {
    Rng r(a ^ (b * 0xD1B54A32D192ED03ull));
    return r.Next();
}

inline double MidiToHz(double midi) {
    return 440.0 * std::exp2((midi - 69.0) / 12.0);
}
inline double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
inline double GainToDb(double gain) {
    return 20.0 * std::log10(gain > 1e-12 ? gain : 1e-12);
}

// PolyBLEP residual: subtracted at a waveform's jumps it removes most of the aliasing of a
// naive saw or square. `t` is the phase in [0, 1), `dt` the phase increment per sample.
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum class FilterMode { None, Lowpass, Bandpass, Highpass };

// Trapezoidal state-variable filter: stays stable and smooth while its cutoff moves every
// sample, which the filter sweeps of the voices need. The band output is scaled to unity
// gain at the centre frequency.
class Svf {
  public:
    void Set(double cutoffHz, double q) {
        const double fc = std::clamp(cutoffHz, 10.0, 0.45 * kRate);
        g_ = std::tan(std::numbers::pi * fc / kRate);
        k_ = 1.0 / std::max(q, 0.05);
        a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
        a2_ = g_ * a1_;
        a3_ = g_ * a2_;
    }
    double Process(double v0, FilterMode mode) {
        const double v3 = v0 - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        switch (mode) {
            case FilterMode::Lowpass:
                return v2;
            case FilterMode::Bandpass:
                return k_ * v1;
            case FilterMode::Highpass:
                return v0 - k_ * v1 - v2;
            case FilterMode::None:
                break;
        }
        return v0;
    }

  private:
    double g_ = 0.0, k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

// One-pole low-pass; HighPass() gives the complementary output.
class OnePole {
  public:
    void SetCutoff(double hz) { a_ = std::exp(-kTwoPi * hz / kRate); }
    double LowPass(double x) { return z_ = x + a_ * (z_ - x); }
    double HighPass(double x) { return x - LowPass(x); }

  private:
    double a_ = 0.0, z_ = 0.0;
};

}  // namespace assetgen
