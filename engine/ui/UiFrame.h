// UiFrame: where a UI element lies on the screen, and the walk over a canvas's elements.
//
// Layout happens in canvas units (the canvas's reference space, before its scale factor).
// A frame holds an element's rectangle in those units and the affine map from them to screen
// pixels. The map carries the canvas's scale and offset and every element transform above and
// at the element: a UI object's local scale (x, y) and z rotation from its Transform act around
// its pivot and apply to its children too (a pulsing button scales its label with it). A UI
// object's Transform position is not used: UiRect places it.
//
// Used by the drawing, the raycast and UiRect's on-demand queries; the walk computes each
// frame from its parent's, so one pass costs one layout per element. Main thread only.
#pragma once

#include <array>
#include <functional>

#include "engine/core/Math.h"

namespace engine {

class Canvas;
class SceneObject;

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2 Rotate(float degrees);

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // False when the map squashes the plane (a zero scale): nothing can be hit then.
    bool Inverse(Affine2& out) const;
    friend Affine2 operator*(const Affine2& m, const Affine2& n);
};

// The canvas groups above an element, combined.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

struct UiFrame {
    Rect rect;            // canvas units
    Affine2 toScreen;     // canvas units to screen pixels
    float unitScale = 1;  // the canvas's scale factor: pixels per unit, element transforms aside

    // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left.
    std::array<Vec2, 4> Corners() const { return CornersOf(rect); }
    std::array<Vec2, 4> CornersOf(Rect r) const;
    // Axis-aligned bounds of the corners.
    Rect ScreenBounds() const;
    // The screen point lies inside the (possibly turned) rectangle; edges as Rect::Contains.
    bool ContainsScreenPoint(Vec2 screen) const;
};

// The frame an object gets under a parent frame: laid out by its UiRect, or the parent's own
// rectangle when it has none (it fills its parent).
UiFrame ChildFrame(const UiFrame& parent, const SceneObject& object);
// The frame of any object: under its nearest canvas (the canvas object itself gets the
// canvas's root frame), or the whole screen in pixels when no canvas lies above it.
UiFrame FrameOf(const SceneObject& object);

struct UiNode {
    const SceneObject* object;
    UiFrame frame;
    GroupState group;
    int order;  // position in the walk: parent before child, siblings in order
};

// Visits the canvas's active objects depth first, parent before children, siblings in order.
// Subtrees of another enabled canvas are left to that canvas.
void ForEachUiNode(const Canvas& canvas, const std::function<void(const UiNode&)>& visit);

}  // namespace engine
