/*
 * Builds a reverb and a crossing echo from one circular delay line, which is read before it is
 * written on each frame. For each channel, the reverb passes the input through a low cut and a
 * pre-delay, sums six parallel combs and smears the sum through three all-passes. The echo uses
 * two lines that feed each other. Filter state lives inside each call, so nothing carries over to
 * the next.
 */
#include "Ambience.h"

#include <array>
#include <cmath>

#include "Dsp.h"

namespace assetgen {
namespace {

// Front() gives the value pushed a full buffer length ago, or zero until then. Call it before
// Push(), which overwrites that same slot.
class DelayLine {
  public:
    explicit DelayLine(std::size_t length) : buffer_(std::max<std::size_t>(1, length)) {}
    double Front() const { return buffer_[at_]; }
    void Push(double v) {
        buffer_[at_] = v;
        at_ = at_ + 1 == buffer_.size() ? 0 : at_ + 1;
    }

  private:
    std::vector<double> buffer_;
    std::size_t at_ = 0;
};

class Comb {
  public:
    Comb(std::size_t length, double feedback, double damp)
        : line_(length), feedback_(feedback), damp_(damp) {}
    double Process(double x) {
        const double y = line_.Front();
        // A low-pass inside the loop makes highs die sooner than lows. Its gain never exceeds 1,
        // so the echoes decay while feedback_ stays below 1.
        held_ = y * (1.0 - damp_) + held_ * damp_;
        line_.Push(x + held_ * feedback_);
        return y;
    }

  private:
    DelayLine line_;
    double feedback_, damp_, held_ = 0.0;
};

class Allpass {
  public:
    explicit Allpass(std::size_t length) : line_(length) {}
    double Process(double x) {
        const double delayed = line_.Front();
        // The 0.5 here and the opposite 0.5 in the return value must match, or the gain would no
        // longer be equal at all frequencies.
        const double v = x + 0.5 * delayed;
        line_.Push(v);
        return delayed - 0.5 * v;
    }

  private:
    DelayLine line_;
};

// Lengths in frames at 48 kHz, chosen without common factors so the echoes never line up
// into a pitched ring. The right channel's are a little longer.
constexpr std::array<std::size_t, 6> kCombs = {1427, 1559, 1733, 1867, 1993, 2113};
constexpr std::array<std::size_t, 3> kAllpasses = {563, 433, 241};
constexpr std::size_t kSpread = 37;

}  // namespace

std::vector<float> Reverb(const std::vector<float>& in, const ReverbSettings& s) {
    // Clamping the size keeps feedback between 0.70 and 0.97, so the combs always decay; size 0.6
    // gives 0.862.
    const double feedback = 0.70 + 0.27 * std::clamp(s.size, 0.0, 1.0);
    const double damp = 0.05 + 0.6 * std::clamp(s.damp, 0.0, 1.0);
    std::vector<float> out(in.size() * 2);
    for (int channel = 0; channel < 2; ++channel) {
        const std::size_t extra = channel == 0 ? 0 : kSpread;
        std::vector<Comb> combs;
        for (std::size_t len : kCombs) combs.emplace_back(len + extra, feedback, damp);
        std::vector<Allpass> allpasses;
        for (std::size_t len : kAllpasses) allpasses.emplace_back(len + extra / 2);
        DelayLine predelay(
            static_cast<std::size_t>(std::llround(std::max(0.0, s.predelay) * kRate)) + 1);
        OnePole lowCut;
        lowCut.SetCutoff(220.0);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double x = predelay.Front();
            predelay.Push(lowCut.HighPass(in[i]));
            double sum = 0.0;
            for (Comb& c : combs) sum += c.Process(x);
            for (Allpass& a : allpasses) sum = a.Process(sum);
            out[2 * i + static_cast<std::size_t>(channel)] = static_cast<float>(0.06 * sum);
        }
    }
    return out;
}

std::vector<float> PingPongDelay(const std::vector<float>& in, const DelaySettings& s) {
    const auto length = static_cast<std::size_t>(std::max(1.0, std::round(s.time * kRate)));
    DelayLine left(length), right(length);
    OnePole toneL, toneR;
    toneL.SetCutoff(s.tone);
    toneR.SetCutoff(s.tone);
    std::vector<float> out(in.size() * 2);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Both fronts are read before either push. With 0.375 s and feedback 0.3, an impulse at
        // frame 0 sounds left at 18000, then right at 36000, filtered and scaled by 0.3.
        const double l = left.Front();
        const double r = right.Front();
        // The input enters on the left; each echo crosses to the other side.
        left.Push(in[i] + s.feedback * toneR.LowPass(r));
        right.Push(s.feedback * toneL.LowPass(l));
        out[2 * i] = static_cast<float>(l);
        out[2 * i + 1] = static_cast<float>(r);
    }
    return out;
}

}  // namespace assetgen
