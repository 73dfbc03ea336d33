// Colour shortcuts over any getter/setter pair of Color (sprite renderers, images and the like
// wrap their colour in a TweenTarget<Color> and call these).
//
// TweenColor interpolates all four channels from the colour captured when the tween starts;
// TweenFade changes alpha only and keeps the current red, green and blue at every step.
#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

inline Tween TweenColor(const TweenTarget<Color>& target, Color end, double duration) {
    return Tween::To(target, end, duration);
}

inline Tween TweenFade(const TweenTarget<Color>& target, float endAlpha, double duration) {
    return Tween::To(target, Color{0, 0, 0, endAlpha}, duration, {.channels = kChannelA});
}

}  // namespace engine
