// Sections: [scene controllers] [creation and first frame] [fetch end and fit]
//           [scene flow] [sound] [switches] [scene queries] [automation]
#include "game/core/GameManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "game/core/SoundManager.h"
#include "game/games/GameController.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"


namespace Tavrek::Fyndle17 {

using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;

// ---- [scene controllers] ----------------------------------------------------------------------

namespace {

GameManager::SceneControllers DefaultSceneControllers() {
    GameManager::SceneControllers controllers;
    controllers.titleStart = [](engine::SceneObject& object) {
        if (auto* title = object.GetComponent<TitleController>()) title->TitleStart();
        else engine::Log::Warning("GameManager: \"" + object.name() + "\" carries no TitleController");
    };
    controllers.titleGameSelectStart = [](engine::SceneObject& object) {
        if (auto* title = object.GetComponent<TitleController>()) title->TitleGameSelectStart();
        else engine::Log::Warning("GameManager: \"" + object.name() + "\" carries no TitleController");
    };
    controllers.gameStart = [](engine::SceneObject& object) {
        if (auto* game = object.GetComponent<GameController>()) game->GameStart();
        else engine::Log::Warning("GameManager: \"" + object.name() + "\" carries no GameController");
    };
    return controllers;
}

}  // namespace

GameManager::SceneControllers& GameManager::sceneControllers() {
    static SceneControllers controllers = DefaultSceneControllers();
    return controllers;
}

void GameManager::ResetSceneControllers() { sceneControllers() = DefaultSceneControllers(); }

// ---- [creation and first frame] ---------------------------------------------------------------

void GameManager::Awake() {
    // A duplicate has destroyed itself here already; the settings below are the process's
    // and are applied either way.
    SingletonComponent<GameManager>::Awake();

    // Sequences are built ahead (the loading canvas) and must wait for an explicit Play.
    engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
    engine::Application::SetTargetFrameRate(60);
    engine::Log::SetEnabled(testMode);
    engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
    engine::Screen::SetMultiTouchEnabled(false);

    safeArea_ = engine::Screen::safeArea();
    w_ = engine::Screen::width();
    h_ = engine::Screen::height();

    fitRectAnchorMin = {0, 0};
    fitRectAnchorMax = {1, 1};

    if (mainCamera && w_ > 0 && baseHeight > 0) {
        const float factor =
            std::max(static_cast<float>(h_) / baseHeight * (baseWidth / static_cast<float>(w_)), 1.0f);
        mainCamera->orthographicSize *= factor;
    }

    ExposeAutomationFields();
}

void GameManager::Start() {
    if (canvasTransition) canvasTransition->worldCamera = uiCamera;

    StartRoutine(_ShowLoadingWhileFetching());
    if (FirebaseRemoteConfigVariables* config = FirebaseRemoteConfigVariables::Instance()) {
        engine::Ref<GameManager> self(this);
        config->Fetch([self] {
            if (self) self->FirebaseRemoteConfigFetchEnd();
        });
    } else {
        // Without the holder there is nothing to wait for; go on with the defaults in the
        // next frame, as a fetch that failed at once would.
        engine::Log::Warning("GameManager: no remote configuration holder; continuing with the defaults");
        engine::Ref<GameManager> self(this);
        engine::MainThread::Post([self] {
            if (self) self->FirebaseRemoteConfigFetchEnd();
        });
    }
}

// A slow configuration server would otherwise hold a blank first screen for its whole time-out.
engine::Routine GameManager::_ShowLoadingWhileFetching() {
    co_await engine::WaitRealSeconds{kFetchWaitBeforeLoadingSeconds};
    if (fetchEnded_ || !canvasLoading) co_return;
    loadingShownForFetch_ = true;
    canvasLoading->Show();
}

void GameManager::Update() {
    // Only after the first fit: the client is found when the fetch ends.
    if (googleMobileAdsClient && googleMobileAdsClient->isChangeBannerHeightInPixels) FitSize();
}

// ---- [fetch end and fit] ----------------------------------------------------------------------

void GameManager::FirebaseRemoteConfigFetchEnd() {
    fetchEnded_ = true;
    if (engine::SceneObject* object = engine::SceneObject::FindActive("GoogleMobileAdsClient"))
        googleMobileAdsClient = engine::Ref<Tavrek::Helper::Ads::GoogleMobileAdsClient>(
            object->GetComponent<Tavrek::Helper::Ads::GoogleMobileAdsClient>());
    if (googleMobileAdsClient) {
        if (FirebaseRemoteConfigVariables::Banner_on()) googleMobileAdsClient->RequestBanner();
        googleMobileAdsClient->isChangeBannerHeightInPixels = true;
        FitSize();
    }
    LoadTitleScene();
}

void GameManager::FitSize() {
    if (!googleMobileAdsClient) return;
    auto& ads = *googleMobileAdsClient;
    if (!ads.isChangeBannerHeightInPixels) return;
    const bool bannerOn = FirebaseRemoteConfigVariables::Banner_on();
    const float band =
        bannerOn ? (ads.bannerHeightInPixels + ads.bannerMarginPixels) + ads.safeAreaOffsetPixels : 0.0f;
    const float w = static_cast<float>(w_);
    const float h = static_cast<float>(h_);
    viewportHeightRatio = band / h;
    const engine::Vec2 lowerLeft{safeArea_.x, std::max(safeArea_.y, band)};
    const engine::Vec2 upperRight{safeArea_.x + safeArea_.width, safeArea_.y + safeArea_.height};
    fitRectAnchorMin = {lowerLeft.x / w, lowerLeft.y / h};
    fitRectAnchorMax = {upperRight.x / w, upperRight.y / h};
    engine::Log::Info("fitRectAnchorMin:(" + engine::FormatFloat(fitRectAnchorMin.x) + "," +
                      engine::FormatFloat(fitRectAnchorMin.y) + ")");
    engine::Log::Info("fitRectAnchorMax:(" + engine::FormatFloat(fitRectAnchorMax.x) + "," +
                      engine::FormatFloat(fitRectAnchorMax.y) + ")");
    FitSizeCallBack.Invoke();
    ads.isChangeBannerHeightInPixels = false;
}

bool GameManager::hasAdsClient() const { return static_cast<bool>(googleMobileAdsClient); }

// ---- [scene flow] -----------------------------------------------------------------------------

void GameManager::LoadTitleScene() { StartRoutine(_LoadTitleScene()); }

engine::Routine GameManager::_LoadTitleScene() {
    const std::optional<std::string> gameSceneName = GetSceneByPrefix(kGameScenePrefix);
    if (!AlreadyLoadSceneByPrefix(kTitleSceneName) && !gameSceneName)
        co_await engine::SceneManager::LoadAsync(std::string(kTitleSceneName));
    if (loadingShownForFetch_) {
        loadingShownForFetch_ = false;
        if (canvasLoading) canvasLoading->Hide();
    }
    if (!gameSceneName || gameSceneName->empty()) {
        TitleStart();
    } else {
        loadedGameScene_ = *gameSceneName;
        GameStart(*gameSceneName);
    }
}

bool GameManager::BeginTransition(std::string_view what) {
    if (transitionRunning_) {
        engine::Log::Info("GameManager: " + std::string(what) + " ignored, a scene change is under way");
        return false;
    }
    transitionRunning_ = true;
    return true;
}

void GameManager::GoToGame(const std::string& target) {
    if (!BeginTransition("GoToGame(" + target + ")")) return;
    gameTarget_ = target;
    loadedGameScene_ = target;
    StartRoutine(_GoToGame());
}

engine::Routine GameManager::_GoToGame() {
    if (canvasLoading) canvasLoading->Show();
    co_await engine::SceneManager::UnloadAsync(std::string(kTitleSceneName));
    co_await engine::SceneManager::LoadAsync(gameTarget_);
    if (googleMobileAdsClient && googleMobileAdsClient->isReadyInterstitial()) {
        engine::Ref<GameManager> self(this);
        googleMobileAdsClient->CallBackAction = [self] {
            if (self) self->EndAdCallBackAdAtGoToGame();
        };
        googleMobileAdsClient->callInterstitialAd(kInterstitialDelaySeconds);
        co_await engine::WaitRealSeconds{kInterstitialWaitSeconds};
        if (canvasLoading) canvasLoading->Hide();
        co_return;
    }
    co_await engine::WaitRealSeconds{kTransitionWaitSeconds};
    EndAdCallBackAdAtGoToGame();
}

void GameManager::EndAdCallBackAdAtGoToGame() {
    transitionRunning_ = false;
    if (canvasLoading) canvasLoading->Hide();
    GameStart(gameTarget_);
}

void GameManager::BackToTitle() {
    if (!BeginTransition("BackToTitle")) return;
    playSE("button_cancel", 1.0f);
    StartRoutine(_BackToTitle());
}

engine::Routine GameManager::_BackToTitle() {
    if (canvasLoading) canvasLoading->Show();
    std::optional<std::string> game;
    if (!loadedGameScene_.empty() && engine::SceneManager::GetSceneByName(loadedGameScene_))
        game = loadedGameScene_;
    else
        game = GetSceneByPrefix(kGameScenePrefix);
    loadedGameScene_.clear();
    if (game)
        co_await engine::SceneManager::UnloadAsync(*game);
    else
        engine::Log::Warning("GameManager: back to the title with no game scene loaded");
    co_await engine::SceneManager::LoadAsync(std::string(kTitleSceneName));
    if (googleMobileAdsClient && googleMobileAdsClient->isReadyInterstitial()) {
        engine::Ref<GameManager> self(this);
        googleMobileAdsClient->CallBackAction = [self] {
            if (self) self->EndAdCallBackAdAtBackToTitle();
        };
        googleMobileAdsClient->callInterstitialAd(kInterstitialDelaySeconds);
        co_await engine::WaitRealSeconds{kInterstitialWaitSeconds};
        if (canvasLoading) canvasLoading->Hide();
        co_return;
    }
    co_await engine::WaitRealSeconds{kTransitionWaitSeconds};
    EndAdCallBackAdAtBackToTitle();
}

void GameManager::EndAdCallBackAdAtBackToTitle() {
    transitionRunning_ = false;
    if (canvasLoading) canvasLoading->Hide();
    TitleGameSelectStart();
}

void GameManager::ResetGame(const std::string& target) {
    if (!BeginTransition("ResetGame(" + target + ")")) return;
    loadedGameScene_ = target;
    StartRoutine(_ResetGame(target));
}

engine::Routine GameManager::_ResetGame(std::string target) {
    co_await engine::SceneManager::UnloadAsync(target);
    co_await engine::SceneManager::LoadAsync(target);
    transitionRunning_ = false;
    GameStart(target);
}

engine::SceneObject* GameManager::FindRoot(std::string_view scene, std::string_view name) {
    engine::Scene* loaded = engine::SceneManager::GetSceneByName(scene);
    if (loaded) {
        for (engine::SceneObject* root : loaded->GetRootObjects())
            if (root->name() == name) return root;
    }
    engine::Log::Warning("GameManager: scene \"" + std::string(scene) + "\" has no root object \"" +
                         std::string(name) + "\"");
    return nullptr;
}

void GameManager::TitleStart() {
    if (engine::SceneObject* object = FindRoot(kTitleSceneName, "TitleController")) {
        if (sceneControllers().titleStart) sceneControllers().titleStart(*object);
    }
}

void GameManager::TitleGameSelectStart() {
    if (engine::SceneObject* object = FindRoot(kTitleSceneName, "TitleController")) {
        if (sceneControllers().titleGameSelectStart) sceneControllers().titleGameSelectStart(*object);
    }
    if (uguiCanvasGame) uguiCanvasGame->Hide();
}

void GameManager::GameStart(const std::string& target) {
    if (engine::SceneObject* object = FindRoot(target, "GameController")) {
        if (sceneControllers().gameStart) sceneControllers().gameStart(*object);
    }
    if (uguiCanvasGame) uguiCanvasGame->Show();
}

void GameManager::ShowCanvasGame() {
    if (uguiCanvasGame) uguiCanvasGame->Show();
}

void GameManager::HideCanvasGame() {
    if (uguiCanvasGame) uguiCanvasGame->Hide();
}

// ---- [sound] ----------------------------------------------------------------------------------

void GameManager::playBGM(const std::string& id, float delay) {
    if (isMusicOn() && soundManager) soundManager->playBGM(id, delay);
}

void GameManager::stopBGM() {
    if (soundManager) soundManager->stopBGM();
}

void GameManager::playSE(const std::string& id, float volume) {
    if (isSEOn() && soundManager) soundManager->playSE(id, volume);
}

void GameManager::playSEDelay(const std::string& id, float delaySec, float volume) {
    if (isSEOn() && soundManager) soundManager->playSEDelay(id, delaySec, volume);
}

void GameManager::muteBGM() {
    if (soundManager) soundManager->muteBGM();
}

void GameManager::unmuteBGM() {
    if (soundManager) soundManager->unmuteBGM();
}

bool GameManager::isJA() const {
    return engine::ToString(engine::Application::systemLanguage()) == "Japanese";
}

// ---- [switches] -------------------------------------------------------------------------------

namespace {

bool ReadSwitch(GameManager::settings_state& cache, std::string_view key) {
    if (cache == GameManager::settings_state::unknown)
        cache = engine::Prefs::GetInt(key, 1) == 1 ? GameManager::settings_state::on
                                                   : GameManager::settings_state::off;
    return cache == GameManager::settings_state::on;
}

void WriteSwitch(GameManager::settings_state& cache, std::string_view key, bool on) {
    cache = on ? GameManager::settings_state::on : GameManager::settings_state::off;
    engine::Prefs::SetInt(key, on ? 1 : 0);
    engine::Prefs::Save();
}

}  // namespace

bool GameManager::isMusicOn() { return ReadSwitch(_isMusicOn, kPrefKeyMusicOn); }
void GameManager::setMusicOn(bool on) { WriteSwitch(_isMusicOn, kPrefKeyMusicOn, on); }
bool GameManager::isSEOn() { return ReadSwitch(_isSEOn, kPrefKeySEOn); }
void GameManager::setSEOn(bool on) { WriteSwitch(_isSEOn, kPrefKeySEOn, on); }

// ---- [scene queries] --------------------------------------------------------------------------

bool GameManager::AlreadyLoadSceneByPrefix(std::string_view sceneNamePrefix) {
    return engine::SceneManager::FindSceneByPrefix(sceneNamePrefix) != nullptr;
}

std::optional<std::string> GameManager::GetSceneByPrefix(std::string_view sceneNamePrefix) {
    if (engine::Scene* scene = engine::SceneManager::FindSceneByPrefix(sceneNamePrefix)) return scene->name();
    return std::nullopt;
}

// ---- [automation] -----------------------------------------------------------------------------

void GameManager::ExposeAutomationFields() {
    using engine::automation::Member;
    using engine::automation::ToJsonValue;
    engine::automation::ExposeFields<GameManager>(
        "GameManager",
        {
            // Read through the cache: the first read may fill it from the store, which is what
            // the game itself would do on its next read.
            {"isMusicOn", [](const GameManager& g) { return nlohmann::json(const_cast<GameManager&>(g).isMusicOn()); }},
            {"isSEOn", [](const GameManager& g) { return nlohmann::json(const_cast<GameManager&>(g).isSEOn()); }},
            {"gameTarget", [](const GameManager& g) { return nlohmann::json(g.gameTarget_); }},
            {"transitionRunning", [](const GameManager& g) { return nlohmann::json(g.transitionRunning_); }},
            {"isJA", [](const GameManager& g) { return nlohmann::json(g.isJA()); }},
            {"hasAdsClient", [](const GameManager& g) { return nlohmann::json(g.hasAdsClient()); }},
            {"safeArea", [](const GameManager& g) { return ToJsonValue(g.safeArea_); }},
            {"w", [](const GameManager& g) { return nlohmann::json(g.w_); }},
            {"h", [](const GameManager& g) { return nlohmann::json(g.h_); }},
            Member("baseWidth", &GameManager::baseWidth),
            Member("baseHeight", &GameManager::baseHeight),
            Member("viewportHeightRatio", &GameManager::viewportHeightRatio),
            Member("fitRectAnchorMin", &GameManager::fitRectAnchorMin),
            Member("fitRectAnchorMax", &GameManager::fitRectAnchorMax),
        });
    SoundManager::ExposeAutomationFields();
    UguiCanvas::ExposeAutomationFields();
}

}  // namespace Tavrek::Fyndle17
