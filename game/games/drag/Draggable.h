// Draggable / Draggable2: pieces the child moves with a finger.
//
// Each drag-move event moves the piece part of the way to the touch point (seen through the
// main camera): the share is 18 x the last frame's duration, at most 1. So at 60 fps a move
// closes 0.3 of the gap, and with frames of 1/18 s or more the piece jumps to the point.
// Nothing moves between events; a resting finger leaves the piece a little behind.
//
// Options: useOffset keeps the grab offset taken at drag begin; leftLimit keeps the piece at
// x <= -1.9, rightLimit at x >= 0 (left wins when both are set). canDrag false freezes the
// piece while its listener lists still hear every event.
//
// Draggable reports press, release, drag begin and drag end to its lists, and always pulls
// towards z 0. Draggable2 has only the drag lists, aims at z -5 and, when no side limit is
// set, 0.5 units higher than the touch point.
//
// Either one, entered by another collider's trigger, plays "chip_correct" when the other
// object's Draggable has rightLimit set. The games decide where a dropped piece goes; nothing
// here snaps. Main thread only.
#pragma once

#include <cstddef>  // engine/core/Event.h uses std::max_align_t
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/Physics2D.h"

namespace Tavrek::Fyndle17 {

class Draggable;
class Draggable2;

using DraggableEvent = engine::Event<Draggable&, const engine::PointerEventData&>;
using Draggable2Event = engine::Event<Draggable2&, const engine::PointerEventData&>;

namespace DragMath {
// The factor of one drag step for a frame of `frameSeconds`.
float StepFactor(double frameSeconds);
// The world point of a screen position through the main camera (the position itself when
// there is no main camera).
engine::Vec3 ScreenToWorld(engine::Vec2 screen);
// Plays "chip_correct" when the other collider's object carries a Draggable with rightLimit.
void TriggerEntered(engine::Collider2D& other, const char* handlerName);
}  // namespace DragMath

class Draggable : public engine::Cloneable<Draggable>,
                  public engine::IPointerDown,
                  public engine::IPointerUp,
                  public engine::IDrag,
                  public engine::IBeginDrag,
                  public engine::IEndDrag,
                  public engine::ITriggerEnter2D {
  public:
    static constexpr float kLeftLimitX = -1.9f;
    static constexpr float kRightLimitX = 0.0f;
    static constexpr float kFollowRate = 18.0f;

    bool canDrag = true;
    std::string type;
    DraggableEvent OnPointerDownCallBack;
    DraggableEvent OnPointerUpCallBack;
    DraggableEvent OnBeginDragCallBack;
    DraggableEvent OnEndDragCallBack;
    bool leftLimit = false;
    bool rightLimit = false;
    bool useOffset = false;
    bool isNewSticker = false;
    engine::Ref<engine::SceneObject> stickerPoint;
    bool isCorrect = false;

    void OnPointerDown(const engine::PointerEventData& event) override;
    void OnPointerUp(const engine::PointerEventData& event) override;
    void OnDrag(const engine::PointerEventData& event) override;
    void OnBeginDrag(const engine::PointerEventData& event) override;
    void OnEndDrag(const engine::PointerEventData& event) override;

    // The grab offset taken at the last drag begin.
    engine::Vec3 grabOffset() const { return offset_; }

    void VisitRefs(engine::RefVisitor& v) override {
        v(OnPointerDownCallBack);
        v(OnPointerUpCallBack);
        v(OnBeginDragCallBack);
        v(OnEndDragCallBack);
        v(stickerPoint);
    }
    std::string typeName() const override { return "Draggable"; }

    // Registers "type", "isCorrect", "canDrag" (and the limits) for automation.
    static void ExposeAutomationFields();

  private:
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    engine::Vec3 offset_;
};

class Draggable2 : public engine::Cloneable<Draggable2>,
                   public engine::IDrag,
                   public engine::IBeginDrag,
                   public engine::IEndDrag,
                   public engine::ITriggerEnter2D {
  public:
    static constexpr float kRideHeight = 0.5f;
    static constexpr float kDragZ = -5.0f;

    bool canDrag = true;
    std::string type;
    Draggable2Event OnBeginDragCallBack;
    Draggable2Event OnEndDragCallBack;
    bool leftLimit = false;
    bool rightLimit = false;
    bool useOffset = false;
    bool isNewSticker = false;
    engine::Ref<engine::SceneObject> stickerPoint;

    void OnDrag(const engine::PointerEventData& event) override;
    void OnBeginDrag(const engine::PointerEventData& event) override;
    void OnEndDrag(const engine::PointerEventData& event) override;

    engine::Vec3 grabOffset() const { return offset_; }

    void VisitRefs(engine::RefVisitor& v) override {
        v(OnBeginDragCallBack);
        v(OnEndDragCallBack);
        v(stickerPoint);
    }
    std::string typeName() const override { return "Draggable2"; }

  private:
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    engine::Vec3 offset_;
};

}  // namespace Tavrek::Fyndle17
