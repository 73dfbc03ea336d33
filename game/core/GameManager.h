// GameManager: the app's one long-lived controller and its scene flow.
//
// Lives in the first scene (never unloaded) beside the cameras, the sound manager, the loading
// canvas and the canvas over a running game; the rest of the game reaches it as
// GameManager::Instance() (SingletonComponent).
//
// - Awake: engine settings (tweens: only single tweens start by themselves; 60 fps; log on
//   exactly in testMode; no screen sleep; single touch), screen size and safe area, full-screen
//   game area, world camera widened for screens narrower than baseWidth:baseHeight.
// - Start: the remote-configuration fetch; when it ends (main thread): banner request and
//   screen fit through the ads client when there is one, then the title scene (or a game scene
//   already loaded at launch is started directly).
// - FitSize (once, at the fetch end, with an ads client whose metrics changed): the game area
//   is the safe area less the band at the bottom that the banner, its margin and the bottom
//   inset take while Banner_on (band 0 without the banner); fitRectAnchorMin/Max take it in
//   normalised screen coordinates, viewportHeightRatio the band's share of the height, and
//   FitSizeCallBack tells the fit nodes (UguiFitRectTransform.h). Without an ads client the
//   game area stays the whole screen. When a banner that loads later is taller than the band
//   kept for it (the ads manager then raises the client's change flag), the fit runs again in
//   the next frame, so the banner never covers the game area.
// - Scene flow: GoToGame / BackToTitle show the loading canvas, unload, load, then either hand
//   the continuation to the ads client (interstitial due: loading canvas off after 3 s, the
//   client calls back) or wait 1 s and continue. ResetGame reloads the current game without
//   canvas or ad. All waits are real time; every load and unload is awaited.
// - Sound: playBGM/playSE/playSEDelay honour the player's switches, stopBGM/muteBGM/unmuteBGM
//   always forward. The switches are read from the preference store once per run
//   ("prefKeyMusicOn"/"prefKeySEOn": exactly 1 is on, missing is on) and written through with a
//   save at once (1/0); writing a switch does not start or stop anything.
// - The scene controllers are reached by root object name ("TitleController",
//   "GameController") through sceneControllers(), whose defaults call the title and game
//   controller types; a test can put recorders in their place.
//
// One scene change at a time: from GoToGame, BackToTitle or ResetGame until the game or the
// game select has been started, a further GoToGame, BackToTitle or ResetGame is ignored (logged),
// so two presses a frame apart cannot load a stage twice or leave the title beside a stage.
// BackToTitle unloads the game scene the flow itself loaded (the first "Game..." scene only when
// the flow loaded none, as with a stage loaded at launch).
//
// While the remote-configuration fetch keeps the first screen waiting longer than a second, the
// loading canvas shows; it goes when the title (or the game loaded at launch) starts.
//
// Nothing here reports failure to the player: absent objects are skipped (with a warning in
// the log where the flow cannot go on). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/core/SingletonComponent.h"

namespace engine {
class Camera;
class Canvas;
class SceneObject;
}  // namespace engine

namespace Tavrek::Helper::Ads {
class GoogleMobileAdsClient;
}

namespace Tavrek::Fyndle17 {

class SoundManager;
class UguiCanvas;

class GameManager : public SingletonComponent<GameManager> {
public:
    enum class settings_state : int32_t { unknown = 0, on = 1, off = 2 };

    // What the flow calls on the controller objects of the title and game scenes.
    struct SceneControllers {
        std::function<void(engine::SceneObject& titleController)> titleStart;
        std::function<void(engine::SceneObject& titleController)> titleGameSelectStart;
        std::function<void(engine::SceneObject& gameController)> gameStart;
    };
    // Process-wide; the defaults call TitleController / GameController on the object.
    static SceneControllers& sceneControllers();
    static void ResetSceneControllers();

    // Test mode: switches the debug log on at creation; read by the remote configuration.
    static inline bool testMode = false;

    static constexpr std::string_view kPrefKeyMusicOn = "prefKeyMusicOn";
    static constexpr std::string_view kPrefKeySEOn = "prefKeySEOn";
    static constexpr std::string_view kTitleSceneName = "Title";
    static constexpr std::string_view kGameScenePrefix = "Game";
    static constexpr double kTransitionWaitSeconds = 1.0;
    static constexpr double kInterstitialWaitSeconds = 3.0;
    static constexpr float kInterstitialDelaySeconds = 2.0f;
    // How long the first screen may wait for the fetch before the loading canvas shows.
    static constexpr double kFetchWaitBeforeLoadingSeconds = 1.0;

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
    void LoadTitleScene();
    void GoToGame(const std::string& target);
    void BackToTitle();
    void ResetGame(const std::string& target);
    void ShowCanvasGame();
    void HideCanvasGame();

    // ---- Sound ----
    void playBGM(const std::string& id, float delay);
    void stopBGM();
    void playSE(const std::string& id, float volume);
    void playSEDelay(const std::string& id, float delaySec, float volume);
    void muteBGM();
    void unmuteBGM();

    // The device's system language is Japanese.
    bool isJA() const;

    // The player's switches (see the header comment).
    bool isMusicOn();
    void setMusicOn(bool on);
    bool isSEOn();
    void setSEOn(bool on);

    // Any loaded scene's name begins with the prefix.
    static bool AlreadyLoadSceneByPrefix(std::string_view sceneNamePrefix);
    // The first loaded scene (scene order) whose name begins with the prefix.
    static std::optional<std::string> GetSceneByPrefix(std::string_view sceneNamePrefix);

    // ---- Read-only views for tests and automation ----
    const std::string& gameTarget() const { return gameTarget_; }
    // A scene change is under way (see the header comment).
    bool transitionRunning() const { return transitionRunning_; }
    engine::Rect safeArea() const { return safeArea_; }
    int32_t screenWidth() const { return w_; }
    int32_t screenHeight() const { return h_; }
    bool hasAdsClient() const;

    std::string typeName() const override { return "GameManager"; }

    // Registers the game manager's fields for automation ("isMusicOn", "isSEOn", "gameTarget",
    // "transitionRunning",
    // "fitRectAnchorMin", "fitRectAnchorMax", "viewportHeightRatio", ...), and those of the
    // sound manager and the canvases. Awake calls it; repeated calls are harmless.
    static void ExposeAutomationFields();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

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
    engine::Routine _ShowLoadingWhileFetching();
    // Takes the transition guard; false (logged) when a scene change is already under way.
    bool BeginTransition(std::string_view what);

    // The first root object named `name` in the loaded scene `scene`, or null (logged).
    static engine::SceneObject* FindRoot(std::string_view scene, std::string_view name);

    engine::Rect safeArea_;
    int32_t w_ = 0;
    int32_t h_ = 0;
    engine::Ref<Tavrek::Helper::Ads::GoogleMobileAdsClient> googleMobileAdsClient;
    std::string gameTarget_;
    bool transitionRunning_ = false;
    // The game scene the flow loaded last and has not unloaded; empty when none.
    std::string loadedGameScene_;
    bool fetchEnded_ = false;
    bool loadingShownForFetch_ = false;
    settings_state _isMusicOn = settings_state::unknown;
    settings_state _isSEOn = settings_state::unknown;
};

}  // namespace Tavrek::Fyndle17
