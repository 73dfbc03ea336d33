// GameManager: the app's one long-lived controller, the coordinator of the first scene.
//
// Lives in the first scene (never unloaded) beside the cameras, the sound manager, the loading
// canvas and the canvas over a running game; the rest of the game reaches it as
// GameManager::Instance() (SingletonComponent). It holds the state the other parts read and
// hands the work to them:
//
// - Awake: engine settings (tweens: only single tweens start by themselves; 60 fps; log on
//   exactly in testMode; no screen sleep; single touch), screen size and safe area, full-screen
//   game area, world camera widened for screens narrower than baseWidth:baseHeight
//   (game/fit/ScreenFit.h).
// - Start: the remote-configuration fetch; when it ends (main thread): banner request and
//   screen fit through the ads client when there is one, then the title scene (or a game scene
//   already loaded at launch is started directly).
// - FitSize (at the fetch end, with an ads client whose metrics changed): the game area of
//   game/fit/ScreenFit.h goes to fitRectAnchorMin/Max and viewportHeightRatio, and
//   FitSizeCallBack tells the fit nodes (game/fit/UguiFitRectTransform.h). Without an ads
//   client the game area stays the whole screen. When a banner that loads later is taller than
//   the band kept for it (the ads manager then raises the client's change flag and tells the
//   client's onBannerHeightChanged), the fit runs again at once, so the banner never covers
//   the game area.
// - Scene flow (game/flow/SceneFlow.h): GoToGame and BackToTitle go through the loading screen
//   and the interstitial check, ResetGame reloads the current game straight; one change at a
//   time (a further GoToGame, BackToTitle or ResetGame while one runs is ignored, logged).
//   BackToTitle unloads the game scene the flow itself loaded (the first "Game..." scene only
//   when the flow loaded none, as with a stage loaded at launch). While the fetch keeps the
//   first screen waiting longer than a second, the loading canvas shows.
// - Sound: playBGM/playSE/playSEDelay honour the player's switches, stopBGM/muteBGM/unmuteBGM
//   always forward to the sound manager. The switches ("prefKeyMusicOn"/"prefKeySEOn") are
//   kept as game/sound/Sounds.h describes; the game plays through PlaySE / PlayBGM there.
//
// Nothing here reports failure to the player: absent objects are skipped (with a warning in
// the log where the flow cannot go on). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/platform/Application.h"
#include "game/core/SingletonComponent.h"
#include "game/flow/FirstScreen.h"
#include "game/flow/SceneFlow.h"
#include "game/sound/SoundManager.h"
#include "game/sound/Sounds.h"

namespace engine {
class Camera;
class Canvas;
}  // namespace engine

namespace Tavrek::Helper::Ads {
class GoogleMobileAdsClient;
}

namespace Tavrek::Fyndle17 {

class UguiCanvas;

class GameManager : public SingletonComponent<GameManager> {
  public:
    using settings_state = SoundSwitchState;

    // What the flow calls on the controller objects of the title and game scenes.
    using SceneControllers = SceneFlow::Controllers;
    static SceneControllers& sceneControllers() { return SceneFlow::controllers(); }
    static void ResetSceneControllers() { SceneFlow::ResetControllers(); }

    // Test mode: switches the debug log on at creation; read by the remote configuration.
    static inline bool testMode = false;

    static constexpr std::string_view kPrefKeyMusicOn = "prefKeyMusicOn";
    static constexpr std::string_view kPrefKeySEOn = "prefKeySEOn";
    static constexpr std::string_view kTitleSceneName = SceneFlow::kTitleSceneName;
    static constexpr std::string_view kGameScenePrefix = SceneFlow::kGameScenePrefix;

    // ---- Editor values ----
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<SoundManager> soundManager;
    float baseWidth = 9;
    float baseHeight = 16;
    // The canvas over a running game, the canvas given the UI camera, the loading canvas.
    engine::Ref<UguiCanvas> uguiCanvasGame;
    engine::Ref<engine::Canvas> canvasTransition;
    engine::Ref<UguiCanvas> canvasLoading;

    // ---- Game area (normalised screen coordinates) ----
    float viewportHeightRatio = 0;
    engine::Vec2 fitRectAnchorMin{0, 0};
    engine::Vec2 fitRectAnchorMax{1, 1};
    // Listeners that re-apply the game area after the fit.
    engine::SimpleEvent FitSizeCallBack;

    // ---- Scene flow ----
    void LoadTitleScene() { StartRoutine(_LoadTitleScene()); }
    void GoToGame(const std::string& target);
    void BackToTitle();
    void ResetGame(const std::string& target);
    void ShowCanvasGame();
    void HideCanvasGame();

    // ---- Sound: forwarded to the sound manager, the plays only while their switch is on ----
    void playBGM(const std::string& id, float delay) {
        if (isMusicOn() && soundManager) soundManager->playBGM(id, delay);
    }
    void stopBGM() {
        if (soundManager) soundManager->stopBGM();
    }
    void playSE(const std::string& id, float volume) {
        if (isSEOn() && soundManager) soundManager->playSE(id, volume);
    }
    void playSEDelay(const std::string& id, float delaySec, float volume) {
        if (isSEOn() && soundManager) soundManager->playSEDelay(id, delaySec, volume);
    }
    void muteBGM() {
        if (soundManager) soundManager->muteBGM();
    }
    void unmuteBGM() {
        if (soundManager) soundManager->unmuteBGM();
    }

    // The device's system language is Japanese.
    bool isJA() const {
        return engine::ToString(engine::Application::systemLanguage()) == "Japanese";
    }

    // The player's switches (see the header comment).
    bool isMusicOn() { return ReadSoundSwitch(_isMusicOn, kPrefKeyMusicOn); }
    void setMusicOn(bool on) { WriteSoundSwitch(_isMusicOn, kPrefKeyMusicOn, on); }
    bool isSEOn() { return ReadSoundSwitch(_isSEOn, kPrefKeySEOn); }
    void setSEOn(bool on) { WriteSoundSwitch(_isSEOn, kPrefKeySEOn, on); }

    // Any loaded scene's name begins with the prefix.
    static bool AlreadyLoadSceneByPrefix(std::string_view sceneNamePrefix) {
        return SceneFlow::FirstSceneByPrefix(sceneNamePrefix).has_value();
    }
    // The first loaded scene (scene order) whose name begins with the prefix.
    static std::optional<std::string> GetSceneByPrefix(std::string_view sceneNamePrefix) {
        return SceneFlow::FirstSceneByPrefix(sceneNamePrefix);
    }

    // ---- Read-only views for tests and automation ----
    const std::string& gameTarget() const { return gameTarget_; }
    // A scene change is under way (see the header comment).
    bool transitionRunning() const { return flow_.running(); }
    engine::Rect safeArea() const { return safeArea_; }
    int32_t screenWidth() const { return w_; }
    int32_t screenHeight() const { return h_; }
    bool hasAdsClient() const { return static_cast<bool>(googleMobileAdsClient); }

    std::string typeName() const override { return "GameManager"; }

    // Registers the game manager's fields for automation ("isMusicOn", "isSEOn", "gameTarget",
    // "transitionRunning", "fitRectAnchorMin", "fitRectAnchorMax", "viewportHeightRatio", ...),
    // and those of the sound manager and the canvases (GameManagerFields.cpp). Awake calls it;
    // repeated calls are harmless.
    static void ExposeAutomationFields();

  protected:
    void Awake() override;
    void Start() override;

  private:
    void FirebaseRemoteConfigFetchEnd();
    void FitSize();
    void TitleStart();
    void TitleGameSelectStart();
    void GameStart(const std::string& target);
    void EndAdCallBackAdAtGoToGame();
    void EndAdCallBackAdAtBackToTitle();

    engine::Routine _LoadTitleScene();
    engine::Routine _GoToGame();
    engine::Routine _BackToTitle();
    engine::Routine _ResetGame(std::string target);
    // A change through the loading screen and the interstitial check, arriving at `arrive`.
    SceneFlow::Change ThroughLoading(std::optional<std::string> unload, std::string load,
                                     void (GameManager::*arrive)()) {
        return {.unload = std::move(unload),
                .load = std::move(load),
                .loading = canvasLoading,
                .ads = googleMobileAdsClient,
                .arrive = Then(arrive)};
    }
    // `arrive` on this game manager, for a callback that may come when it is gone.
    std::function<void()> Then(std::function<void(GameManager&)> arrive) {
        return [self = engine::Ref<GameManager>(this), arrive = std::move(arrive)] {
            if (GameManager* gm = self.get()) arrive(*gm);
        };
    }

    engine::Rect safeArea_;
    int32_t w_ = 0;
    int32_t h_ = 0;
    engine::Ref<Tavrek::Helper::Ads::GoogleMobileAdsClient> googleMobileAdsClient;
    std::string gameTarget_;
    SceneFlow flow_;
    FirstScreen firstScreen_;
    settings_state _isMusicOn = settings_state::unknown;
    settings_state _isSEOn = settings_state::unknown;
};

}  // namespace Tavrek::Fyndle17
