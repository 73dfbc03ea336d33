/*
 * Maps each template name to its builder and to the object built from it on the first Load. Later
 * loads return the same object until Register, Unload or Clear destroys it, so a pointer from Load
 * must not be kept across those calls.
 */
#include "engine/core/Resources.h"

#include <map>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Template {
    TemplateBuilder builder;
    std::unique_ptr<SceneObject> built;
};
std::map<std::string, Template, std::less<>>& Templates() {
    static std::map<std::string, Template, std::less<>> templates;
    return templates;
}
}  // namespace

void Resources::Register(std::string name, TemplateBuilder builder) {
    Template& t = Templates()[std::move(name)];
    t.builder = std::move(builder);
    t.built.reset();
}

const SceneObject* Resources::Load(std::string_view name) {
    auto found = Templates().find(name);
    if (found == Templates().end()) {
        Log::Warning("Resources: no template named '" + std::string(name) + "'");
        return nullptr;
    }
    Template& t = found->second;
    if (!t.built) {
        // The builder may register or load other templates: map nodes do not move, so t stays
        // valid.
        t.built = t.builder();
        ENGINE_ASSERT(
            t.built && !t.built->scene(),
            "Resources: the builder of '" + std::string(name) + "' must return a detached object");
    }
    return t.built.get();
}

void Resources::Unload() {
    for (auto& [name, t] : Templates()) t.built.reset();
}

void Resources::Clear() {
    Templates().clear();
}

}  // namespace engine
