// Sprite colour shortcuts: tweens of a SpriteRenderer's colour through the tween module's
// generic colour shortcuts (ColorTweens.h).
//
// TweenColor goes from the colour captured when the tween starts to `end`, all four channels;
// TweenFade changes alpha only, keeping the renderer's current red, green and blue at every
// step. Both are bound to the renderer: destroying it kills the tween.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/ColorTweens.h"

namespace engine {

TweenTarget<Color> ColorTarget(SpriteRenderer& renderer);
Tween TweenColor(SpriteRenderer& renderer, Color end, double duration);
Tween TweenFade(SpriteRenderer& renderer, float endAlpha, double duration);

}  // namespace engine
