// SceneObject: a named node of a scene, with a transform, children and components.
//
// Ownership: a scene owns its root objects; an object owns its children (sibling order) and
// components (order of addition). Nothing else owns them; keep Ref<SceneObject> across frames.
//
// Objects outside every loaded scene (templates of the resource store, CreateDetached objects
// used as plain data) are never active in the hierarchy and get no lifecycle calls.
//
// Destruction is deferred to the end of the frame (Destroy); until then the object is alive.
// Misuse (adding a child to a dying object, parenting into one's own subtree, destroying an
// object that no scene owns) asserts.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class SceneObject final : public Object {
  public:
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // A new root object of the active scene, or a child of `parent`. Asserts when there is no
    // active scene and no parent.
    static SceneObject& Create(std::string name, SceneObject* parent = nullptr);
    // An object outside every scene, owned by the caller (templates, data, tests).
    static std::unique_ptr<SceneObject> CreateDetached(std::string name);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return activeSelf_; }
    // Active itself, every ancestor active, and in a loaded scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    SceneObject& root();
    // The scene that holds the tree; null outside every scene.
    Scene* scene() const { return scene_; }
    bool isDying() const { return dying_; }

    std::size_t childCount() const { return children_.size(); }
    SceneObject* GetChild(std::size_t index) const;
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    std::size_t siblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    // Child by path "A/B/C" below this object, inactive ones included.
    SceneObject* Find(std::string_view path) const;

    // Moves the object under `parent` (null: a root of the same scene). With
    // worldPositionStays the world placement is kept, else the local one.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto component = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // First match on this object or below, depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first active object with this name (or "A/B" path from a root) in the loaded scenes,
    // persistent scene included, in scene order; null when none.
    static SceneObject* FindActive(std::string_view nameOrPath);
    // The first component of type T on an active object in the loaded scenes.
    template <class T>
    static T* FindFirstObjectOfType() {
        T* found = nullptr;
        ForEachActiveObject([&](SceneObject& o) {
            found = o.GetComponent<T>();
            return found != nullptr;
        });
        return found;
    }
    // Visits active objects of the loaded scenes in scene order, depth first, until the visitor
    // returns true.
    static void ForEachActiveObject(const std::function<bool(SceneObject&)>& visit);

  private:
    friend class Scene;
    friend class Lifecycle;
    friend class Instantiator;

    explicit SceneObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    // Links a component without lifecycle calls (copies made by Instantiate).
    void AdoptComponent(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && scene_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
    }
    void SetSceneRecursive(Scene* scene);
    // "A/B/C" below one level of siblings (a scene's roots or an object's children).
    static SceneObject* FindPath(const std::vector<std::unique_ptr<SceneObject>>& level,
                                 std::string_view path);

    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool dying_ = false;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    Transform transform_{*this};
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Deferred destruction: takes effect at the end of the frame (children and components in
// reverse order of creation, OnDisable then OnDestroy). Null and repeated calls are ignored.
void Destroy(SceneObject* object);
void Destroy(Component* component);
inline void Destroy(SceneObject& object) {
    Destroy(&object);
}
inline void Destroy(Component& component) {
    Destroy(&component);
}

// Moves the object's root into the persistent scene, which is never unloaded.
void KeepAcrossLoads(SceneObject& object);

// Deep copy of `source` as a child of `parent` (or a root of the active scene). Component
// fields are copied (Cloneable), references into the copied tree are remapped, runtime
// listeners are not copied. The copy is named "<name> (Clone)" and keeps the source's local
// placement (or its world placement with worldPositionStays). Awake/OnEnable run inside for an
// active copy.
SceneObject& Instantiate(const SceneObject& source, SceneObject* parent = nullptr,
                         bool worldPositionStays = false);

// Instantiate, returning the copy's component of the same type as `component`.
template <class T>
T& Instantiate(const T& component, SceneObject* parent = nullptr) {
    const SceneObject& source = component.sceneObject();
    std::size_t index = 0;
    for (; index < source.components().size(); ++index)
        if (source.components()[index].get() == &component) break;
    SceneObject& copy = Instantiate(source, parent);
    return *static_cast<T*>(copy.components()[index].get());
}

}  // namespace engine
