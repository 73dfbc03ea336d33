/*
 * Decides whether and where a position snaps, for three kinds of target. The grid and rect targets
 * measure their rectangles in Awake and answer from those, while the point target reads its
 * transform on each call. Point and rect answers change nothing, but asking the grid also books
 * the cell. A piece should therefore be released with RemoveDraggable before it is placed again,
 * or it keeps its old cell.
 */
#include "game/games/drag/SnapTargets.h"

#include <algorithm>
#include <cmath>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/render/SpriteRenderer.h"
#include "game/games/drag/Draggable.h"

namespace Tavrek::Fyndle17 {

namespace {

engine::Vec2 Flat(engine::Vec3 p) {
    return {p.x, p.y};
}

// A rectangle of `size` centred on `centre`.
engine::Rect Centred(engine::Vec2 centre, engine::Vec2 size) {
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

// The drawn size of the object's own sprite renderer (sprite size times world scale).
engine::Vec2 DrawnSize(const engine::Component& component) {
    const auto* renderer = component.sceneObject().GetComponent<engine::SpriteRenderer>();
    // Without a sprite the size is 0 x 0, which makes an area that no point lies in.
    if (!renderer || !renderer->sprite) return {0, 0};
    const engine::Vec2 size = renderer->sprite->worldSize();
    const engine::Vec3 scale = component.transform().lossyScale();
    // A mirrored object has a negative scale; abs keeps the rectangle's width and height from
    // turning negative.
    return {size.x * std::abs(scale.x), size.y * std::abs(scale.y)};
}

}  // namespace

// ---- ShapeSnapTarget ----------------------------------------------------------------------------

bool ShapeSnapTarget::NeedSnap(engine::Vec2 worldPoint) const {
    const engine::Vec2 d = worldPoint - Flat(transform().position());
    // A point off by (0.3, 0.4) is 0.5 away and snaps; one off by (0.6, 0.1) is about 0.61 away
    // and does not.
    return std::sqrt(d.x * d.x + d.y * d.y) <= snapDistance_;
}

engine::Vec2 ShapeSnapTarget::GetSnapPoint(engine::Vec2 /*worldPoint*/) const {
    return Flat(transform().position());
}

void ShapeSnapTarget::ExposeAutomationFields() {
    engine::automation::ExposeFields<ShapeSnapTarget>(
        "ShapeSnapTarget", {engine::automation::Member("type", &ShapeSnapTarget::type)});
}

// ---- GridSnapTarget -----------------------------------------------------------------------------

void GridSnapTarget::Awake() {
    areaRect_ = Centred(Flat(transform().position()), DrawnSize(*this));
}

GridSnapTarget::SnapResult GridSnapTarget::GetSnapPoint(Draggable& draggable) {
    const engine::Vec2 p = Flat(draggable.transform().position());
    // Outside the area the piece's own position comes back with both flags false, which tells this
    // case from a taken cell.
    if (!areaRect_.Contains(p)) return {p, false, false};
    const float w = areaRect_.width / gridX;
    const float h = areaRect_.height / gridY;
    // Floor of a point inside the rectangle; the clamp only guards float rounding at the edge.
    const int c = std::clamp(static_cast<int>(std::floor((p.x - areaRect_.x) / w)), 0, gridX - 1);
    const int r = std::clamp(static_cast<int>(std::floor((p.y - areaRect_.y) / h)), 0, gridY - 1);
    // With an area 20 wide from x -10, w is 2: a piece at x -3.5 falls in column 3, whose centre
    // is -10 + 6 + 1 = -3.
    const engine::Vec2 point{areaRect_.x + static_cast<float>(c) * w + w / 2,
                             areaRect_.y + static_cast<float>(r) * h + h / 2};
    engine::Ref<Draggable>& cell =
        include[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    // The holder is not compared with the piece, so a piece asking again for its own cell also
    // gets taken.
    if (cell) return {point, false, true};
    cell = &draggable;
    return {point, true, false};
}

void GridSnapTarget::RemoveDraggable(const Draggable& draggable) {
    // The scan goes on after a match, so a piece booked in several cells leaves them all; one that
    // holds none changes nothing.
    for (auto& column : include)
        for (engine::Ref<Draggable>& cell : column)
            if (cell.get() == &draggable) cell.Reset();
}

// ---- RectSnapTarget -----------------------------------------------------------------------------

void RectSnapTarget::Awake() {
    const engine::Vec2 centre = Flat(transform().position());
    const engine::Vec2 size = DrawnSize(*this);
    areaRect_ = Centred(centre, size);
    // Half a chip comes off each side: a 5 x 4 area leaves 3.68 x 2.68, so a chip centred inside
    // stays within the area.
    innerRect_ = Centred(centre, {size.x - chipSize_, size.y - chipSize_});
}

bool RectSnapTarget::Contains(engine::Vec2 worldPoint) const {
    return areaRect_.Contains(worldPoint);
}

bool RectSnapTarget::NeedSnap(engine::Vec2 worldPoint) const {
    return areaRect_.Contains(worldPoint) && !innerRect_.Contains(worldPoint);
}

engine::Vec2 RectSnapTarget::GetSnapPoint(engine::Vec2 worldPoint) const {
    if (!NeedSnap(worldPoint)) return worldPoint;
    const float xMax = innerRect_.x + innerRect_.width;
    const float yMax = innerRect_.y + innerRect_.height;
    engine::Vec2 p = worldPoint;
    // Each axis is clamped on its own, so a corner point moves on both. With xMax 1.84, x 2.2
    // becomes 1.84. That edge is outside the inner rectangle, so NeedSnap can still be true
    // afterwards, yet another call returns the same point.
    if (p.x < innerRect_.x)
        p.x = innerRect_.x;
    else if (p.x > xMax)
        p.x = xMax;
    if (p.y < innerRect_.y)
        p.y = innerRect_.y;
    else if (p.y > yMax)
        p.y = yMax;
    return p;
}

}  // namespace Tavrek::Fyndle17
