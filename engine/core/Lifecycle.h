// Internal to engine/core: the shared state of the current CoreSession and the lifecycle
// transitions (activation, deactivation, destruction). Not for game code.
#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

namespace engine {

struct RoutineEntry {
    uint64_t id = 0;
    Ref<Component> owner;
    Routine::Handle handle;
    bool running = false;
    bool killed = false;  // stop requested while running: destroyed once it suspends
    bool finished = false;
};

struct TimeState {
    double time = 0;
    double deltaTime = 0;
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    double maximumDeltaTime = 1.0 / 3.0;
    double lastClock = 0;
    double startClock = 0;
    long long frameCount = 0;
    // The session's clock, read by realtimeSinceStartup.
    const Clock* clock = nullptr;
};

struct CoreState {
    TimeState time;
    uint64_t nextSerial = 1;

    // Awoken, not yet destroyed components, in creation order.
    std::vector<Component*> components;
    std::vector<Component*> updateScratch;
    std::vector<Ref<Component>> pendingStart;
    std::vector<Ref<Component>> startScratch;

    // Objects and components in the order Destroy was called.
    std::deque<Ref<Object>> destroyQueue;

    std::vector<std::unique_ptr<RoutineEntry>> routines;
    uint64_t nextRoutineId = 1;
    RoutineEntry* runningRoutine = nullptr;

    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> persistent;
    Scene* activeScene = nullptr;
    Scene* buildingScene = nullptr;  // a scene whose builder is running takes new roots
    std::vector<AsyncOperation> operations;
    bool firstSceneLoaded = false;
};

CoreState& Core();
bool HasCore();
void SetCore(CoreState* state);

class Lifecycle {
  public:
    // Recomputes activeInHierarchy below `object` and delivers Awake/OnEnable/OnDisable.
    static void Refresh(SceneObject& object);
    // Delivers what the component's state calls for after a change of its enabled flag.
    static void RefreshComponent(Component& component);
    // Destroys an object tree now: hooks, routines, unlinking, deletion.
    static void DestroyNow(SceneObject& object);
    static void DestroyComponentNow(Component& component);
    // Where Create and Instantiate put a new root: the scene being built, else the active one.
    static Scene* SceneForNewRoots();
    // Phase 8: completes the scene operations requested in earlier frames.
    static void ProgressSceneOperations();
    static Scene* CompleteLoad(const std::string& name);
    // The two halves of CompleteLoad: run the builder (null and a failure event for an
    // unknown name), then add the scene to the scene order and activate it.
    static std::unique_ptr<Scene> BuildScene(const std::string& name);
    static Scene* ActivateScene(std::unique_ptr<Scene> scene);
    static void UnloadScene(Scene& scene);
    // Phase 9: applies every deferred destruction, also those requested by OnDestroy hooks.
    static void ApplyDeferredDestruction();
    static void Register(Component& component);
    static void Unregister(Component& component);

    template <class F>
    static void CallHook(Component& c, const char* hook, F&& f);

    // Routines.
    static RoutineHandle Start(Component& owner, Routine routine);
    static void StopRoutines(const Component& owner);
    static void Stop(RoutineHandle handle);
    static void ResumeRoutines();
    static void Resume(RoutineEntry& entry);
    static bool IsRoutineLive(uint64_t id);
    static void DestroyAllRoutines();

    static uint64_t SerialOf(const Ref<Component>& c) { return c ? c->serial_ : 0; }
    // Phase 4: Start once, if the component is still enabled and active.
    static void RunStart(Component& c);
    // Phase 5.
    static void RunUpdate(Component& c);
    static void RunPause(Component& c, bool paused);
    static void RunQuit(Component& c);
    static void CallAwakeEnable(Component& c);
    static void CallDisable(Component& c);

    // Destroy() bookkeeping: marks the target as pending; false when it already was.
    static void MarkPending(SceneObject& object) { object.dying_ = true; }
    static bool MarkPending(Component& component) {
        if (component.destroyPending_) return false;
        component.destroyPending_ = true;
        return true;
    }
    static void MoveRoot(SceneObject& root, Scene& to);

  private:
    static void MarkDying(SceneObject& object);
};

}  // namespace engine
