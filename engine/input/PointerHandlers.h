// Pointer handlers: the interfaces a component implements to hear the pointer, and the event
// record they receive.
//
// A component opts in by deriving from any of the interfaces below next to its component base
// (`class Piece : public Cloneable<Piece>, public IPointerDown, public IDrag { ... }`). The
// event system (EventSystem.h) finds, for each kind of event, the nearest object on the way
// from the hit object up through its ancestors that has an enabled, active component with that
// interface, and calls every such component of that object, in component order.
//
// The record is passed by const reference and lives only for the call; copy what is needed.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class SceneObject;

struct PointerEventData {
    enum Button { Primary = 0, Secondary = 1, Middle = 2 };

    Vec2 position;             // screen pixels, origin bottom left, at this event
    Vec2 pressPosition;        // where the press began
    Vec2 delta;                // movement since the previous event of this press
    int button = Primary;      // primary: the left mouse button or a touch
    int pointerId = 0;         // single pointer: always 0
    Ref<SceneObject> pressed;  // the object the press hit (null when it hit nothing)
    bool dragging = false;     // a drag has begun during this press
};

class IPointerDown {
  public:
    virtual ~IPointerDown() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};

class IPointerUp {
  public:
    virtual ~IPointerUp() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};

class IPointerClick {
  public:
    virtual ~IPointerClick() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

class IBeginDrag {
  public:
    virtual ~IBeginDrag() = default;
    virtual void OnBeginDrag(const PointerEventData& event) = 0;
};

class IDrag {
  public:
    virtual ~IDrag() = default;
    virtual void OnDrag(const PointerEventData& event) = 0;
};

class IEndDrag {
  public:
    virtual ~IEndDrag() = default;
    virtual void OnEndDrag(const PointerEventData& event) = 0;
};

}  // namespace engine
