// SceneManager: additive, asynchronous loading and unloading of registered scenes.
//
// LoadAsync / UnloadAsync return an operation at once; the work happens in the scene phase
// (step 8) of the next frame, so an operation requested in frame N is done in frame N + 1 and
// a routine awaiting it resumes in frame N + 2. Operations complete in the order requested.
// A load runs the scene's builder, appends the scene to the scene order and activates its
// objects; an unload destroys every object of the first loaded scene of that name. An unknown
// scene name is a run-time failure: logged as an error, the operation completes as failed.
//
// The first scene loaded becomes the active scene (where Create and Instantiate put new roots
// by default) until SetActiveScene says otherwise or it is unloaded.
//
// A load gate (SetLoadGate) can hold a built scene back: after the builder has run, the gate
// is asked about the new scene and may hand back a test; the load then completes (the scene
// joins the scene order and its objects are activated) on the first scene phase in which the
// test is true, and the operations requested after it wait behind it. Without a gate, or with
// an empty test, a load completes in the frame its builder runs, as above. The window backend
// uses it so that a scene is activated once its pictures are decoded.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

using SceneBuilder = std::function<void(Scene&)>;

class SceneRegistry {
  public:
    static void Register(std::string name, SceneBuilder builder);
    static bool Contains(std::string_view name);
    static void Clear();
};

class AsyncOperation {
  public:
    AsyncOperation() = default;
    bool IsDone() const { return state_ && state_->done; }
    bool failed() const { return state_ && state_->failed; }
    const std::string& sceneName() const;

  private:
    friend class SceneManager;
    friend class Lifecycle;
    struct State {
        std::string scene;
        bool load = true;
        bool done = false;
        bool failed = false;
        long long requestFrame = 0;
        bool built = false;
        std::unique_ptr<Scene> pending;  // built, waiting for `ready`
        std::function<bool()> ready;
    };
    std::shared_ptr<State> state_;
};

struct SceneEvent {
    enum class Kind { Loaded, Unloaded, Failed };
    Kind kind;
    std::string scene;
};

class SceneManager {
  public:
    // Told of every completed load and unload (the trace listens here). One observer.
    static void SetObserver(std::function<void(const SceneEvent&)> observer);
    // Asked about every scene LoadAsync has built; what it returns says when the load may
    // complete (empty: at once). One gate; an empty function removes it.
    using LoadGate = std::function<std::function<bool()>(Scene&)>;
    static void SetLoadGate(LoadGate gate);

    static AsyncOperation LoadAsync(std::string name);
    static AsyncOperation UnloadAsync(std::string name);

    // Loaded scenes in load order (the persistent scene is not among them).
    static std::size_t sceneCount();
    static Scene* GetSceneAt(std::size_t index);
    static Scene* GetSceneByName(std::string_view name);
    // The first loaded scene whose name begins with the prefix.
    static Scene* FindSceneByPrefix(std::string_view prefix);
    static Scene& persistentScene();
    static Scene* activeScene();
    static void SetActiveScene(Scene* scene);

    // Runs the builder and activates the scene right away (the first scene at boot).
    static Scene* LoadNow(std::string_view name);
};

}  // namespace engine
