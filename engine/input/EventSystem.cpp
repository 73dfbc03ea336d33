/*
 * Pointer events become handler calls through one press record kept for the whole process. A press
 * runs the hit test once and settles its click and drag targets; moves and the release work from
 * that record, and the release clears it before any handler hears of it. Handlers may destroy
 * objects, change the hierarchy or call back into the event system, so targets are held as Refs
 * and looked at again after each round of calls.
 */
#include "engine/input/EventSystem.h"

#include <exception>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/SortingGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerRaycaster.h"

namespace engine {
namespace {

struct Press {
    bool down = false;
    int button = 0;
    Vec2 pressPosition;
    Vec2 lastPosition;
    Ref<SceneObject> hit;
    Ref<SceneObject> clickTarget;  // the object of the click handlers found from the hit
    Ref<SceneObject> dragTarget;
    bool dragging = false;
};

struct State {
    float dragThreshold = EventSystem::kDefaultDragThreshold;
    Press press;
};

// Reset assigns into this one object instead of replacing it, so a reference to the press held
// across a handler call stays valid but may read as cleared afterwards.
State& S() {
    static State state;
    return state;
}

template <class I>
bool HasHandler(const SceneObject& o) {
    // A disabled component does not count, so the search for a handler goes on to the parent
    // instead of stopping at an object that would not respond.
    for (const auto& c : o.components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

bool HasDragHandler(const SceneObject& o) {
    return HasHandler<IBeginDrag>(o) || HasHandler<IDrag>(o) || HasHandler<IEndDrag>(o);
}

template <class Pred>
SceneObject* NearestUp(SceneObject* from, Pred&& has) {
    // The starting object is tested too, and a null start gives null, so a press on empty space
    // needs no special case in the callers.
    for (SceneObject* o = from; o; o = o->parent())
        if (has(*o)) return o;
    return nullptr;
}

template <class I>
SceneObject* HandlerObject(SceneObject* from) {
    return NearestUp(from, [](const SceneObject& o) { return HasHandler<I>(o); });
}

// Calls `call` on every enabled component of `target` that implements I. The list is taken
// first: a handler may add or destroy components.
template <class I, class Call>
void Send(SceneObject* target, const char* what, Call&& call) {
    if (!target) return;
    std::vector<Ref<Component>> handlers;
    // Disabled components are collected as well; whether one is enabled is decided just before its
    // call, so the effect of an earlier handler in the same round counts.
    for (const auto& c : target->components())
        if (dynamic_cast<I*>(c.get())) handlers.emplace_back(c.get());
    for (auto& ref : handlers) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // The try sits inside the loop so that one throwing handler does not keep the event from
        // the remaining ones.
        try {
            call(*dynamic_cast<I*>(c));
        } catch (const std::exception& e) {
            Log::Error(std::string(what) + " of " + c->typeName() + " threw: " + e.what());
        } catch (...) {
            Log::Error(std::string(what) + " of " + c->typeName() +
                       " threw a non-standard exception");
        }
    }
}

// The drawing order of a world object, as the render pass keys it.
DrawKey WorldKey(const SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->isActiveAndEnabled())
            return r->SortKey();
    bool found = false;
    DrawKey front;
    for (Renderer* r : o.GetComponentsInChildren<Renderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        DrawKey k = r->SortKey();
        // Keeps the key drawn last; on a tie the renderer listed later replaces the earlier one.
        if (!found || !DrawnBefore(k, front)) front = k;
        found = true;
    }
    if (found) return front;
    float z = o.transform().position().z;
    // The walk starts at the object itself, so the nearest enabled group decides. The object's own
    // z orders it within the group, while the group's z and id place the group as a unit.
    for (const SceneObject* p = &o; p; p = p->parent())
        for (SortingGroup* g : p->GetComponents<SortingGroup>())
            if (g->isActiveAndEnabled())
                return {.group = g->sortingOrder,
                        .depth = z,
                        .unitDepth = g->transform().position().z,
                        .unit = g->id().index};
    return {.depth = z, .unitDepth = z};
}

PointerHit RaycastWorld(Vec2 screen) {
    Camera* camera = Camera::main();
    if (!camera || !camera->pixelRect().Contains(screen)) return {};
    Vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    Collider2D* best = nullptr;
    DrawKey bestKey;
    // The tie rule below depends on the order of this list: between equal keys the later collider
    // replaces the earlier one.
    for (Collider2D* c : Physics2D::OverlapPoint({world.x, world.y})) {
        DrawKey key = WorldKey(c->sceneObject());
        // Not drawn before the best so far: on top of it, or equal and enabled later.
        if (!best || !DrawnBefore(key, bestKey)) {
            best = c;
            bestKey = key;
        }
    }
    if (!best) return {};
    return {.object = &best->sceneObject(), .collider = best};
}

// The pressed field names the object first hit, not the ancestor whose handler is being called.
PointerEventData DataFor(const Press& p, Vec2 position, Vec2 delta) {
    return {.position = position,
            .pressPosition = p.pressPosition,
            .delta = delta,
            .button = p.button,
            .pointerId = 0,
            .pressed = p.hit,
            .dragging = p.dragging};
}

void OnDown(const PointerEvent& e) {
    Press& p = S().press;
    if (p.down) return;
    PointerHit hit = EventSystem::Raycast(e.screenPosition);
    SceneObject* h = hit.object.get();
    // The record is complete before OnPointerDown goes out, so a handler asking isPointerDown or
    // pressedObject sees this press. A press that hits nothing is recorded too, with empty
    // targets, and still blocks further presses until its release.
    p = Press{.down = true,
              .button = e.button,
              .pressPosition = e.screenPosition,
              .lastPosition = e.screenPosition,
              .hit = h,
              .clickTarget = HandlerObject<IPointerClick>(h),
              .dragTarget = NearestUp(h, HasDragHandler)};
    PointerEventData data = DataFor(p, e.screenPosition, {});
    Send<IPointerDown>(HandlerObject<IPointerDown>(h), "OnPointerDown",
                       [&](IPointerDown& handler) { handler.OnPointerDown(data); });
}

void OnMove(const PointerEvent& e) {
    Press& p = S().press;
    if (!p.down) return;
    Vec2 delta = e.screenPosition - p.lastPosition;
    if (delta.x == 0 && delta.y == 0) return;
    // Updated even when no drag follows, so each delta covers one step only. With a threshold of
    // 10, a press at x = 0 moved to 6 and then 12 begins the drag on the second move with a delta
    // of 6, not 12. A move to exactly 10 does not begin it.
    p.lastPosition = e.screenPosition;
    SceneObject* target = p.dragTarget.get();
    if (!target) return;
    if (!p.dragging) {
        if ((e.screenPosition - p.pressPosition).Length() <= S().dragThreshold) return;
        // Set before the event data is built, so OnBeginDrag already reports dragging as true.
        p.dragging = true;
        PointerEventData begin = DataFor(p, e.screenPosition, delta);
        Send<IBeginDrag>(target, "OnBeginDrag", [&](IBeginDrag& h) { h.OnBeginDrag(begin); });
    }
    PointerEventData data = DataFor(p, e.screenPosition, delta);
    // The target is fetched again because OnBeginDrag may have destroyed it or reset the press;
    // Send ignores a null.
    Send<IDrag>(p.dragTarget.get(), "OnDrag", [&](IDrag& h) { h.OnDrag(data); });
}

void OnUp(const PointerEvent& e) {
    Press& p = S().press;
    if (!p.down || e.button != p.button) return;
    Press ended = p;
    p = Press{};  // a handler may start the next press's bookkeeping; this one is over
    Vec2 delta = e.screenPosition - ended.lastPosition;
    PointerEventData data = DataFor(ended, e.screenPosition, delta);

    // The receiver is searched from the object hit at the press, wherever the pointer is now, so a
    // release elsewhere still reaches it.
    Send<IPointerUp>(HandlerObject<IPointerUp>(ended.hit.get()), "OnPointerUp",
                     [&](IPointerUp& h) { h.OnPointerUp(data); });
    if (!ended.dragging && ended.clickTarget) {
        // This second hit test runs after OnPointerUp, so anything that handler hid or moved is
        // taken into account. Handler objects are compared, not the hits themselves: pressing one
        // child of a button and releasing over another still clicks the button.
        SceneObject* over = EventSystem::Raycast(e.screenPosition).object.get();
        if (HandlerObject<IPointerClick>(over) == ended.clickTarget.get())
            Send<IPointerClick>(ended.clickTarget.get(), "OnPointerClick",
                                [&](IPointerClick& h) { h.OnPointerClick(data); });
    }
    if (ended.dragging)
        Send<IEndDrag>(ended.dragTarget.get(), "OnEndDrag",
                       [&](IEndDrag& h) { h.OnEndDrag(data); });
}

}  // namespace

float EventSystem::dragThreshold() {
    return S().dragThreshold;
}

void EventSystem::SetDragThreshold(float pixels) {
    // With 0, the first move away from the press position begins a drag.
    ENGINE_ASSERT(pixels >= 0,
                  "EventSystem::SetDragThreshold needs a distance of 0 pixels or more");
    S().dragThreshold = pixels;
}

PointerHit EventSystem::Raycast(Vec2 screen) {
    if (PointerRaycaster::Hit ui = PointerRaycaster::RaycastAll(screen))
        return {.object = &ui.graphic->sceneObject(), .graphic = ui.graphic};
    return RaycastWorld(screen);
}

void EventSystem::Inject(const PointerEvent& event) {
    PointerQueue::Push(event);
}

void EventSystem::ProcessPending() {
    // Each event is handled completely before the next, so a later press is tested against the
    // scene as earlier handlers left it.
    for (const PointerEvent& e : PointerQueue::Drain()) Handle(e);
}

void EventSystem::Handle(const PointerEvent& event) {
    switch (event.type) {
        case PointerEvent::Type::Down:
            OnDown(event);
            break;
        case PointerEvent::Type::Move:
            OnMove(event);
            break;
        case PointerEvent::Type::Up:
            OnUp(event);
            break;
    }
}

bool EventSystem::isPointerDown() {
    return S().press.down;
}
bool EventSystem::isDragging() {
    return S().press.dragging;
}
SceneObject* EventSystem::pressedObject() {
    // Null does not prove that the pointer is up, since the object may have died during the press;
    // isPointerDown answers that.
    return S().press.down ? S().press.hit.get() : nullptr;
}

void EventSystem::Reset() {
    // Clearing the record also means that the release of a press still held is ignored when it
    // arrives.
    S() = State{};
}

}  // namespace engine
