/*
 * Ties the input wiring to the Engine's lifetime: the input hook's capture is the lasting owner of
 * the Installed record, and the static weak pointer only observes it, so once the Engine and its
 * hooks are gone the pointer expires and a new install passes the assertion.
 */
#include "engine/input/InputInstall.h"

#include <memory>

#include "engine/core/Assert.h"
#include "engine/input/BackKey.h"
#include "engine/input/EventSystem.h"
#include "engine/input/PointerEvents.h"
#include "engine/loop/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/UiDraw.h"

namespace engine {
namespace {
// What one installation keeps alive; it goes with the Engine's hooks.
struct Installed {
    OverlayRegistration overlay;
};
std::weak_ptr<Installed>& Current() {
    static std::weak_ptr<Installed> current;
    return current;
}
}  // namespace

void InstallInput(Engine& engine) {
    ENGINE_ASSERT(Current().expired(), "InstallInput called twice for the same Engine");
    EventSystem::Reset();
    Physics2D::ResetContacts();
    PointerQueue::Clear();
    BackKey::Clear();
    auto installed = std::make_shared<Installed>();
    installed->overlay = InstallUiOverlay();
    Current() = installed;
    // The body never uses the capture, but without it the record would be destroyed when this
    // function returns.
    engine.AddPhaseHook(FramePhase::Input, [installed] {
        EventSystem::ProcessPending();
        BackKey::BeginFrame();
        Physics2D::StepTriggerContacts();
    });
}

}  // namespace engine
