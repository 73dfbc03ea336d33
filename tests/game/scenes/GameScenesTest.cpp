// The game's own scenes, built by their real builders from the rendered assets: what the
// first scene and the title hold and how they are wired, the size of every button on a phone
// and a tablet, the language of the texts, and the road into a stage and back with the
// loading canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "engine/automation/Inspect.h"
#include "engine/input/EventSystem.h"
#include "engine/input/InputInstall.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "engine/tween/TweenManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"
#include "game/core/SoundManager.h"
#include "game/core/UguiTextAdjuster.h"
#include "game/helper/ads/GoogleMobileAdsClient.h"
#include "game/helper/ads/RuntimeInitializer.h"
#include "game/platform/PlatformUtility.h"
#include "services/ads/ScriptedAdNetwork.h"
#include "game/scenes/GameScenes.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCanvasLoading.h"
#include "game/title/UguiCheckToggle.h"

namespace {

namespace F = Tavrek::Fyndle17;
using engine::SceneObject;

class GameScenesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        engine::Log::ClearSinks();
        engine::SceneRegistry::Clear();
        engine::Resources::Clear();
        engine::StartupHooks::Clear();
        engine::Prefs::UseMemory();
        engine::Audio::Reset();
        engine::Tweens::Reset();
        F::GameManager::ResetSceneControllers();
        auto profile = engine::LoadDeviceProfile(std::string(FYNDLE_DEVICES_DIR) + "/" + GetParam() + ".json");
        ASSERT_TRUE(profile.profile) << profile.error;
        engine::Application::ApplyDeviceProfile(*profile.profile);
        engine::NativeBridge::Reset();
        DisplayMetricsAndroid::Reset();
        engine::Audio::SetObserver([this](const engine::AudioEvent& e) {
            if (e.kind == engine::AudioEventKind::OneShot) sounds.push_back("se:" + std::string(e.clip));
            if (e.kind == engine::AudioEventKind::PlayScheduled) sounds.push_back("bgm:" + std::string(e.clip));
        });
        engine_ = std::make_unique<engine::Engine>();
        // The ad network answers every banner at once; the ads client comes from its start-up
        // hook, as in the app.
        network = std::make_shared<services::ads::ScriptedAdNetwork>();
        network->SetDefaultAnswer(services::ads::AdFormat::Banner, services::ads::ScriptedAdNetwork::Answer::Fill());
        network->Attach(*engine_);
        services::ads::MobileAds::SetInstance(network);
        Tavrek::Helper::Ads::RegisterAdsTemplates();
        Tavrek::Helper::Ads::RegisterAdsStartupHooks();
        engine::StartupHooks::Run(engine::StartupStage::BeforeFirstScene);
        F::Scenes::RegisterGameScenes(FYNDLE_ASSETS_DIR);
        // A stand-in stage: a root "GameController" the manager starts, recorded here.
        engine::SceneRegistry::Register("Game0101", [](engine::Scene& scene) { scene.CreateObject("GameController"); });
        F::GameManager::sceneControllers().gameStart = [this](SceneObject& o) { started.push_back(o.scene()->name()); };
        engine::SceneManager::LoadNow(F::Scenes::kFirstSceneName);
        // The fetch ends at once without a configuration service; the title follows.
        for (int i = 0; i < 10 && !Shown("CanvasTitle"); ++i) Step();
        ASSERT_TRUE(Shown("CanvasTitle"));
    }
    void TearDown() override {
        services::ads::MobileAds::SetInstance(nullptr);
        network->Shutdown();
        engine_.reset();
        engine::Audio::SetObserver({});
        engine::Audio::Reset();
        engine::Tweens::Reset();
        engine::SceneRegistry::Clear();
        engine::Application::ResetToDefaults();
        F::GameManager::ResetSceneControllers();
    }

    void Step() { engine_->Step(1.0 / 60.0); }
    void Run(double seconds) { engine_->RunFrames(static_cast<int>(std::lround(seconds * 60.0)), 1.0 / 60.0); }

    static SceneObject& Object(const std::string& path) {
        SceneObject* o = SceneObject::FindActive(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static bool Shown(const std::string& canvas) {
        SceneObject* o = SceneObject::FindActive(canvas);
        return o && o->GetComponent<F::UguiCanvas>() && o->GetComponent<F::UguiCanvas>()->isShown();
    }
    static void Click(const std::string& path) { Object(path).GetComponent<engine::Button>()->onClick.Invoke(); }
    static bool Loaded(const char* scene) { return engine::SceneManager::GetSceneByName(scene) != nullptr; }
    // Every object of the loaded scenes, active or not.
    static std::vector<SceneObject*> EveryObject() {
        std::vector<SceneObject*> out, stack;
        for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
            for (SceneObject* root : engine::SceneManager::GetSceneAt(i)->GetRootObjects()) stack.push_back(root);
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            out.push_back(o);
            for (const auto& child : o->children()) stack.push_back(child.get());
        }
        return out;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<services::ads::ScriptedAdNetwork> network;
    std::vector<std::string> sounds;
    std::vector<std::string> started;
};

TEST_P(GameScenesTest, TheTitleOffersEveryScreenAndFiveStagesPerKind) {
    auto* controller = Object("TitleController").GetComponent<F::TitleController>();
    ASSERT_NE(controller, nullptr);
    for (const char* screen : {"CanvasGameSelect", "CanvasStageSelectGame01", "CanvasStageSelectGame02",
                               "CanvasStageSelectGame03", "CanvasSettings"})
        EXPECT_TRUE(Object(screen).GetComponent<F::UguiCanvas>()->isHidden()) << screen;
    for (const char* kind : {"Game01", "Game02", "Game03"}) {
        SceneObject& select = Object(std::string("CanvasStageSelect") + kind + "/FitArea");
        std::vector<std::string> offered;
        for (const auto& child : select.children())
            if (child->GetComponent<engine::Button>() && child->name().starts_with("ButtonGame"))
                offered.push_back(child->name().substr(6));
        std::vector<std::string> expected;
        for (std::string_view id : F::TitleController::StageIdentifiers(kind)) expected.push_back("Game" + std::string(id));
        EXPECT_EQ(offered, expected) << kind;
        EXPECT_EQ(expected.size(), 5u);
    }
    // Before its first frame the game manager gave the transition canvas the UI camera.
    EXPECT_EQ(Object("CanvasLoading").GetComponent<engine::Canvas>()->worldCamera.get(),
              Object("UICamera").GetComponent<engine::Camera>());
    auto* sound = Object("SoundManager").GetComponent<F::SoundManager>();
    for (std::string_view id : F::SoundManager::MusicIds())
        EXPECT_TRUE(sound->GetBgmAudioClip(std::string(id))) << id;
    for (std::string_view id : F::SoundManager::EffectIds())
        EXPECT_TRUE(sound->GetSoundAudioClip(std::string(id))) << id;
    EXPECT_EQ(sound->bgms.size(), F::SoundManager::MusicIds().size());
    EXPECT_EQ(sound->sounds.size(), F::SoundManager::EffectIds().size());
    EXPECT_EQ(sounds, (std::vector<std::string>{"bgm:title"}));
}

// Every control a child presses is at least 10 mm across on the device, and lies on screen.
TEST_P(GameScenesTest, EveryButtonIsAtLeastTenMillimetresAndOnScreen) {
    const float pixelsPerMm = engine::Screen::dpi() / 25.4f;
    const engine::Rect screen{0, 0, static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height())};
    int checked = 0;
    for (SceneObject* o : EveryObject()) {
        if (!o->GetComponent<engine::Button>() && !o->GetComponent<F::UguiCheckToggle>()) continue;
        const engine::Rect r = o->GetComponent<engine::UiRect>()->screenRect();
        EXPECT_GE(std::min(r.width, r.height) / pixelsPerMm, 10.0f) << o->name();
        EXPECT_TRUE(r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.width &&
                    r.y + r.height <= screen.height)
            << o->name() << " leaves the screen";
        ++checked;
    }
    EXPECT_GE(checked, 30);
}

// Japanese words on a Japanese device, English ones elsewhere, for every text of the menus.
// A text too long for its box is cut with an ellipsis; none of the game's own texts is.
TEST_P(GameScenesTest, EveryShippedTextFitsItsBoxUncut) {
    int checked = 0;
    for (SceneObject* o : EveryObject()) {
        auto* text = o->GetComponent<engine::Text>();
        if (!text || text->text.empty()) continue;
        const engine::UiFrame frame = engine::FrameOf(*o);
        if (!text->Render(frame.unitScale, frame.rect.width, frame.rect.height)) continue;
        ++checked;
        ASSERT_FALSE(text->shownLines().empty());
        const std::string& last = text->shownLines().back();
        EXPECT_TRUE(!last.ends_with("\u2026") || text->text.ends_with("\u2026")) << o->name() << ": " << text->text;
    }
    EXPECT_GE(checked, 20);
}

TEST_P(GameScenesTest, TextsFollowTheDeviceLanguage) {
    const bool ja = engine::Application::systemLanguage() == engine::SystemLanguage::Japanese;
    std::vector<F::UguiTextAdjuster*> adjusters;
    SceneObject::ForEachActiveObject([&](SceneObject& o) {
        if (auto* a = o.GetComponent<F::UguiTextAdjuster>()) adjusters.push_back(a);
        return false;
    });
    ASSERT_GE(adjusters.size(), 20u);
    for (F::UguiTextAdjuster* adjuster : adjusters) {
        const std::string& shownText = adjuster->sceneObject().GetComponent<engine::Text>()->text;
        if (ja) EXPECT_NE(shownText, adjuster->englishText) << adjuster->sceneObject().name();
        else EXPECT_EQ(shownText, adjuster->englishText) << adjuster->sceneObject().name();
    }
    EXPECT_EQ(Object("CanvasTitle/FitArea/Logo/Name").GetComponent<engine::Text>()->text, ja ? "ふぃんどる" : "Fyndle");
}

TEST_P(GameScenesTest, AStageIsEnteredBehindTheLoadingCanvasAndLeftToTheGameSelect) {
    Click("CanvasTitle/FitArea/ButtonStart");
    Run(0.7);
    Click("CanvasGameSelect/FitArea/ButtonGame01");
    Run(0.7);
    ASSERT_TRUE(Shown("CanvasStageSelectGame01"));
    sounds.clear();

    auto* loading = Object("CanvasLoading").GetComponent<F::UguiCanvasLoading>();
    Click("CanvasStageSelectGame01/FitArea/ButtonGame0101");
    EXPECT_EQ(sounds, (std::vector<std::string>{"se:button_main"}));
    // The game select fades out first (0.3 s), then the loading canvas covers the change.
    int frame = 0, loadedAt = -1, hiddenAt = -1;
    for (; frame < 200 && hiddenAt < 0; ++frame) {
        Step();
        if (loadedAt < 0 && Loaded("Game0101")) {
            loadedAt = frame;
            EXPECT_FALSE(Loaded("Title"));
            EXPECT_TRUE(loading->isShown());
        }
        if (loadedAt >= 0 && !loading->isShown()) hiddenAt = frame;
        if (frame >= 18 && loadedAt < 0) {
            EXPECT_TRUE(loading->isShown()) << frame;
        }
    }
    ASSERT_GE(loadedAt, 0);
    // One second of real time after the load, the game starts and the loading canvas goes.
    EXPECT_NEAR(hiddenAt - loadedAt, 60, 2);
    EXPECT_EQ(started, (std::vector<std::string>{"Game0101"}));
    EXPECT_TRUE(Shown("CanvasGame"));
    EXPECT_FALSE(loading->wordSequence().IsPlaying());

    // Retry: the stage again, without loading canvas.
    Click("CanvasGame/FitArea/ButtonRetry");
    for (int i = 0; i < 4; ++i) {
        Step();
        EXPECT_FALSE(loading->isShown());
    }
    EXPECT_EQ(started, (std::vector<std::string>{"Game0101", "Game0101"}));

    // Back: "button_cancel", the loading canvas, and the game select with the title music.
    sounds.clear();
    Click("CanvasGame/FitArea/ButtonBack");
    EXPECT_EQ(sounds, (std::vector<std::string>{"se:button_cancel"}));
    EXPECT_TRUE(loading->isShown());
    Run(1.2);
    EXPECT_FALSE(Loaded("Game0101"));
    EXPECT_TRUE(Shown("CanvasGameSelect"));
    EXPECT_FALSE(Shown("CanvasGame"));
    EXPECT_FALSE(loading->isShown());
    EXPECT_EQ(sounds, (std::vector<std::string>{"se:button_cancel"}))
        << "the title music is still playing and is not restarted";
}

// Two presses on the game screen's buttons, by real taps through the input system, from 0
// (the same frame) to 10 frames apart: whatever the pair and the gap, the flow ends with one
// scene beside the first one, never a stage loaded twice or beside the title, and every load of
// the stage started once.
TEST_P(GameScenesTest, TwoPressesOnTheGameButtonsLeaveExactlyOneSceneBesideTheFirst) {
    engine::InstallInput(*engine_);
    auto* manager = F::GameManager::Instance();
    ASSERT_NE(manager, nullptr);
    int stageLoads = 0;
    engine::SceneManager::SetObserver([&](const engine::SceneEvent& e) {
        if (e.kind == engine::SceneEvent::Kind::Loaded && e.scene == "Game0101") ++stageLoads;
    });
    auto tap = [](const std::string& button) {
        const auto bounds = engine::automation::ScreenBoundsOf(Object(button));
        ASSERT_TRUE(bounds);
        ASSERT_EQ(engine::EventSystem::Raycast(bounds->center()).object.get(), &Object(button)) << button << " is covered";
        engine::EventSystem::Inject({engine::PointerEvent::Type::Down, bounds->center(), 0});
        engine::EventSystem::Inject({engine::PointerEvent::Type::Up, bounds->center(), 0});
    };
    auto settle = [&] {
        Step();  // the frame whose input phase delivers what was tapped
        for (int i = 0; i < 600 && manager->transitionRunning(); ++i) Step();
        Run(0.5);
    };
    const std::string back = "CanvasGame/FitArea/ButtonBack", retry = "CanvasGame/FitArea/ButtonRetry";
    for (const std::string& first : {back, retry}) {
        for (const std::string& second : {back, retry}) {
            for (int gap = 0; gap <= 10; ++gap) {
                SCOPED_TRACE(first + " then " + second + ", " + std::to_string(gap) + " frame(s) apart");
                // Into the stage from the title's game select (or straight from where the last
                // case ended).
                if (!Loaded("Game0101")) {
                    ASSERT_TRUE(Loaded("Title"));
                    manager->GoToGame("Game0101");
                    settle();
                }
                ASSERT_TRUE(Shown("CanvasGame"));
                started.clear();
                stageLoads = 0;

                tap(first);
                for (int f = 0; f < gap; ++f) Step();
                if (SceneObject* o = SceneObject::FindActive(second); o && Shown("CanvasGame")) {
                    if (engine::EventSystem::Raycast(engine::automation::ScreenBoundsOf(*o)->center()).object.get() == o) {
                        tap(second);
                    }
                }
                settle();

                int beside = 0;
                for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i) {
                    const std::string& name = engine::SceneManager::GetSceneAt(i)->name();
                    if (name == "Title" || name.starts_with("Game")) ++beside;
                }
                EXPECT_EQ(beside, 1);
                EXPECT_FALSE(manager->transitionRunning());
                EXPECT_EQ(static_cast<int>(started.size()), stageLoads) << "each load of the stage starts it once";
                if (first == back) {
                    EXPECT_TRUE(Loaded("Title"));
                    EXPECT_TRUE(Shown("CanvasGameSelect"));
                    EXPECT_FALSE(Shown("CanvasGame"));
                } else if (second == retry) {
                    EXPECT_TRUE(Loaded("Game0101"));
                    EXPECT_TRUE(Shown("CanvasGame"));
                }
                if (Loaded("Title")) {
                    EXPECT_TRUE(Shown("CanvasGameSelect"));
                }
            }
        }
    }
    engine::SceneManager::SetObserver({});
}

// What a player reads or taps lies in the game area: inside the safe area (out of the notch
// and the gesture bar) and above the band, which holds the loaded banner.
class GameAreaTest : public GameScenesTest {};

TEST_P(GameAreaTest, EveryControlLiesInTheGameAreaAndTheBannerInItsBand) {
    Run(0.5);  // the banner has loaded and, taller than kept for it, made the area fit again
    auto* gm = F::GameManager::Instance();
    ASSERT_TRUE(gm->hasAdsClient());
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const engine::Rect area{gm->fitRectAnchorMin.x * w, gm->fitRectAnchorMin.y * h,
                            (gm->fitRectAnchorMax.x - gm->fitRectAnchorMin.x) * w,
                            (gm->fitRectAnchorMax.y - gm->fitRectAnchorMin.y) * h};
    const engine::Rect safe = engine::Screen::safeArea();
    EXPECT_GE(area.y, safe.y);
    EXPECT_LE(area.y + area.height, safe.y + safe.height + 0.01f);

    const auto banner = network->lastBanner();
    ASSERT_TRUE(banner && banner->IsLoaded());
    EXPECT_LE(safe.y + banner->GetHeightInPixels(), area.y + 0.01f) << "the banner reaches into the game area";

    constexpr float kSlack = 0.5f;
    int checked = 0;
    for (SceneObject* o : EveryObject()) {
        const bool control = o->GetComponent<engine::Button>() || o->GetComponent<F::UguiCheckToggle>();
        const bool words = o->GetComponent<engine::Text>() != nullptr;
        if (!control && !words) continue;
        const engine::Rect r = o->GetComponent<engine::UiRect>()->screenRect();
        // A caption's box is wider than its button and its centred words; only its height counts.
        const bool across = words && !control ? true : r.x >= area.x - kSlack && r.x + r.width <= area.x + area.width + kSlack;
        EXPECT_TRUE(across && r.y >= area.y - kSlack && r.y + r.height <= area.y + area.height + kSlack)
            << o->name() << " at (" << r.x << ", " << r.y << ", " << r.width << ", " << r.height
            << ") leaves the game area (" << area.x << ", " << area.y << ", " << area.width << ", " << area.height
            << ")";
        checked += control ? 1 : 0;
    }
    EXPECT_GE(checked, 30);

    // The band node spans the bottom of the screen up to the game area.
    const engine::Rect band = Object("CanvasBanner/BannerArea").GetComponent<engine::UiRect>()->screenRect();
    EXPECT_NEAR(band.y, 0, kSlack);
    EXPECT_NEAR(band.height, area.y, kSlack);
    EXPECT_NEAR(band.width, w, kSlack);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GameAreaTest,
                         ::testing::Values("android-phone-ja", "android-phone-en", "android-phone-cutout-en",
                                           "android-tablet-en", "ios-phone-en", "desktop"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(Profiles, GameScenesTest, ::testing::Values("android-phone-ja", "android-tablet-en"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
