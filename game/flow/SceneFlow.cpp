/*
 * Carries out scene changes as one awaited sequence and finds the controller to start in a loaded
 * scene. Begin sets running_, Run unloads, loads and calls the arrive callback, and Arrive clears
 * running_. Run is static and does not touch the guard, so Arrive has to be called once the change
 * is over, or every later Begin is refused. The game scene's name is held from EnteredGame until
 * TakeGameScene consumes it.
 */
#include "game/flow/SceneFlow.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/games/GameController.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"

namespace Tavrek::Fyndle17 {

namespace {

// Looks the controller up when the callable runs, not when it is built. The type name is captured
// as a view, so its text must outlive the callable; the string literals passed below do.
template <class Controller>
std::function<void(engine::SceneObject&)> Call(void (Controller::*start)(), std::string_view type) {
    return [start, type](engine::SceneObject& object) {
        if (auto* controller = object.GetComponent<Controller>())
            (controller->*start)();
        else
            engine::Log::Warning("GameManager: \"" + object.name() + "\" carries no " +
                                 std::string(type));
    };
}

SceneFlow::Controllers DefaultControllers() {
    return {Call(&TitleController::TitleStart, "TitleController"),
            Call(&TitleController::TitleGameSelectStart, "TitleController"),
            Call(&GameController::GameStart, "GameController")};
}

}  // namespace

SceneFlow::Controllers& SceneFlow::controllers() {
    // Built on first use, so it does not depend on the initialisation order of other statics.
    static Controllers controllers = DefaultControllers();
    return controllers;
}

void SceneFlow::ResetControllers() {
    controllers() = DefaultControllers();
}

// The change is taken by value so that it lives in the coroutine frame; a reference could dangle
// once the routine suspends.
engine::Routine SceneFlow::Run(Change change) {
    if (change.throughLoading && change.loading) change.loading->Show();
    if (change.unload) co_await engine::SceneManager::UnloadAsync(*change.unload);
    co_await engine::SceneManager::LoadAsync(change.load);
    if (change.throughLoading) {
        if (change.ads && change.ads->isReadyInterstitial()) {
            // Set before the ad is requested, so the client already has its callback. The
            // co_return below keeps this routine from arriving as well, with a moved-from
            // function.
            change.ads->CallBackAction = std::move(change.arrive);
            change.ads->callInterstitialAd(kInterstitialDelaySeconds);
            // Starts with the request and outlasts the client's 2 s delay by one second, so the
            // loading canvas still covers the screen when the ad is due.
            co_await engine::WaitRealSeconds{kInterstitialWaitSeconds};
            if (change.loading) change.loading->Hide();
            co_return;
        }
        co_await engine::WaitRealSeconds{kTransitionWaitSeconds};
    }
    if (change.arrive) change.arrive();
}

bool SceneFlow::Begin(std::string_view what) {
    if (running_) {
        engine::Log::Info("GameManager: " + std::string(what) +
                          " ignored, a scene change is under way");
        return false;
    }
    running_ = true;
    return true;
}

void SceneFlow::Arrive(UguiCanvas* loading) {
    running_ = false;
    if (loading) loading->Hide();
}

std::optional<std::string> SceneFlow::TakeGameScene() {
    std::optional<std::string> game;
    // The remembered name counts only while that scene is still loaded; otherwise the prefix
    // search decides.
    if (!loadedGameScene_.empty() && engine::SceneManager::GetSceneByName(loadedGameScene_))
        game = loadedGameScene_;
    else
        game = FirstSceneByPrefix(kGameScenePrefix);
    // Cleared in every case, so a second call without a new EnteredGame relies on the prefix
    // search.
    loadedGameScene_.clear();
    if (!game) engine::Log::Warning("GameManager: back to the title with no game scene loaded");
    return game;
}

std::optional<std::string> SceneFlow::FirstSceneByPrefix(std::string_view prefix) {
    if (engine::Scene* scene = engine::SceneManager::FindSceneByPrefix(prefix))
        return scene->name();
    return std::nullopt;
}

void SceneFlow::StartController(std::string_view scene, std::string_view name,
                                const std::function<void(engine::SceneObject&)>& start) {
    if (engine::Scene* loaded = engine::SceneManager::GetSceneByName(scene)) {
        for (engine::SceneObject* root : loaded->GetRootObjects()) {
            if (root->name() != name) continue;
            // An empty start still ends the search, without a warning.
            if (start) start(*root);
            return;
        }
    }
    engine::Log::Warning("GameManager: scene \"" + std::string(scene) + "\" has no root object \"" +
                         std::string(name) + "\"");
}

}  // namespace Tavrek::Fyndle17
