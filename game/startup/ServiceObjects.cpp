/*
 * Makes a named root object from a registered template, whether or not a scene is active yet.
 */
#include "game/startup/ServiceObjects.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace Tavrek::Helper {

engine::SceneObject* CreateFromTemplate(std::string_view name, std::string_view who) {
    const engine::SceneObject* source = engine::Resources::Load(name);
    if (!source) {
        engine::Log::Error(std::string(who) + ": no object template named \"" + std::string(name) +
                           "\"");
        return nullptr;
    }
    engine::Scene* active = engine::SceneManager::activeScene();
    // The persistent scene is active only for the Instantiate call; null is put back afterwards so
    // later code still sees that no scene is active.
    if (!active) engine::SceneManager::SetActiveScene(&engine::SceneManager::persistentScene());
    engine::SceneObject& copy = engine::Instantiate(*source);
    if (!active) engine::SceneManager::SetActiveScene(nullptr);
    // Awake has already run on the copy, so it cannot rely on this position, rotation or name.
    copy.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    copy.transform().SetLocalRotation(engine::Quaternion{});
    copy.SetName(std::string(name));
    return &copy;
}

}  // namespace Tavrek::Helper
