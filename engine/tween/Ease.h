// Ease: the named easing curves a tween maps its normalised time through.
//
// Every curve maps 0 to 0 and 1 to 1 exactly (the end of a tween lands on its end value, not
// a rounding error away from it); Back and Elastic overshoot in between. Pure functions, any
// thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The curves other than Linear (Ease.cpp).
float EvaluateCurve(Ease ease, float t);

// The eased progress for t in [0, 1] (values outside are clamped). Linear is inline: it is
// the common case of a frame over many tweens.
inline float Evaluate(Ease ease, float t) {
    if (ease != Ease::Linear) return EvaluateCurve(ease, t);
    return t <= 0 ? 0 : (t >= 1 ? 1 : t);
}

std::string_view ToString(Ease ease);

}  // namespace engine
