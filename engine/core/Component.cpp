/*
 * Forwards a component's requests to its owning object and to Lifecycle, keeping only the enabled
 * checks and the type name lookup here.
 */
#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/Lifecycle.h"
#include "engine/core/SceneObject.h"

namespace engine {

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() {
    Lifecycle::Unregister(*this);
}

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without an owner, or once destruction is being applied, the flag still changes but Lifecycle
    // is not told.
    if (owner_ && !dying_) Lifecycle::RefreshComponent(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Lifecycle::Start(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
    Lifecycle::Stop(handle);
}
void Component::StopAllRoutines() {
    Lifecycle::StopRoutines(*this);
}

std::string Component::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below; on failure the mangled
    // name is returned instead.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return out;
}

}  // namespace engine
