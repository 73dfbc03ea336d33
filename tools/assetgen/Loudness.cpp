#include "Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>

#include "Dsp.h"

namespace assetgen {
namespace {

// The A curve's four corner frequencies (Hz).
constexpr double kF1 = 20.598997;
constexpr double kF2 = 107.65265;
constexpr double kF3 = 737.86223;
constexpr double kF4 = 12194.217;

// One first-order section y = (b0 x + b1 x') - a1 y', from the analogue s/(s+w) (high pass) or
// w/(s+w) (low pass) through the bilinear transform. Above 8 kHz the
// transform bends the curve down a little more than the standard's table (2.6 dB at 12.5 kHz,
// inside the tolerance of a class 1 meter); these effects have little there.
struct Section {
    double b0 = 0, b1 = 0, a1 = 0;
    double x1 = 0, y1 = 0;

    static Section Make(double hz, bool highPass) {
        const double k = 2.0 * kRate;
        const double w = 2.0 * std::numbers::pi * hz;
        Section s;
        const double norm = k + w;
        if (highPass) {
            s.b0 = k / norm;
            s.b1 = -k / norm;
        } else {
            s.b0 = w / norm;
            s.b1 = w / norm;
        }
        s.a1 = (w - k) / norm;
        return s;
    }
    double Run(double x) {
        const double y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    std::complex<double> Response(std::complex<double> zInv) const {
        return (b0 + b1 * zInv) / (1.0 + a1 * zInv);
    }
};

// s^4 w4^2 / ((s+w1)^2 (s+w2) (s+w3) (s+w4)^2), split into six first-order sections.
std::array<Section, 6> Sections() {
    return {Section::Make(kF1, true), Section::Make(kF1, true),  Section::Make(kF2, true),
            Section::Make(kF3, true), Section::Make(kF4, false), Section::Make(kF4, false)};
}

double RawGain(double hz) {
    const std::complex<double> zInv = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
    std::complex<double> h = 1.0;
    for (const Section& s : Sections()) h *= s.Response(zInv);
    return std::abs(h);
}

// Scales the filter to 0 dB at 1 kHz.
double Normalisation() {
    static const double n = 1.0 / RawGain(1000.0);
    return n;
}

}  // namespace

double AWeightingDb(double hz) {
    return GainToDb(RawGain(hz) * Normalisation());
}

double LoudestWindowDbA(const std::vector<float>& interleaved) {
    const std::size_t frames = interleaved.size() / 2;
    std::vector<double> power(frames, 0.0);
    const double n = Normalisation();
    for (std::size_t channel = 0; channel < 2; ++channel) {
        std::array<Section, 6> chain = Sections();
        for (std::size_t i = 0; i < frames; ++i) {
            double v = interleaved[2 * i + channel];
            for (Section& s : chain) v = s.Run(v);
            v *= n;
            power[i] += 0.5 * v * v;
        }
    }
    const auto window = static_cast<std::size_t>(kLoudnessWindowSeconds * kRate);
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        sum += power[i];
        if (i >= window) sum -= power[i - window];
        best = std::max(best, sum);
    }
    // A full-scale sine has mean power 1/2; it reads 0 dB(A) at 1 kHz.
    const double meanPower = best / static_cast<double>(window);
    if (meanPower <= 0.0) return -120.0;
    return 10.0 * std::log10(meanPower * 2.0);
}

}  // namespace assetgen
