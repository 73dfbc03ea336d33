/*
 * Builds tweens over component fields. Each target pairs the component's id as owner with a raw
 * pointer as context, which the captureless accessors cast back to reach the live field. The
 * single-channel tweens reuse the whole-value targets and narrow them with a channel mask.
 */
#include "engine/ui/UiTweens.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

TweenTarget<Vec2> AnchoredPosition(UiRect& rect) {
    // The context's type must match the cast in both accessors, since a void pointer carries no
    // type to check.
    return {.owner = rect.id(),
            .context = &rect,
            .get = [](void* c) { return static_cast<UiRect*>(c)->anchoredPosition; },
            .set = [](void* c, Vec2 v) { static_cast<UiRect*>(c)->anchoredPosition = v; }};
}

TweenTarget<Color> ColorOf(Graphic& graphic) {
    return {.owner = graphic.id(),
            .context = &graphic,
            .get = [](void* c) { return static_cast<Graphic*>(c)->color; },
            .set = [](void* c, Color v) { static_cast<Graphic*>(c)->color = v; }};
}

}  // namespace

Tween TweenAlpha(CanvasGroup& group, float end, double duration) {
    return Tween::To(TweenTarget<float>{
                         .owner = group.id(),
                         .context = &group,
                         .get = [](void* c) { return static_cast<CanvasGroup*>(c)->alpha; },
                         .set = [](void* c, float v) { static_cast<CanvasGroup*>(c)->alpha = v; }},
                     end, duration);
}

Tween TweenAnchorPos(UiRect& rect, Vec2 end, double duration) {
    return Tween::To(AnchoredPosition(rect), end, duration);
}

Tween TweenAnchorPosX(UiRect& rect, float end, double duration) {
    // The 0 for y only fills the vector; the mask keeps it from reaching the rect.
    return Tween::To(AnchoredPosition(rect), Vec2{end, 0}, duration, {.channels = kChannelX});
}

Tween TweenAnchorPosY(UiRect& rect, float end, double duration) {
    return Tween::To(AnchoredPosition(rect), Vec2{0, end}, duration, {.channels = kChannelY});
}

Tween TweenColor(Graphic& graphic, Color end, double duration) {
    return Tween::To(ColorOf(graphic), end, duration);
}

Tween TweenFade(Graphic& graphic, float endAlpha, double duration) {
    // The black is filler too: with this mask only the end alpha counts.
    return Tween::To(ColorOf(graphic), Color{0, 0, 0, endAlpha}, duration, {.channels = kChannelA});
}

}  // namespace engine
