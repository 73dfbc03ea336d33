/*
 * Works out where UI elements lie on the screen, in two directions. FrameOf climbs from one object
 * to the nearest enabled canvas, or to the whole screen, and lays out each level on the way back.
 * ForEachUiNode starts at a canvas and hands each frame down, so a full pass lays out an element
 * once. Both go through ChildFrame, which keeps the walk and single queries in agreement.
 */
#include "engine/ui/UiFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

const Canvas* EnabledCanvasOn(const SceneObject& object) {
    for (const Canvas* c : object.GetComponents<Canvas>())
        if (c->enabled()) return c;
    return nullptr;
}

UiFrame ScreenFrame() {
    return {
        .rect = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}};
}

void Walk(const SceneObject& object, const UiFrame& parentFrame, const GroupState& parentGroup,
          int& order, const std::function<void(const UiNode&)>& visit) {
    // The number is taken before the children are walked, and one counter is shared by reference
    // through the whole canvas: a parent numbered 1 gives its first child 2, that child's own
    // child 3 and its second child 4.
    UiNode node{&object, ChildFrame(parentFrame, object), CanvasGroup::Combine(parentGroup, object),
                order++};
    visit(node);
    for (const auto& child : object.children()) {
        if (!child->activeInHierarchy() || EnabledCanvasOn(*child)) continue;
        Walk(*child, node.frame, node.group, order, visit);
    }
}

}  // namespace

Affine2 Affine2::Rotate(float degrees) {
    float r = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {c, s, -s, c, 0, 0};
}

Affine2 operator*(const Affine2& m, const Affine2& n) {
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,          m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
}

bool Affine2::Inverse(Affine2& out) const {
    float det = a * d - b * c;
    // On failure `out` is left untouched. A scale of 0.001 on both axes has a determinant of 1e-6
    // and still inverts.
    if (std::fabs(det) < 1e-12f) return false;
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    out = {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    return true;
}

std::array<Vec2, 4> UiFrame::CornersOf(Rect r) const {
    return {toScreen.Apply({r.x, r.y}), toScreen.Apply({r.x + r.width, r.y}),
            toScreen.Apply({r.x + r.width, r.y + r.height}), toScreen.Apply({r.x, r.y + r.height})};
}

Rect UiFrame::ScreenBounds() const {
    auto corners = Corners();
    // Starting from a corner and not from zero keeps the screen origin out of the bounds.
    Vec2 lo = corners[0], hi = corners[0];
    for (Vec2 p : corners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool UiFrame::ContainsScreenPoint(Vec2 screen) const {
    Affine2 inverse;
    if (!toScreen.Inverse(inverse)) return false;
    return rect.Contains(inverse.Apply(screen));
}

UiFrame ChildFrame(const UiFrame& parent, const SceneObject& object) {
    const UiRect* layout = object.GetComponent<UiRect>();
    if (!layout) return parent;
    UiFrame frame = parent;
    frame.rect = layout->LayoutIn(parent.rect);
    const Transform& t = object.transform();
    Vec3 scale = t.localScale();
    float angle = t.localEulerAngles().z;
    if (scale.x != 1 || scale.y != 1 || angle != 0) {
        Vec2 pivot{frame.rect.x + layout->pivot.x * frame.rect.width,
                   frame.rect.y + layout->pivot.y * frame.rect.height};
        // The rightmost factor acts first: pivot to the origin, scale, turn, move back, then the
        // parent's map. With pivot (50, 20), scale 2 and no turn, the point (60, 20) becomes (10,
        // 0), then (20, 0), and ends at (70, 20) before the parent's map.
        frame.toScreen = parent.toScreen * Affine2::Translate(pivot) * Affine2::Rotate(angle) *
                         Affine2::Scale({scale.x, scale.y}) *
                         Affine2::Translate({-pivot.x, -pivot.y});
    }
    return frame;
}

UiFrame FrameOf(const SceneObject& object) {
    if (const Canvas* canvas = EnabledCanvasOn(object)) return canvas->rootFrame();
    const SceneObject* parent = object.parent();
    return ChildFrame(parent ? FrameOf(*parent) : ScreenFrame(), object);
}

void ForEachUiNode(const Canvas& canvas, const std::function<void(const UiNode&)>& visit) {
    const SceneObject& root = canvas.sceneObject();
    if (!root.activeInHierarchy()) return;
    int order = 0;
    UiFrame rootFrame = canvas.rootFrame();
    GroupState rootGroup = CanvasGroup::Effective(root);
    // The root takes the canvas's frame as it is, without ChildFrame, just as FrameOf does for a
    // canvas object.
    UiNode node{&root, rootFrame, rootGroup, order++};
    visit(node);
    for (const auto& child : root.children()) {
        if (!child->activeInHierarchy() || EnabledCanvasOn(*child)) continue;
        Walk(*child, rootFrame, rootGroup, order, visit);
    }
}

}  // namespace engine
