/*
 * Computes an element's rectangle from its anchors; the frame and screen queries rebuild the chain
 * of frames through FrameOf on each call, which comes back to LayoutIn for the levels that have a
 * UiRect.
 */
#include "engine/ui/UiRect.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

Rect UiRect::LayoutIn(Rect parent) const {
    Vec2 amin{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    Vec2 amax{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    Vec2 size = amax - amin + sizeDelta;
    // In a parent 200 wide at x 0, anchors 0 and 1 with sizeDelta -20 and pivot 0.5 give size 180,
    // pivot point 100 and left edge 10.
    Vec2 pivotPoint{Lerp(amin.x, amax.x, pivot.x) + anchoredPosition.x,
                    Lerp(amin.y, amax.y, pivot.y) + anchoredPosition.y};
    return {pivotPoint.x - pivot.x * size.x, pivotPoint.y - pivot.y * size.y, size.x, size.y};
}

UiFrame UiRect::frame() const {
    return FrameOf(sceneObject());
}
Rect UiRect::canvasRect() const {
    return frame().rect;
}
std::array<Vec2, 4> UiRect::screenCorners() const {
    return frame().Corners();
}
Rect UiRect::screenRect() const {
    return frame().ScreenBounds();
}

void UiRect::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const SceneObject* parent = sceneObject().parent();
    Rect p = parent ? FrameOf(*parent).rect
                    : Rect{0, 0, static_cast<float>(Screen::width()),
                           static_cast<float>(Screen::height())};
    // In a parent 200 wide, anchors 0.25 and 0.75 span 100, so a size of 150 stores 50. With
    // anchors apart, a later parent resize changes the size again.
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - p.width * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - p.height * (anchorMax.y - anchorMin.y);
}

Canvas* UiRect::canvas() const {
    for (const SceneObject* o = &sceneObject(); o; o = o->parent())
        for (Canvas* c : o->GetComponents<Canvas>())
            if (c->enabled()) return c;
    return nullptr;
}

}  // namespace engine
