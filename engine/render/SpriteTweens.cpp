/*
 * Adapts a SpriteRenderer to the generic colour tweens, with both shortcuts going through
 * ColorTarget.
 */
#include "engine/render/SpriteTweens.h"

namespace engine {

TweenTarget<Color> ColorTarget(SpriteRenderer& renderer) {
    // The accessors capture nothing and reach the renderer through the untyped context, so context
    // must point to a SpriteRenderer for their casts to hold.
    return {.owner = renderer.id(),
            .context = &renderer,
            .get = [](void* c) { return static_cast<SpriteRenderer*>(c)->color; },
            .set = [](void* c, Color v) { static_cast<SpriteRenderer*>(c)->color = v; }};
}

Tween TweenColor(SpriteRenderer& renderer, Color end, double duration) {
    return TweenColor(ColorTarget(renderer), end, duration);
}

Tween TweenFade(SpriteRenderer& renderer, float endAlpha, double duration) {
    return TweenFade(ColorTarget(renderer), endAlpha, duration);
}

}  // namespace engine
