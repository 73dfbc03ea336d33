// Scene: a named set of root objects, built by a registered builder.
//
// A scene under construction is not loaded yet: its objects get no lifecycle calls until the
// load completes, when every root is activated in order (Awake and OnEnable, depth first).
// Unloading destroys every object of the scene. The persistent scene (KeepAcrossLoads) is
// always loaded and never unloaded. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Scene {
  public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    bool isPersistent() const { return persistent_; }

    // A new root object of this scene.
    SceneObject& CreateObject(std::string name);
    std::vector<SceneObject*> GetRootObjects() const;
    std::size_t rootCount() const { return roots_.size(); }
    // Root by name, or "Root/Child/..." path; inactive objects included.
    SceneObject* Find(std::string_view path) const;

  private:
    friend class SceneObject;
    friend class SceneManager;
    friend class Lifecycle;
    friend class Instantiator;
    friend class CoreSession;

    void AddRoot(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> TakeRoot(SceneObject& object);

    std::string name_;
    bool loaded_ = false;
    bool persistent_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine
