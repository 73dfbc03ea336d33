/*
 * Maps a tween's progress t to an eased fraction that starts at exactly 0 and ends at exactly 1.
 * EvaluateCurve settles both ends first, then picks one formula by the Ease value. Out curves
 * mirror their In curves as 1 - In(1 - t), and InOut curves join two half-size pieces at t = 0.5.
 * Back and Elastic curves leave the range 0 to 1 on the way, so callers must accept values outside
 * it. Nothing here keeps state.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Overshoot of the Back curves: about 10 % beyond the end.
constexpr float kBack = 1.70158f;
// About 2.595. It is larger than kBack because the InOut form halves each piece, and the overshoot
// with it.
constexpr float kBackInOut = kBack * 1.525f;

float OutBounce(float t) {
    // Four parabolic arcs of shrinking height; 7.5625 = 1 / (1 / 2.75)^2 makes the first
    // arc reach 1 exactly at t = 1 / 2.75.
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return k * t * t;
    // Each later arc is shifted to its lowest point and lifted so that it meets 1 at both ends.
    // Here the low point is 0.75 at t = 1.5 / 2.75, and at 2 / 2.75 the square term adds 0.25.
    if (t < 2 / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    // At t = 1 the square term is 0.015625, which brings the sum to exactly 1.
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

float Pow(float base, int exponent) {
    float r = 1;
    for (int i = 0; i < exponent; ++i) r *= base;
    return r;
}

float InPow(float t, int n) {
    return Pow(t, n);
}
float OutPow(float t, int n) {
    return 1 - Pow(1 - t, n);
}
// With n = 3, t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375; both branches give 0.5 at the
// middle.
float InOutPow(float t, int n) {
    if (t < 0.5f) return Pow(2 * t, n) / 2;
    return 1 - Pow(2 - 2 * t, n) / 2;
}

}  // namespace

float EvaluateCurve(Ease ease, float t) {
    // Some formulas miss their ends, such as InExpo, which would give 2^-10 at t = 0. The early
    // returns also keep the square roots of the Circ curves off negative numbers.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * kPi)) / 2;
        case Ease::InQuad:
            return InPow(t, 2);
        case Ease::OutQuad:
            return OutPow(t, 2);
        case Ease::InOutQuad:
            return InOutPow(t, 2);
        case Ease::InCubic:
            return InPow(t, 3);
        case Ease::OutCubic:
            return OutPow(t, 3);
        case Ease::InOutCubic:
            return InOutPow(t, 3);
        case Ease::InQuart:
            return InPow(t, 4);
        case Ease::OutQuart:
            return OutPow(t, 4);
        case Ease::InOutQuart:
            return InOutPow(t, 4);
        case Ease::InQuint:
            return InPow(t, 5);
        case Ease::OutQuint:
            return OutPow(t, 5);
        case Ease::InOutQuint:
            return InOutPow(t, 5);
        case Ease::InExpo:
            return std::exp2(10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
        case Ease::InBack:
            // Negative until t is about 0.63: t = 0.5 gives about -0.088.
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: {
            // u runs from -1 to 0, which makes this the mirror of InBack: t = 0.5 gives about
            // 1.088.
            const float u = t - 1;
            return 1 + u * u * ((kBack + 1) * u + kBack);
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float u = 2 * t;
                return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
            }
            const float u = 2 * t - 2;
            return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
        }
        case Ease::InElastic: {
            // A decaying sine with a period of 0.3 of the duration.
            constexpr float w = 2 * kPi / 0.3f;
            return -std::exp2(10 * t - 10) * std::sin((t - 1.075f) * w);
        }
        case Ease::OutElastic: {
            constexpr float w = 2 * kPi / 0.3f;
            // The shift of 0.075 is a quarter period, so the sine is -1 at t = 0 and the curve
            // starts at 0.
            return std::exp2(-10 * t) * std::sin((t - 0.075f) * w) + 1;
        }
        case Ease::InOutElastic: {
            constexpr float w = 2 * kPi / 0.45f;
            // At t = 0.5 the sine is -1 in both branches, so both give 0.5 and the curve has no
            // jump.
            if (t < 0.5f)
                return -std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * w / 10) / 2;
            return std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * w / 10) / 2 + 1;
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // OutBounce(0.5) is 0.765625, so t = 0.25 gives about 0.117.
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // An Ease value outside the enumerators falls back to linear.
    return t;
}

std::string_view ToString(Ease ease) {
    // Indexed by the enumerator's value, so the names must stay in the order of the Ease enum.
    static constexpr std::string_view kNames[kEaseCount] = {
        "Linear",      "InSine",    "OutSine",    "InOutSine",    "InQuad",   "OutQuad",
        "InOutQuad",   "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",  "OutQuart",
        "InOutQuart",  "InQuint",   "OutQuint",   "InOutQuint",   "InExpo",   "OutExpo",
        "InOutExpo",   "InCirc",    "OutCirc",    "InOutCirc",    "InBack",   "OutBack",
        "InOutBack",   "InElastic", "OutElastic", "InOutElastic", "InBounce", "OutBounce",
        "InOutBounce",
    };
    const auto i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}

}  // namespace engine
