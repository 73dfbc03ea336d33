#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"
#include "game/sound/SoundManager.h"
#include "game/helper/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCanvasLoading.h"

namespace {

using core_test::Dc;
using engine::AudioEventKind;
using Tavrek::Fyndle17::GameManager;
using Tavrek::Fyndle17::SoundManager;
using Tavrek::Fyndle17::UguiCanvas;
using Tavrek::Fyndle17::UguiCanvasGame;
using Tavrek::Fyndle17::UguiCanvasLoading;

// Stands in for the game scenes' controller: records when it was started.
class TestGameController : public engine::Cloneable<TestGameController> {
public:
    static inline std::vector<std::string>* calls = nullptr;
    void GameStart() {
        if (calls) calls->push_back("game.start:" + sceneObject().scene()->name());
    }
};

template <class T>
T& AddCanvas(engine::Scene& scene, const std::string& name, bool hideOnAwake) {
    engine::SceneObject& o = scene.CreateObject(name);
    o.AddComponent<engine::Canvas>();
    o.AddComponent<engine::CanvasGroup>();
    o.AddComponent<engine::PointerRaycaster>();
    T& canvas = o.AddComponent<T>();
    canvas.hideOnAwake = hideOnAwake;
    return canvas;
}

// The first scene as the scene builder makes it, and a title and two game scenes whose
// controllers are recorders.
class GameManagerTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        GameManager::testMode = true;  // keeps the captured log on
        TestGameController::calls = &calls;
        auto& controllers = GameManager::sceneControllers();
        controllers.titleStart = [this](engine::SceneObject& o) { calls.push_back("title.start:" + o.name()); };
        controllers.titleGameSelectStart = [this](engine::SceneObject& o) {
            calls.push_back("title.select:" + o.name());
        };
        controllers.gameStart = [](engine::SceneObject& o) {
            if (auto* g = o.GetComponent<TestGameController>()) g->GameStart();
        };
        engine::SceneManager::SetObserver([this](const engine::SceneEvent& e) {
            const char* kind = e.kind == engine::SceneEvent::Kind::Loaded ? "loaded:" : "unloaded:";
            calls.push_back(kind + e.scene);
        });
        engine::SceneRegistry::Register("First", [this](engine::Scene& s) { BuildFirst(s); });
        engine::SceneRegistry::Register("Title", [](engine::Scene& s) { s.CreateObject("TitleController"); });
        for (const char* game : {"Game0101", "Game0205"})
            engine::SceneRegistry::Register(game, [](engine::Scene& s) {
                s.CreateObject("Background");
                s.CreateObject("GameController").AddComponent<TestGameController>();
            });
    }
    void TearDown() override {
        engine::SceneManager::SetObserver({});
        CoreTest::TearDown();
        GameManager::ResetSceneControllers();
        TestGameController::calls = nullptr;
        GameManager::testMode = false;
    }

    void BuildFirst(engine::Scene& s) {
        mainCamera = &s.CreateObject("MainCamera").AddComponent<engine::Camera>();
        mainCamera->orthographicSize = 5;
        uiCamera = &s.CreateObject("UICamera").AddComponent<engine::Camera>();
        transition = &s.CreateObject("CanvasTransition").AddComponent<engine::Canvas>();
        engine::SceneObject& so = s.CreateObject("SoundManager");
        so.AddComponent<engine::AudioSource>();
        sound = &so.AddComponent<SoundManager>();
        sound->bgms = {{"title", Dc("title", 0.5f)}};
        sound->sounds = {{"button_cancel", Dc("button_cancel", 0.5f, 0.2)}};
        loading = &AddCanvas<UguiCanvasLoading>(s, "CanvasLoading", true);
        for (int i = 0; i < 10; ++i)
            loading->Words.emplace_back(&engine::SceneObject::Create("Word" + std::to_string(i), &loading->sceneObject())
                                             .AddComponent<engine::UiRect>());
        loading->sushi = engine::Ref<engine::UiRect>(
            &engine::SceneObject::Create("Sushi", &loading->sceneObject()).AddComponent<engine::UiRect>());
        gameCanvas = &AddCanvas<UguiCanvasGame>(s, "CanvasGame", true);
        gm = &s.CreateObject("GameManager").AddComponent<GameManager>();
        gm->mainCamera = mainCamera;
        gm->uiCamera = uiCamera;
        gm->soundManager = sound;
        gm->uguiCanvasGame = gameCanvas;
        gm->canvasTransition = transition;
        gm->canvasLoading = loading;
    }

    void Boot() {
        engine::SceneManager::LoadNow("First");
        calls.clear();
    }

    // Runs frames until `call` has been recorded (or `limit` seconds passed); the real time
    // at which it was, or nullopt.
    std::optional<double> RunUntil(const std::string& call, double limit = 10.0) {
        const double end = engine::Time::realtimeSinceStartup() + limit;
        while (engine::Time::realtimeSinceStartup() < end) {
            if (Has(call)) return engine::Time::realtimeSinceStartup();
            Step();
        }
        return Has(call) ? std::optional<double>(engine::Time::realtimeSinceStartup()) : std::nullopt;
    }
    bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    std::size_t Count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // The configuration holder on a service whose fetch fails once the test finishes it.
    std::shared_ptr<services::remoteconfig::ScriptedRemoteConfig> HolderWithAFetchThatWaits() {
        using services::remoteconfig::ScriptedRemoteConfig;
        auto service = std::make_shared<ScriptedRemoteConfig>(ScriptedRemoteConfig::Completion::Manual);
        services::remoteconfig::RemoteConfig::SetInstance(service);
        engine::SceneObject::Create("FirebaseRemoteConfigVariables")
            .AddComponent<Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables>(false);
        service->ScriptFetch(ScriptedRemoteConfig::Outcome::Fail("offline"));
        return service;
    }
    void BootToTitle() {
        Boot();
        ASSERT_TRUE(RunUntil("title.start:TitleController"));
        calls.clear();
    }

    std::vector<std::string> calls;
    engine::Camera* mainCamera = nullptr;
    engine::Camera* uiCamera = nullptr;
    engine::Canvas* transition = nullptr;
    SoundManager* sound = nullptr;
    UguiCanvasLoading* loading = nullptr;
    UguiCanvasGame* gameCanvas = nullptr;
    GameManager* gm = nullptr;
};

TEST_F(GameManagerTest, CreationSetsTheEngineUpAndTheFullScreenGameArea) {
    engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::All);
    engine::Application::SetTargetFrameRate(30);
    Boot();
    EXPECT_EQ(engine::Tweens::defaultAutoPlay(), engine::AutoPlay::Tweens);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_TRUE(engine::Log::enabled());
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
    EXPECT_FALSE(engine::Screen::multiTouchEnabled());
    EXPECT_EQ(gm->screenWidth(), engine::Screen::width());
    EXPECT_EQ(gm->screenHeight(), engine::Screen::height());
    EXPECT_EQ(gm->safeArea(), engine::Screen::safeArea());
    EXPECT_EQ(gm->fitRectAnchorMin.x, 0.0f);
    EXPECT_EQ(gm->fitRectAnchorMin.y, 0.0f);
    EXPECT_EQ(gm->fitRectAnchorMax.x, 1.0f);
    EXPECT_EQ(gm->fitRectAnchorMax.y, 1.0f);
    EXPECT_EQ(GameManager::Instance(), gm);
    Step();
    EXPECT_EQ(transition->worldCamera.get(), uiCamera) << "the transition canvas gets the UI camera on the first frame";
}

TEST_F(GameManagerTest, LogFollowsTestMode) {
    GameManager::testMode = false;
    Boot();
    EXPECT_FALSE(engine::Log::enabled());
}

struct CameraCase {
    int width, height;
    float factor;
};

class GameManagerCameraTest : public GameManagerTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(GameManagerCameraTest, WorldCameraWidensOnlyForScreensNarrowerThanTheDesign) {
    engine::DeviceProfile profile;
    profile.screenWidth = GetParam().width;
    profile.screenHeight = GetParam().height;
    engine::Application::ApplyDeviceProfile(profile);
    Boot();
    EXPECT_FLOAT_EQ(mainCamera->orthographicSize, 5.0f * GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Screens, GameManagerCameraTest,
                         ::testing::Values(CameraCase{1080, 2340, 1.21875f}, CameraCase{1080, 1920, 1.0f},
                                           CameraCase{1536, 2048, 1.0f}));

TEST_F(GameManagerTest, TitleLoadsAfterTheFetchEndsAndTheTitleStarts) {
    Boot();
    Step();  // first frame: the fetch is started, nothing is loaded yet
    EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Title"));
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0));
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded:Title", "title.start:TitleController"}));
    EXPECT_FALSE(gm->hasAdsClient()) << "no ads client object here: no banner, no fit";
    EXPECT_EQ(gm->fitRectAnchorMin.y, 0.0f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no remote configuration holder"));
}

TEST_F(GameManagerTest, WithTheConfigurationHolderTheTitleWaitsForTheFetchCallback) {
    auto service = HolderWithAFetchThatWaits();
    Boot();
    eng().RunFor(2.0);
    EXPECT_EQ(service->fetchCount(), 1);
    EXPECT_FALSE(Has("loaded:Title")) << "nothing loads while the fetch runs";
    EXPECT_TRUE(loading->isShown()) << "a wait of more than a second shows the loading canvas";
    std::thread worker([&] { service->FinishNextFetch(); });
    worker.join();
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0)) << "a failed fetch still goes on to the title";
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded:Title", "title.start:TitleController"}));
    EXPECT_TRUE(loading->isHidden()) << "and the title takes its place";
    services::remoteconfig::RemoteConfig::SetInstance(nullptr);
}

TEST_F(GameManagerTest, TheLoadingCanvasWaitsASecondOfTheFetchBeforeItShows) {
    auto service = HolderWithAFetchThatWaits();
    Boot();
    engine::Time::SetTimeScale(0);  // real time decides
    eng().RunFor(0.95);
    EXPECT_TRUE(loading->isHidden()) << "a quick fetch never shows it";
    eng().RunFor(0.1);
    EXPECT_TRUE(loading->isShown());
    engine::Time::SetTimeScale(1);
    std::thread worker([&] { service->FinishNextFetch(); });
    worker.join();
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0));
    services::remoteconfig::RemoteConfig::SetInstance(nullptr);
}

// Whatever is asked while a scene change runs is dropped: the change in progress finishes as
// if nothing had been pressed.
TEST_F(GameManagerTest, ASceneChangeAskedForWhileOneRunsIsIgnored) {
    BootToTitle();
    gm->GoToGame("Game0101");
    gm->GoToGame("Game0205");
    gm->BackToTitle();
    gm->ResetGame("Game0101");
    EXPECT_TRUE(gm->transitionRunning());
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    EXPECT_FALSE(gm->transitionRunning());
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Title", "loaded:Game0101", "game.start:Game0101"}));
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty()) << "an ignored back plays no sound";

    // A retry, then a back one frame later: the retry runs alone.
    calls.clear();
    gm->ResetGame("Game0101");
    Step();
    gm->BackToTitle();
    gm->ResetGame("Game0101");
    RunUntil("never", 2.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Game0101", "game.start:Game0101"}));

    // A back, then anything during its wait: the game select, and the title only.
    calls.clear();
    gm->BackToTitle();
    for (int i = 0; i < 30; ++i) {
        Step();
        gm->ResetGame("Game0101");
        gm->GoToGame("Game0205");
    }
    ASSERT_TRUE(RunUntil("title.select:TitleController"));
    RunUntil("never", 0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Title", "title.select:TitleController"}));
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
}

TEST_F(GameManagerTest, BackUnloadsTheStageTheFlowLoaded) {
    BootToTitle();
    // A stray stage earlier in the scene order than the one the flow is about to load.
    engine::SceneManager::LoadNow("Game0205");
    gm->GoToGame("Game0101");
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    calls.clear();
    gm->BackToTitle();
    ASSERT_TRUE(RunUntil("title.select:TitleController"));
    EXPECT_EQ(calls.front(), "unloaded:Game0101");
    EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Game0101"));
}

TEST_F(GameManagerTest, AGameSceneLoadedAtLaunchStartsAtOnceWithoutTheTitle) {
    Boot();
    engine::SceneManager::LoadNow("Game0205");
    ASSERT_TRUE(RunUntil("game.start:Game0205", 1.0));
    RunUntil("never", 0.5);
    EXPECT_FALSE(Has("loaded:Title"));
    EXPECT_FALSE(Has("title.start:TitleController"));
    EXPECT_TRUE(gameCanvas->isShown());
}

TEST_F(GameManagerTest, TitleAlreadyLoadedAtLaunchIsNotLoadedAgain) {
    Boot();
    engine::SceneManager::LoadNow("Title");
    calls.clear();
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0));
    EXPECT_FALSE(Has("loaded:Title"));
    std::size_t titles = 0;
    for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
        titles += engine::SceneManager::GetSceneAt(i)->name() == "Title" ? 1 : 0;
    EXPECT_EQ(titles, 1u);
}

TEST_F(GameManagerTest, GoToGameShowsLoadingUnloadsLoadsWaitsOneRealSecondThenStartsTheGame) {
    BootToTitle();
    engine::Time::SetTimeScale(0);  // the waits of the flow are real time
    gm->GoToGame("Game0101");
    EXPECT_EQ(gm->gameTarget(), "Game0101");
    EXPECT_TRUE(loading->isShown()) << "the loading canvas comes at once";
    const auto loaded = RunUntil("loaded:Game0101", 1.0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(calls[0], "unloaded:Title") << "the title goes before the game loads";
    EXPECT_FALSE(Has("game.start:Game0101"));
    EXPECT_TRUE(loading->isShown());
    const auto started = RunUntil("game.start:Game0101", 2.0);
    ASSERT_TRUE(started);
    EXPECT_GE(*started - *loaded, 1.0);
    EXPECT_LE(*started - *loaded, 1.0 + 2.5 / 60.0);
    EXPECT_TRUE(loading->isHidden());
    EXPECT_TRUE(gameCanvas->isShown());
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Title", "loaded:Game0101", "game.start:Game0101"}));
    engine::Time::SetTimeScale(1);
}

TEST_F(GameManagerTest, BackToTitlePlaysCancelAndLandsOnTheGameSelect) {
    BootToTitle();
    gm->GoToGame("Game0101");
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    calls.clear();
    audio.clear();
    gm->BackToTitle();
    auto shots = Calls(AudioEventKind::OneShot);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "button_cancel");
    EXPECT_TRUE(loading->isShown());
    const auto loaded = RunUntil("loaded:Title");
    const auto selected = RunUntil("title.select:TitleController");
    ASSERT_TRUE(loaded && selected);
    EXPECT_GE(*selected - *loaded, 1.0);
    EXPECT_LE(*selected - *loaded, 1.0 + 2.5 / 60.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Title", "title.select:TitleController"}));
    EXPECT_TRUE(loading->isHidden());
    EXPECT_TRUE(gameCanvas->isHidden());
}

TEST_F(GameManagerTest, BackToTitleWithEffectsOffIsSilentButStillReturns) {
    BootToTitle();
    gm->setSEOn(false);
    gm->GoToGame("Game0205");
    ASSERT_TRUE(RunUntil("game.start:Game0205"));
    audio.clear();
    gm->BackToTitle();
    ASSERT_TRUE(RunUntil("title.select:TitleController"));
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty());
}

TEST_F(GameManagerTest, ResetGameReloadsWithoutLoadingCanvasOrWait) {
    BootToTitle();
    gm->GoToGame("Game0101");
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    calls.clear();
    gm->ResetGame("Game0101");
    bool loadingSeen = false;
    for (int i = 0; i < 10 && !Has("game.start:Game0101"); ++i) {
        Step();
        loadingSeen = loadingSeen || !loading->isHidden();
    }
    EXPECT_FALSE(loadingSeen);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Game0101", "game.start:Game0101"}));
}

TEST_F(GameManagerTest, ShowAndHideCanvasGameForwardToTheGameCanvas) {
    Boot();
    EXPECT_TRUE(gameCanvas->isHidden());
    gm->ShowCanvasGame();
    EXPECT_TRUE(gameCanvas->isShown());
    gm->HideCanvasGame();
    EXPECT_TRUE(gameCanvas->isHidden());
}

TEST_F(GameManagerTest, SceneQueriesFindByPrefixInSceneOrder) {
    Boot();
    EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Game"));
    EXPECT_EQ(GameManager::GetSceneByPrefix("Game"), std::nullopt);
    engine::SceneManager::LoadNow("Game0205");
    engine::SceneManager::LoadNow("Game0101");
    EXPECT_TRUE(GameManager::AlreadyLoadSceneByPrefix("Game"));
    EXPECT_EQ(GameManager::GetSceneByPrefix("Game"), std::optional<std::string>("Game0205"));
    EXPECT_EQ(GameManager::GetSceneByPrefix("Game01"), std::optional<std::string>("Game0101"));
}

// ---- switches ----

struct SwitchCase {
    std::optional<int> stored;
    bool on;
};

class GameManagerSwitchTest : public GameManagerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GameManagerSwitchTest, ExactlyOneIsOnAndAMissingKeyIsOn) {
    for (std::string_view key : {GameManager::kPrefKeyMusicOn, GameManager::kPrefKeySEOn})
        if (GetParam().stored) engine::Prefs::SetInt(key, *GetParam().stored);
    Boot();
    EXPECT_EQ(gm->isMusicOn(), GetParam().on);
    EXPECT_EQ(gm->isSEOn(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Stored, GameManagerSwitchTest,
                         ::testing::Values(SwitchCase{std::nullopt, true}, SwitchCase{1, true}, SwitchCase{0, false},
                                           SwitchCase{2, false}, SwitchCase{-1, false}));

TEST_F(GameManagerTest, SwitchesAreWrittenAsOneOrZeroAndSavedAtOnce) {
    std::vector<std::string> writes;
    engine::Prefs::SetWriteObserver([&](const engine::PrefWrite& w) {
        if (w.change == engine::PrefChange::Set)
            writes.push_back(std::string(w.key) + "=" + std::to_string(std::get<int32_t>(*w.value)));
        if (w.change == engine::PrefChange::Save) writes.push_back(w.saved ? "save" : "save failed");
    });
    Boot();
    gm->setMusicOn(false);
    gm->setSEOn(true);
    gm->setMusicOn(true);
    engine::Prefs::SetWriteObserver({});
    EXPECT_EQ(writes, (std::vector<std::string>{"prefKeyMusicOn=0", "save", "prefKeySEOn=1", "save",
                                                "prefKeyMusicOn=1", "save"}));
}

TEST_F(GameManagerTest, TheStoreIsReadOncePerRun) {
    Boot();
    EXPECT_TRUE(gm->isMusicOn());
    engine::Prefs::SetInt("prefKeyMusicOn", 0);  // behind the cache's back
    EXPECT_TRUE(gm->isMusicOn());
    gm->setMusicOn(false);
    EXPECT_FALSE(gm->isMusicOn());
    EXPECT_EQ(engine::Prefs::GetInt("prefKeyMusicOn", 7), 0);
}

TEST_F(GameManagerTest, WritingASwitchStartsOrStopsNothing) {
    Boot();
    Step();
    audio.clear();
    gm->setMusicOn(false);
    gm->setMusicOn(true);
    gm->setSEOn(false);
    EXPECT_TRUE(audio.empty());
}

// ---- sound forwarding ----

TEST_F(GameManagerTest, MusicIsScheduledHalfASecondLaterOnlyWhenTheSwitchIsOn) {
    Boot();
    Step();
    gm->setMusicOn(false);
    gm->playBGM("title", 0.5f);
    EXPECT_TRUE(Calls(AudioEventKind::PlayScheduled).empty());
    gm->setMusicOn(true);
    const double now = engine::Audio::dspTime();
    gm->playBGM("title", 0.5f);
    auto scheduled = Calls(AudioEventKind::PlayScheduled);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(scheduled[0].at, now + 0.5);
    EXPECT_EQ(scheduled[0].clip, "title");

    gm->setMusicOn(false);
    gm->muteBGM();
    EXPECT_TRUE(sound->musicSource()->mute()) << "mute forwards whatever the switches say";
    gm->unmuteBGM();
    EXPECT_FALSE(sound->musicSource()->mute());
    gm->stopBGM();
    EXPECT_EQ(Calls(AudioEventKind::Stop).size(), 1u) << "stop forwards whatever the switches say";
}

TEST_F(GameManagerTest, EffectsHonourTheSwitch) {
    Boot();
    Step();
    gm->playSE("button_cancel", 1.0f);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    gm->setSEOn(false);
    gm->playSE("button_cancel", 1.0f);
    gm->playSEDelay("button_cancel", 0.1f, 1.0f);
    eng().RunFor(0.3);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    gm->setSEOn(true);
    gm->playSEDelay("button_cancel", 0.1f, 1.0f);
    eng().RunFor(0.05);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    eng().RunFor(0.1);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 2u);
}

TEST_F(GameManagerTest, JapaneseIsTheSystemLanguageNamedJapanese) {
    for (auto [language, ja] : {std::pair{engine::SystemLanguage::Japanese, true},
                                std::pair{engine::SystemLanguage::English, false}}) {
        engine::DeviceProfile profile;
        profile.systemLanguage = language;
        engine::Application::ApplyDeviceProfile(profile);
        if (!gm) Boot();
        EXPECT_EQ(gm->isJA(), ja);
    }
}

}  // namespace

namespace {

TEST_F(GameManagerTest, AutomationReadsTheSwitchesTheTargetAndTheCanvasStates) {
    Boot();
    gm->setMusicOn(false);
    gm->GoToGame("Game0101");
    nlohmann::json value;
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gm, "isMusicOn", value));
    EXPECT_EQ(value, false);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gm, "isSEOn", value));
    EXPECT_EQ(value, true);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gm, "gameTarget", value));
    EXPECT_EQ(value, "Game0101");
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*loading, "shown", value));
    EXPECT_EQ(value, true) << "the loading canvas answers as a UguiCanvas";
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gameCanvas, "hidden", value));
    EXPECT_EQ(value, true);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*sound, "isSEOn", value));
    EXPECT_EQ(value, true);
}

}  // namespace
