/*
 * Turns a press of the back key into a tap on the marked button that is reachable on the screen.
 * GoBack tests each active marked button by casting a ray at its centre, then sends a pointer
 * press and release to that point.
 */
#include "game/core/BackKey.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/BackKey.h"
#include "engine/input/EventSystem.h"
#include "engine/input/PointerEvents.h"
#include "engine/ui/UiRect.h"

namespace Tavrek::Fyndle17 {
namespace {

// The object itself counts as within; a null object gives false.
bool IsWithin(const engine::SceneObject* object, const engine::SceneObject& ancestor) {
    for (; object; object = object->parent())
        if (object == &ancestor) return true;
    return false;
}

}  // namespace

bool BackKeyHandler::GoBack() {
    if (engine::EventSystem::isPointerDown()) return false;
    engine::SceneObject* target = nullptr;
    engine::Vec2 centre{};
    engine::SceneObject::ForEachActiveObject([&](engine::SceneObject& o) {
        auto* mark = o.GetComponent<BackKeyTarget>();
        auto* rect = o.GetComponent<engine::UiRect>();
        if (!mark || !mark->enabled() || !rect) return false;
        const engine::Rect r = rect->screenRect();
        const engine::Vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        const engine::PointerHit hit = engine::EventSystem::Raycast(c);
        // The hit may be a child of the button, such as its label, so the parents are searched
        // too.
        if (!hit || !IsWithin(hit.object.get(), o)) return false;
        target = &o;
        centre = c;
        return true;
    });
    if (!target) return false;
    engine::Log::Info("back key: " + target->name());
    // Down and up at the same point and with the same pointer id make one complete tap.
    engine::EventSystem::Handle({engine::PointerEvent::Type::Down, centre, 0});
    engine::EventSystem::Handle({engine::PointerEvent::Type::Up, centre, 0});
    return true;
}

void BackKeyHandler::Update() {
    // Presses queued in one frame are one press: a second would hit the same button before its
    // screen has begun to go.
    if (engine::BackKey::Take() > 0) GoBack();
}

}  // namespace Tavrek::Fyndle17
