/*
 * Turns pointer events into listener calls and eased movement for two kinds of piece. Drag begin
 * stores the gap between piece and touch point; each drag event then builds a goal from the touch
 * point, that gap and the side limits, and moves the piece a share of the way there. Both classes
 * share the helpers for screen conversion, limits and step size, and differ in the goal's height
 * and depth. With useOffset set, a drag begin has to come before the first drag event, since that
 * is where the gap is measured.
 */
#include "game/games/drag/Draggable.h"

#include <algorithm>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

namespace {

// Starting from the current position makes repeated steps slow down: with t 0.3 a gap of 10
// becomes 7, then 4.9.
engine::Vec3 Toward(engine::Vec3 from, engine::Vec3 to, float t) {
    return {engine::Lerp(from.x, to.x, t), engine::Lerp(from.y, to.y, t),
            engine::Lerp(from.z, to.z, t)};
}

// The x a limited piece may take.
float LimitX(float x, bool leftLimit, bool rightLimit) {
    // A left-limited piece asked to go to x 1 gets -1.9, while x -3 passes unchanged.
    if (leftLimit) return std::min(Draggable::kLeftLimitX, x);
    if (rightLimit) return std::max(Draggable::kRightLimitX, x);
    return x;
}

}  // namespace

namespace DragMath {

float StepFactor(double frameSeconds) {
    // The upper clamp stops overshoot: a 0.1 s frame gives 1.8, which would carry the piece past
    // its goal.
    return std::clamp(static_cast<float>(frameSeconds) * Draggable::kFollowRate, 0.0f, 1.0f);
}

engine::Vec3 ScreenToWorld(engine::Vec2 screen) {
    const engine::Vec3 point{screen.x, screen.y, 0};
    if (engine::Camera* camera = engine::Camera::main()) return camera->ScreenToWorldPoint(point);
    return point;
}

void TriggerEntered(engine::Collider2D& other, const char* handlerName) {
    engine::Log::Info(handlerName);
    // A Draggable2 on the other object does not match this lookup, so it makes no sound.
    Draggable* piece = other.sceneObject().GetComponent<Draggable>();
    if (!piece) return;
    if (piece->rightLimit) PlaySE("chip_correct");
}

}  // namespace DragMath

// ---- Draggable ----------------------------------------------------------------------------------

void Draggable::OnPointerDown(const engine::PointerEventData& event) {
    OnPointerDownCallBack.Invoke(*this, event);
}

void Draggable::OnPointerUp(const engine::PointerEventData& event) {
    OnPointerUpCallBack.Invoke(*this, event);
}

void Draggable::OnBeginDrag(const engine::PointerEventData& event) {
    // Listeners run before the offset is measured, so one that moves the piece changes the offset,
    // and grabOffset() still returns the previous drag's value inside them.
    OnBeginDragCallBack.Invoke(*this, event);
    offset_ = transform().position() - DragMath::ScreenToWorld(event.position);
}

void Draggable::OnDrag(const engine::PointerEventData& event) {
    if (!canDrag) return;
    engine::Vec3 p = DragMath::ScreenToWorld(event.position);
    if (useOffset) p = p + offset_;
    // The limit acts on the goal, after the offset, so it bounds the piece's own position rather
    // than the finger's. A left-limited piece at x 0 glides over: one step of 0.3 takes it to
    // -0.57.
    const engine::Vec3 goal{LimitX(p.x, leftLimit, rightLimit), p.y, 0};
    transform().SetPosition(
        Toward(transform().position(), goal, DragMath::StepFactor(engine::Time::deltaTime())));
}

void Draggable::OnEndDrag(const engine::PointerEventData& event) {
    OnEndDragCallBack.Invoke(*this, event);
}

void Draggable::OnTriggerEnter2D(engine::Collider2D& other) {
    DragMath::TriggerEntered(other, "Draggable.OnTriggerEnter2D");
}

void Draggable::ExposeAutomationFields() {
    engine::automation::ExposeFields<Draggable>(
        "Draggable", {
                         engine::automation::Member("type", &Draggable::type),
                         engine::automation::Member("isCorrect", &Draggable::isCorrect),
                         engine::automation::Member("canDrag", &Draggable::canDrag),
                         engine::automation::Member("leftLimit", &Draggable::leftLimit),
                         engine::automation::Member("rightLimit", &Draggable::rightLimit),
                     });
}

// ---- Draggable2 ---------------------------------------------------------------------------------

void Draggable2::OnBeginDrag(const engine::PointerEventData& event) {
    OnBeginDragCallBack.Invoke(*this, event);
    offset_ = transform().position() - DragMath::ScreenToWorld(event.position);
}

void Draggable2::OnDrag(const engine::PointerEventData& event) {
    if (!canDrag) return;
    engine::Vec3 p = DragMath::ScreenToWorld(event.position);
    if (useOffset) p = p + offset_;
    const bool limited = leftLimit || rightLimit;
    // Depth is eased like x and y: from z 0 a step of 0.3 reaches -1.5, the next -2.55.
    const engine::Vec3 goal{LimitX(p.x, leftLimit, rightLimit), limited ? p.y : p.y + kRideHeight,
                            kDragZ};
    transform().SetPosition(
        Toward(transform().position(), goal, DragMath::StepFactor(engine::Time::deltaTime())));
}

void Draggable2::OnEndDrag(const engine::PointerEventData& event) {
    OnEndDragCallBack.Invoke(*this, event);
}

void Draggable2::OnTriggerEnter2D(engine::Collider2D& other) {
    DragMath::TriggerEntered(other, "Draggable2.OnTriggerEnter2D");
}

}  // namespace Tavrek::Fyndle17
