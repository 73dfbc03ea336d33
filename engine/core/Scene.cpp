/*
 * Owns a scene's root objects and hands that ownership in and out through AddRoot and TakeRoot.
 * CreateObject sets the scene pointer and stores the object before Refresh sees it.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Lifecycle.h"

namespace engine {

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name) {
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name)));
    SceneObject& ref = *object;
    object->scene_ = this;
    AddRoot(std::move(object));
    Lifecycle::Refresh(ref);
    return ref;
}

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

SceneObject* Scene::Find(std::string_view path) const {
    return SceneObject::FindPath(roots_, path);
}

void Scene::AddRoot(std::unique_ptr<SceneObject> object) {
    roots_.push_back(std::move(object));
}

std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject& object) {
    auto at = std::find_if(roots_.begin(), roots_.end(),
                           [&](const auto& p) { return p.get() == &object; });
    // Null means the object is not a root here; the list is then unchanged. Otherwise the caller
    // becomes the owner, and the remaining roots keep their order.
    if (at == roots_.end()) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(*at);
    roots_.erase(at);
    return out;
}

}  // namespace engine
