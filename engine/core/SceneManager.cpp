/*
 * Keeps scene builders by name and takes scenes through building, activation and unloading.
 * LoadAsync and UnloadAsync only queue an operation; ProgressSceneOperations later works through
 * the queue in request order, using BuildScene, the gate if one is set, and ActivateScene, or else
 * UnloadScene. LoadNow builds and activates within the call, past both queue and gate. The scene
 * list, active scene and queue live in the state returned by Core, while builders, observer and
 * gate are statics here.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <map>

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
std::map<std::string, SceneBuilder, std::less<>>& Builders() {
    static std::map<std::string, SceneBuilder, std::less<>> builders;
    return builders;
}
std::function<void(const SceneEvent&)>& Observer() {
    static std::function<void(const SceneEvent&)> observer;
    return observer;
}

SceneManager::LoadGate& Gate() {
    static SceneManager::LoadGate gate;
    return gate;
}

void Notify(SceneEvent::Kind kind, const std::string& scene) {
    if (Observer()) Observer()({kind, scene});
}
}  // namespace

void SceneManager::SetObserver(std::function<void(const SceneEvent&)> observer) {
    Observer() = std::move(observer);
}

void SceneManager::SetLoadGate(LoadGate gate) {
    Gate() = std::move(gate);
}

void SceneRegistry::Register(std::string name, SceneBuilder builder) {
    Builders()[std::move(name)] = std::move(builder);
}
bool SceneRegistry::Contains(std::string_view name) {
    return Builders().find(name) != Builders().end();
}
void SceneRegistry::Clear() {
    Builders().clear();
}

const std::string& AsyncOperation::sceneName() const {
    static const std::string none;
    return state_ ? state_->scene : none;
}

AsyncOperation SceneManager::LoadAsync(std::string name) {
    AsyncOperation op;
    op.state_ = std::make_shared<AsyncOperation::State>();
    op.state_->scene = std::move(name);
    op.state_->load = true;
    op.state_->requestFrame = Core().time.frameCount;
    Core().operations.push_back(op);
    return op;
}

AsyncOperation SceneManager::UnloadAsync(std::string name) {
    AsyncOperation op = LoadAsync(std::move(name));
    // The queued copy shares this state, so changing the flag after queueing still turns the
    // queued load into an unload.
    op.state_->load = false;
    return op;
}

std::size_t SceneManager::sceneCount() {
    return Core().scenes.size();
}

Scene* SceneManager::GetSceneAt(std::size_t index) {
    auto& scenes = Core().scenes;
    return index < scenes.size() ? scenes[index].get() : nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    // Nothing stops a name from being loaded twice; the scene loaded first is then the one found,
    // and the one UnloadAsync removes.
    for (auto& s : Core().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::FindSceneByPrefix(std::string_view prefix) {
    for (auto& s : Core().scenes)
        if (s->name().starts_with(prefix)) return s.get();
    return nullptr;
}

Scene& SceneManager::persistentScene() {
    return *Core().persistent;
}
Scene* SceneManager::activeScene() {
    return Core().activeScene;
}

void SceneManager::SetActiveScene(Scene* scene) {
    ENGINE_ASSERT(!scene || scene->isLoaded(), "SetActiveScene: the scene is not loaded");
    // Null is accepted and leaves no active scene; the next scene to be activated then takes the
    // place.
    Core().activeScene = scene;
}

Scene* SceneManager::LoadNow(std::string_view name) {
    return Lifecycle::CompleteLoad(std::string(name));
}

// Lifecycle's part of scene handling lives here, next to the scene list it edits.

Scene* Lifecycle::SceneForNewRoots() {
    CoreState& core = Core();
    // The scene being built comes first, so roots made inside a builder land in that scene and not
    // in the active one. The result is null when there is neither.
    return core.buildingScene ? core.buildingScene : core.activeScene;
}

Scene* Lifecycle::CompleteLoad(const std::string& name) {
    return ActivateScene(BuildScene(name));
}

std::unique_ptr<Scene> Lifecycle::BuildScene(const std::string& name) {
    auto& builders = Builders();
    auto found = builders.find(name);
    if (found == builders.end()) {
        Log::Error("Scene '" + name +
                   "' cannot be loaded: no builder is registered under that name");
        Notify(SceneEvent::Kind::Failed, name);
        return nullptr;
    }
    CoreState& core = Core();
    auto scene = std::make_unique<Scene>(name);
    Scene* s = scene.get();
    // Builds can nest: if the builder of A calls LoadNow for B, outer holds A during B's build and
    // is put back afterwards, so A's later roots still go to A.
    Scene* outer = core.buildingScene;
    core.buildingScene = s;
    // Copy: a builder may register scenes itself.
    SceneBuilder builder = found->second;
    try {
        builder(*s);
    } catch (const std::exception& e) {
        // The scene is still returned with whatever the builder had made before it threw, and is
        // activated like any other.
        Log::Error("Scene '" + name + "' builder threw: " + e.what());
    }
    core.buildingScene = outer;
    return scene;
}

Scene* Lifecycle::ActivateScene(std::unique_ptr<Scene> scene) {
    // Passes on a failed build, which BuildScene has already logged and reported.
    if (!scene) return nullptr;
    CoreState& core = Core();
    Scene* s = scene.get();
    core.scenes.push_back(std::move(scene));
    s->loaded_ = true;
    if (!core.activeScene) core.activeScene = s;
    Notify(SceneEvent::Kind::Loaded, s->name());
    // Refresh can lead to new roots in this scene, which may reallocate the list. Indexing with a
    // fresh size each time survives that and reaches the added roots too.
    for (std::size_t i = 0; i < s->roots_.size(); ++i) Refresh(*s->roots_[i]);
    return s;
}

// Roots go last to first while the scene is still listed and marked loaded. The loop ends only
// because DestroyNow takes the root out of the list.
void Lifecycle::UnloadScene(Scene& scene) {
    while (!scene.roots_.empty()) DestroyNow(*scene.roots_.back());
    CoreState& core = Core();
    scene.loaded_ = false;
    if (core.activeScene == &scene) core.activeScene = nullptr;
    auto at = std::find_if(core.scenes.begin(), core.scenes.end(),
                           [&](const auto& p) { return p.get() == &scene; });
    // Keeps the scene alive past the erase, so its name is still valid for the observer; it is
    // destroyed on return.
    std::unique_ptr<Scene> owned;
    if (at != core.scenes.end()) {
        owned = std::move(*at);
        core.scenes.erase(at);
    }
    if (!core.activeScene && !core.scenes.empty()) core.activeScene = core.scenes.front().get();
    if (owned) Notify(SceneEvent::Kind::Unloaded, owned->name());
}

void Lifecycle::ProgressSceneOperations() {
    CoreState& core = Core();
    // Index loop: a load may request further operations, which wait for the next frame.
    for (std::size_t i = 0; i < core.operations.size(); ++i) {
        // A copy, because a builder that requests another load may reallocate the queue while this
        // operation is in use.
        AsyncOperation op = core.operations[i];
        auto& state = *op.state_;
        // A request made in frame 10 is first handled when frameCount is 11.
        if (state.done || state.requestFrame >= core.time.frameCount) continue;
        if (state.load) {
            if (!state.built) {
                // Set before building, so an operation held by the gate keeps its pending scene in
                // later frames and does not run the builder again.
                state.built = true;
                state.pending = BuildScene(state.scene);
                if (state.pending && Gate()) state.ready = Gate()(*state.pending);
            }
            // Held back by the gate: so is everything requested after it.
            if (state.pending && state.ready && !state.ready()) break;
            // A failed build leaves pending null, passes the gate check and ends here as failed.
            state.failed = ActivateScene(std::move(state.pending)) == nullptr;
        } else if (Scene* scene = SceneManager::GetSceneByName(state.scene)) {
            UnloadScene(*scene);
        } else {
            Log::Warning("Scene '" + state.scene + "' cannot be unloaded: it is not loaded");
            state.failed = true;
        }
        state.done = true;
    }
    // Also runs after a gate stops the loop. Handles held by callers share the state, so they
    // still see the result once the entry is gone.
    std::erase_if(core.operations, [](const AsyncOperation& op) { return op.state_->done; });
}

// The object must be a root of its current scene. It is taken out first, while scene_ still names
// the old owner, and joins the end of the new scene's roots before Refresh runs.
void Lifecycle::MoveRoot(SceneObject& root, Scene& to) {
    std::unique_ptr<SceneObject> owned = root.scene_->TakeRoot(root);
    root.SetSceneRecursive(&to);
    to.AddRoot(std::move(owned));
    Refresh(root);
}

}  // namespace engine
