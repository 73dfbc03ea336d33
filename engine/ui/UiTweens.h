// Tween shortcuts for UI targets: canvas-group alpha, anchored position, graphic colour.
//
// Each is a "to" tween owned by the target component: it ends when the component dies.
// Single-axis moves write only their axis; a fade writes only alpha and keeps the graphic's
// current red, green and blue. They build on Tween::To (engine/tween/Tween.h) and take every
// setting of it (ease, delay, loops, real time). Main thread only.
#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class UiRect;

Tween TweenAlpha(CanvasGroup& group, float end, double duration);

Tween TweenAnchorPos(UiRect& rect, Vec2 end, double duration);
Tween TweenAnchorPosX(UiRect& rect, float end, double duration);
Tween TweenAnchorPosY(UiRect& rect, float end, double duration);

// Images and texts.
Tween TweenColor(Graphic& graphic, Color end, double duration);
Tween TweenFade(Graphic& graphic, float endAlpha, double duration);

}  // namespace engine
