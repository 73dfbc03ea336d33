// SceneFlow: how the game manager changes scenes, and whom it starts when a change has ended.
//
// One routine, Run, does every change: unload one scene, load another, then arrive. A change
// through the loading screen shows the loading canvas first and, once the new scene is loaded,
// either hands the arrival to the ads client (an interstitial is due: the client shows it after
// 2 s and calls back when it has ended; the loading canvas goes at 3 s) or waits 1 s and
// arrives. A straight change (a restart) arrives as soon as the scene is loaded. All waits are
// real time; every load and unload is awaited.
//
// One change at a time: Begin takes the guard (a second change while one is under way is
// ignored, logged) and Arrive gives it back, with the loading canvas hidden. The flow also
// remembers the game scene it loaded, so the way back unloads that one.
//
// The scene controllers are reached by root object name ("TitleController", "GameController")
// through controllers(), whose defaults call the title and game controller types; a test can
// put recorders in their place.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class SceneObject;
}

namespace Tavrek::Helper::Ads {
class GoogleMobileAdsClient;
}

namespace Tavrek::Fyndle17 {

class UguiCanvas;

class SceneFlow {
  public:
    // What a change starts on the controller objects of the title and game scenes.
    struct Controllers {
        std::function<void(engine::SceneObject& titleController)> titleStart;
        std::function<void(engine::SceneObject& titleController)> titleGameSelectStart;
        std::function<void(engine::SceneObject& gameController)> gameStart;
    };
    // Process-wide; the defaults call TitleController / GameController on the object.
    static Controllers& controllers();
    static void ResetControllers();

    static constexpr std::string_view kTitleSceneName = "Title";
    static constexpr std::string_view kGameScenePrefix = "Game";
    static constexpr double kTransitionWaitSeconds = 1.0;
    static constexpr double kInterstitialWaitSeconds = 3.0;
    static constexpr float kInterstitialDelaySeconds = 2.0f;

    struct Change {
        std::optional<std::string> unload;  // nothing is unloaded when absent
        std::string load;
        // The loading canvas and the interstitial; both may be absent. A straight change uses
        // neither and does not wait.
        bool throughLoading = true;
        engine::Ref<UguiCanvas> loading;
        engine::Ref<Tavrek::Helper::Ads::GoogleMobileAdsClient> ads;
        // Runs once the change has ended; with an interstitial the ads client runs it, maybe
        // after the flow's owner is gone, so it tests its own target.
        std::function<void()> arrive;
    };
    static engine::Routine Run(Change change);

    // Takes the guard; false (logged) while a change is under way.
    bool Begin(std::string_view what);
    // Gives the guard back and hides the loading canvas (when given).
    void Arrive(UguiCanvas* loading);
    bool running() const { return running_; }

    // The game scene that the way back unloads: the one the flow loaded, else the first loaded
    // "Game..." scene (a stage loaded at launch); absent (logged) when none is loaded.
    void EnteredGame(std::string scene) { loadedGameScene_ = std::move(scene); }
    std::optional<std::string> TakeGameScene();

    // The first loaded scene (scene order) whose name begins with the prefix.
    static std::optional<std::string> FirstSceneByPrefix(std::string_view prefix);

    // Runs `start` on the first root object named `name` of the loaded scene `scene`; logged
    // and skipped when there is none.
    static void StartController(std::string_view scene, std::string_view name,
                                const std::function<void(engine::SceneObject&)>& start);

  private:
    bool running_ = false;
    std::string loadedGameScene_;
};

}  // namespace Tavrek::Fyndle17
