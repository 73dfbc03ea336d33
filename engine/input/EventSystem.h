// Input: the pointer event system (press, release, click, drag) with its hit test.
//
// What it is for: turning the single pointer's raw events (mouse or first finger, from
// engine/input/PointerEvents.h) into calls on the components that implement the handler
// interfaces of PointerHandlers.h.
//
// Hit test (Raycast): UI first, then the world. The UI answer is the front-most graphic of the
// canvases that take input (engine/ui/PointerRaycaster.h); any UI hit, a non-interactable
// button or a plain background image included, hides the world beneath. Otherwise the main
// camera turns the point into a world point (only inside its viewport) and the front-most
// collider there wins (engine/physics). "Front-most" is the drawing order of the render
// module: the collider object's own renderer's sort key, else the front-most of the renderers
// below it (a piece whose pictures are its children), else its sorting group, else its z.
// Equal keys go to the collider enabled last.
//
// Delivery, for one press:
//   Down      the press hits object H; OnPointerDown goes to H or its nearest ancestor with
//             a handler. A press while the pointer is already down is ignored (single pointer).
//   Move      with a drag target (H or its nearest ancestor with any drag handler): once the
//             pointer is more than dragThreshold pixels from the press position, OnBeginDrag
//             and then OnDrag, and OnDrag for every later move. Moves that do not move are
//             dropped.
//   Up        (same button as the press) OnPointerUp to H's handler, then OnPointerClick when
//             no drag began and the release hits an object whose click handler is the same
//             as H's, then OnEndDrag when a drag began.
// "Handler" means every enabled component on an active object implementing that interface,
// on the nearest object of the way up from H that has one; all of them are called, in
// component order. So a press wobbling by up to the threshold still clicks, a drag never
// clicks, and a press on something that cannot be dragged clicks however far it wandered as
// long as it is released over it. Handlers of an object that died or went inactive during the
// press are skipped; the press still ends normally.
//
// Frame: InstallInput (InputInstall.h) makes the input phase drain the pointer queue through
// ProcessPending, then step trigger contacts. Inject puts an event in that queue (tests,
// automation); Handle delivers one at once.
//
// Settings are scene data: SetDragThreshold (default 10 px). Main thread only. A handler that
// throws is logged as an error; the other handlers and the press go on.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"
#include "engine/input/PointerHandlers.h"

namespace engine {

class Collider2D;
class Graphic;
class SceneObject;

struct PointerHit {
    Ref<SceneObject> object;
    Ref<Graphic> graphic;      // a UI hit
    Ref<Collider2D> collider;  // a world hit
    explicit operator bool() const { return static_cast<bool>(object); }
    bool isUi() const { return static_cast<bool>(graphic); }
};

class EventSystem {
  public:
    static constexpr float kDefaultDragThreshold = 10;

    static float dragThreshold();
    // Asserts a negative value.
    static void SetDragThreshold(float pixels);

    // What a press at the point would hit.
    static PointerHit Raycast(Vec2 screen);

    // Queues an event for the next input phase.
    static void Inject(const PointerEvent& event);
    // Delivers every queued event, in order (the input phase).
    static void ProcessPending();
    // Delivers one event now.
    static void Handle(const PointerEvent& event);

    static bool isPointerDown();
    static bool isDragging();
    // The object the current press hit; null when up or when it hit nothing.
    static SceneObject* pressedObject();

    // Forgets the current press (no events sent) and restores the default settings.
    static void Reset();
};

}  // namespace engine
