// SingletonComponent<T>: a component of which one instance lives in the loaded scenes, reached
// from anywhere as T::Instance().
//
// - Instance() keeps a weak handle to the instance; when it is empty or its target died, it
//   searches the loaded scenes (scene order, then the persistent scene; depth first) for the
//   first T on an object that is active itself and under active parents, and remembers what it
//   found. Unlike SceneObject::FindFirstObjectOfType this also sees the objects of a scene whose
//   activation is under way, so the creation code of an object activated earlier in the same
//   scene finds an instance whose own Awake has not run yet. Finding none logs an error and returns
//   null: callers that need the instance rely on the scene set-up to provide it.
// - Awake reads Instance() (which finds this very component when it is the first). A second
//   instance destroys itself and its scene object (at the end of the frame) and logs a warning
//   naming the survivor's object; the first keeps its object across scene loads when
//   dontDestroyOnLoad is set. A derived class that overrides Awake calls this one first.
//
// The long-lived services use the second kind, SingletonLookup::Awoken: Instance() answers only
// the instance whose Awake has run (null before that and after it died; no search, nothing
// logged, so a reader may test for a service that was never made); a later instance destroys
// itself and its object without a word; the first always keeps its object across scene loads.
//
// Main thread only.
#pragma once

#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

namespace Tavrek::Fyndle17 {

namespace detail {
// "Tavrek.Fyndle17.GameManager" for Tavrek::Fyndle17::GameManager.
std::string DottedTypeName(const char* mangled);

template <class T>
T* FindUnder(const engine::SceneObject& object) {
    if (!object.activeSelf()) return nullptr;
    if (T* found = object.GetComponent<T>()) return found;
    for (const auto& child : object.children())
        if (T* found = FindUnder<T>(*child)) return found;
    return nullptr;
}

template <class T>
T* FindFirstInLoadedScenes() {
    auto inScene = [](const engine::Scene& scene) -> T* {
        if (!scene.isLoaded()) return nullptr;
        for (engine::SceneObject* root : scene.GetRootObjects())
            if (T* found = FindUnder<T>(*root)) return found;
        return nullptr;
    };
    for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
        if (T* found = inScene(*engine::SceneManager::GetSceneAt(i))) return found;
    return inScene(engine::SceneManager::persistentScene());
}
}  // namespace detail

enum class SingletonLookup {
    Search,  // the loaded scenes are searched while the slot is empty; none found is an error
    Awoken,  // only an instance that has awoken counts; it always survives scene loads
};

template <class T, SingletonLookup Lookup = SingletonLookup::Search>
class SingletonComponent : public engine::Component {
  public:
    static T* Instance() {
        if constexpr (Lookup == SingletonLookup::Search) {
            if (!instance_) {
                instance_ = engine::Ref<T>(detail::FindFirstInLoadedScenes<T>());
                if (!instance_)
                    engine::Log::Error(FullTypeName() +
                                       " をアタッチしているシーンオブジェクトが見つかりません。");
            }
        }
        return instance_.get();
    }

    // Editor value: keep the instance's object across scene loads (the Awoken kind always does).
    bool dontDestroyOnLoad = false;

  protected:
    SingletonComponent() = default;
    SingletonComponent(const SingletonComponent& other)
        : engine::Component(other), dontDestroyOnLoad(other.dontDestroyOnLoad) {}

    void Awake() override {
        if constexpr (Lookup == SingletonLookup::Awoken) {
            if (!instance_) instance_ = engine::Ref<T>(static_cast<T*>(this));
        }
        T* found = Instance();
        if (static_cast<engine::Component*>(found) != static_cast<engine::Component*>(this)) {
            engine::SceneObject& own = sceneObject();
            engine::Destroy(static_cast<engine::Component*>(this));
            engine::Destroy(own);
            if (Lookup == SingletonLookup::Awoken) return;
            const std::string survivor = found ? found->sceneObject().name() : std::string();
            engine::Log::Warning(
                FullTypeName() +
                " は既に他のシーンオブジェクトにアタッチされているため破棄しました。 "
                "アタッチされているシーンオブジェクトは " +
                survivor + " です.");
            return;
        }
        if (Lookup == SingletonLookup::Awoken || dontDestroyOnLoad)
            engine::KeepAcrossLoads(sceneObject());
    }

    static std::string FullTypeName() { return detail::DottedTypeName(typeid(T).name()); }

  private:
    static inline engine::Ref<T> instance_;
};

}  // namespace Tavrek::Fyndle17
