// Sections: [creation and first frame] [fetch end and fit] [scene flow]
#include "game/core/GameManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/fit/ScreenFit.h"
#include "game/title/UguiCanvas.h"

namespace Tavrek::Fyndle17 {

// ---- [creation and first frame] ---------------------------------------------------------------

void GameManager::Awake() {
    // A duplicate has destroyed itself here already; the settings below are the process's
    // and are applied either way.
    SingletonComponent<GameManager>::Awake();

    // Sequences are built ahead (the loading canvas) and must wait for an explicit Play.
    engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
    engine::Application::SetTargetFrameRate(60);
    // testMode is read once here, so it has to be set before this component awakes.
    engine::Log::SetEnabled(testMode);
    engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
    engine::Screen::SetMultiTouchEnabled(false);

    // FitSize works from these stored values and does not ask the screen again.
    safeArea_ = engine::Screen::safeArea();
    w_ = engine::Screen::width();
    h_ = engine::Screen::height();
    fitRectAnchorMin = {0, 0};
    fitRectAnchorMax = {1, 1};
    // Scales the size set in the scene; a zero screen width or base height leaves it as it is.
    if (mainCamera && w_ > 0 && baseHeight > 0)
        mainCamera->orthographicSize *= WorldCameraFactor(w_, h_, baseWidth, baseHeight);

    ExposeAutomationFields();
}

void GameManager::Start() {
    if (canvasTransition) canvasTransition->worldCamera = uiCamera;
    // Started before the fetch, so the wait already exists when the fetch end stops it.
    StartRoutine(firstScreen_.ShowLoadingWhileWaiting(canvasLoading));
    // Then holds a weak handle: a fetch that ends after this manager is destroyed does nothing.
    FirstScreen::Fetch(Then(&GameManager::FirebaseRemoteConfigFetchEnd));
}

// ---- [fetch end and fit] ----------------------------------------------------------------------

void GameManager::FirebaseRemoteConfigFetchEnd() {
    firstScreen_.StopWaiting();
    // An object of that name without the component yields an empty handle and is treated like no
    // client at all.
    if (engine::SceneObject* object = engine::SceneObject::FindActive("GoogleMobileAdsClient"))
        googleMobileAdsClient = engine::Ref<Tavrek::Helper::Ads::GoogleMobileAdsClient>(
            object->GetComponent<Tavrek::Helper::Ads::GoogleMobileAdsClient>());
    if (googleMobileAdsClient) {
        if (BannerOn()) googleMobileAdsClient->RequestBanner();
        // Raised by hand because FitSize returns at once while the flag is down; this forces the
        // first fit. The handler is set only afterwards, for later height changes.
        googleMobileAdsClient->isChangeBannerHeightInPixels = true;
        FitSize();
        googleMobileAdsClient->onBannerHeightChanged = Then(&GameManager::FitSize);
    }
    LoadTitleScene();
}

void GameManager::FitSize() {
    if (!googleMobileAdsClient || !googleMobileAdsClient->isChangeBannerHeightInPixels) return;
    auto& ads = *googleMobileAdsClient;
    const GameArea area = FitGameArea(safeArea_, w_, h_, BannerBand(ads));
    // The area fields are written before the callback, because its listeners read them from here.
    viewportHeightRatio = area.viewportHeightRatio;
    fitRectAnchorMin = area.anchorMin;
    fitRectAnchorMax = area.anchorMax;
    LogGameArea(area);
    FitSizeCallBack.Invoke();
    // Lowering the flag makes further calls return at the top until the client reports another
    // change.
    ads.isChangeBannerHeightInPixels = false;
}

// ---- [scene flow] -----------------------------------------------------------------------------

engine::Routine GameManager::_LoadTitleScene() {
    // Three cases: a game scene already loaded is started and no title is loaded; a loaded title
    // is started as it is; with neither, the title is loaded first. The name is taken before the
    // wait, so both decisions rest on the same answer.
    const std::optional<std::string> gameSceneName = GetSceneByPrefix(kGameScenePrefix);
    if (!AlreadyLoadSceneByPrefix(kTitleSceneName) && !gameSceneName)
        co_await engine::SceneManager::LoadAsync(std::string(kTitleSceneName));
    firstScreen_.Shown(canvasLoading.get());
    if (!gameSceneName || gameSceneName->empty()) {
        TitleStart();
    } else {
        flow_.EnteredGame(*gameSceneName);
        GameStart(*gameSceneName);
    }
}

void GameManager::GoToGame(const std::string& target) {
    // Must come before any state is touched: a refused call would otherwise replace the target
    // that the running change still needs on arrival.
    if (!flow_.Begin("GoToGame(" + target + ")")) return;
    // Kept in a field because the arrival method takes no argument.
    gameTarget_ = target;
    flow_.EnteredGame(target);
    StartRoutine(_GoToGame());
}

engine::Routine GameManager::_GoToGame() {
    return SceneFlow::Run(ThroughLoading(std::string(kTitleSceneName), gameTarget_,
                                         &GameManager::EndAdCallBackAdAtGoToGame));
}

void GameManager::EndAdCallBackAdAtGoToGame() {
    flow_.Arrive(canvasLoading.get());
    GameStart(gameTarget_);
}

void GameManager::BackToTitle() {
    if (!flow_.Begin("BackToTitle")) return;
    // Played after Begin, so an ignored press makes no sound.
    playSE("button_cancel", kEffectVolume);
    StartRoutine(_BackToTitle());
}

// A plain function, not a coroutine: TakeGameScene runs as soon as this is called, before the
// routine's first step.
engine::Routine GameManager::_BackToTitle() {
    return SceneFlow::Run(ThroughLoading(flow_.TakeGameScene(), std::string(kTitleSceneName),
                                         &GameManager::EndAdCallBackAdAtBackToTitle));
}

void GameManager::EndAdCallBackAdAtBackToTitle() {
    flow_.Arrive(canvasLoading.get());
    // Coming back from a game calls the titleGameSelectStart entry, whereas the first launch uses
    // titleStart.
    TitleGameSelectStart();
}

void GameManager::ResetGame(const std::string& target) {
    if (!flow_.Begin("ResetGame(" + target + ")")) return;
    flow_.EnteredGame(target);
    StartRoutine(_ResetGame(target));
}

// The target is taken by value and copied into the arrival callback, so it does not depend on the
// caller's string. gameTarget_ is not written: it keeps the last GoToGame target.
engine::Routine GameManager::_ResetGame(std::string target) {
    // A restart goes straight: no loading canvas, no interstitial, no wait.
    return SceneFlow::Run({.unload = target,
                           .load = target,
                           .throughLoading = false,
                           .arrive = Then([target](GameManager& gm) {
                               // Null because no loading canvas was put up for this change.
                               gm.flow_.Arrive(nullptr);
                               gm.GameStart(target);
                           })});
}

void GameManager::TitleStart() {
    SceneFlow::StartController(kTitleSceneName, "TitleController", sceneControllers().titleStart);
}

void GameManager::TitleGameSelectStart() {
    SceneFlow::StartController(kTitleSceneName, "TitleController",
                               sceneControllers().titleGameSelectStart);
    HideCanvasGame();
}

// The launch, GoToGame and ResetGame paths all end here, so the canvas over the game is shown
// again after each.
void GameManager::GameStart(const std::string& target) {
    SceneFlow::StartController(target, "GameController", sceneControllers().gameStart);
    ShowCanvasGame();
}

void GameManager::ShowCanvasGame() {
    if (uguiCanvasGame) uguiCanvasGame->Show();
}

void GameManager::HideCanvasGame() {
    if (uguiCanvasGame) uguiCanvasGame->Hide();
}

}  // namespace Tavrek::Fyndle17
