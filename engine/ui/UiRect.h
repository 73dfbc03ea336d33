// UiRect: the layout of a UI element relative to its parent rectangle.
//
// The anchors pick two points of the parent rectangle (normalised, 0..1 per axis); the
// element's size is the distance between them plus sizeDelta; its pivot point (normalised in
// the element) lies at the point between the anchors that the pivot selects, moved by
// anchoredPosition:
//   anchor rect  = parent.min + anchorMin * parent.size  ...  parent.min + anchorMax * parent.size
//   size         = anchor rect size + sizeDelta
//   pivot point  = lerp(anchor min, anchor max, pivot) + anchoredPosition
//   rect         = pivot point - pivot * size, size
// Equal anchors make sizeDelta the size; anchors (0,0)-(1,1) with sizeDelta 0 fill the parent.
// The parent rectangle is the nearest ancestor's UiRect, or the canvas. Values are in canvas
// units; the screen rectangle in pixels is computed on demand (nothing is cached, so a change
// shows at once). See UiFrame.h for how the Transform's scale and rotation take part.
//
// Main thread only.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiFrame.h"

namespace engine {

class Canvas;

class UiRect : public Cloneable<UiRect> {
  public:
    enum class Axis { Horizontal, Vertical };

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    // The element's rectangle inside `parent` (both in the same units).
    Rect LayoutIn(Rect parent) const;

    // The rectangle in canvas units (element transforms not applied).
    Rect canvasRect() const;
    // Screen pixels: the corners (bottom-left, bottom-right, top-right, top-left) and their
    // axis-aligned bounds.
    std::array<Vec2, 4> screenCorners() const;
    Rect screenRect() const;
    UiFrame frame() const;

    // Sets the size along one axis to `size` units, keeping the anchors: sizeDelta takes up
    // whatever the anchors do not already span of the parent.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The nearest enabled canvas above (or on) the object, or null.
    Canvas* canvas() const;
};

}  // namespace engine
