// The game's own scenes, built by their real builders from the rendered assets: what the
// first scene and the title hold and how they are wired, the size of every button on a phone
// and a tablet, the language of the texts, and the road into a stage and back with the
// loading canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/automation/Inspect.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "engine/input/BackKey.h"
#include "engine/input/EventSystem.h"
#include "engine/input/InputInstall.h"
#include "engine/loop/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiRect.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/ads/RuntimeInitializer.h"
#include "game/core/GameManager.h"
#include "game/dialogs/ATTDialog.h"
#include "game/dialogs/CommonDialog.h"
#include "game/fit/UguiTextAdjuster.h"
#include "game/games/GameController.h"
#include "game/games/drag/Draggable.h"
#include "game/games/pairs/Item01.h"
#include "game/platform/PlatformUtility.h"
#include "game/scenes/GameArt.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/PairsScenes.h"
#include "game/scenes/UiKit.h"
#include "game/sound/SoundManager.h"
#include "game/title/ParentalGate.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCanvasLoading.h"
#include "game/title/UguiCheckToggle.h"
#include "services/ads/ScriptedAdNetwork.h"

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
        auto profile =
            engine::LoadDeviceProfile(std::string(FYNDLE_DEVICES_DIR) + "/" + GetParam() + ".json");
        ASSERT_TRUE(profile.profile) << profile.error;
        engine::Application::ApplyDeviceProfile(*profile.profile);
        engine::NativeBridge::Reset();
        DisplayMetricsAndroid::Reset();
        engine::Audio::SetObserver([this](const engine::AudioEvent& e) {
            if (e.kind == engine::AudioEventKind::OneShot)
                sounds.push_back("se:" + std::string(e.clip));
            if (e.kind == engine::AudioEventKind::PlayScheduled)
                sounds.push_back("bgm:" + std::string(e.clip));
        });
        engine_ = std::make_unique<engine::Engine>();
        // The ad network answers every banner at once; the ads client comes from its start-up
        // hook, as in the app.
        network = std::make_shared<services::ads::ScriptedAdNetwork>();
        network->SetDefaultAnswer(services::ads::AdFormat::Banner,
                                  services::ads::ScriptedAdNetwork::Answer::Fill());
        network->Attach(*engine_);
        services::ads::MobileAds::SetInstance(network);
        Tavrek::Helper::Ads::RegisterAdsTemplates();
        Tavrek::Helper::Ads::RegisterAdsStartupHooks();
        engine::StartupHooks::Run(engine::StartupStage::BeforeFirstScene);
        F::Scenes::RegisterGameScenes(FYNDLE_ASSETS_DIR);
        // A stand-in stage: a root "GameController" the manager starts, recorded here.
        engine::SceneRegistry::Register(
            "Game0101", [](engine::Scene& scene) { scene.CreateObject("GameController"); });
        F::GameManager::sceneControllers().gameStart = [this](SceneObject& o) {
            started.push_back(o.scene()->name());
        };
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
    void Run(double seconds) {
        engine_->RunFrames(static_cast<int>(std::lround(seconds * 60.0)), 1.0 / 60.0);
    }

    static SceneObject& Object(const std::string& path) {
        SceneObject* o = SceneObject::FindActive(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static bool Shown(const std::string& canvas) {
        SceneObject* o = SceneObject::FindActive(canvas);
        return o && o->GetComponent<F::UguiCanvas>() && o->GetComponent<F::UguiCanvas>()->isShown();
    }
    static void Click(const std::string& path) {
        Object(path).GetComponent<engine::Button>()->onClick.Invoke();
    }
    static bool Loaded(const char* scene) {
        return engine::SceneManager::GetSceneByName(scene) != nullptr;
    }
    // Every object of the loaded scenes, active or not.
    static std::vector<SceneObject*> EveryObject() {
        std::vector<SceneObject*> out, stack;
        for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
            for (SceneObject* root : engine::SceneManager::GetSceneAt(i)->GetRootObjects())
                stack.push_back(root);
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
    for (const char* screen :
         {"CanvasGameSelect", "CanvasStageSelectGame01", "CanvasStageSelectGame02",
          "CanvasStageSelectGame03", "CanvasSettings"})
        EXPECT_TRUE(Object(screen).GetComponent<F::UguiCanvas>()->isHidden()) << screen;
    for (const char* kind : {"Game01", "Game02", "Game03"}) {
        SceneObject& select = Object(std::string("CanvasStageSelect") + kind + "/FitArea");
        std::vector<std::string> offered;
        for (const auto& child : select.children())
            if (child->GetComponent<engine::Button>() && child->name().starts_with("ButtonGame"))
                offered.push_back(child->name().substr(6));
        std::vector<std::string> expected;
        for (std::string_view id : F::TitleController::StageIdentifiers(kind))
            expected.push_back("Game" + std::string(id));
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
        EXPECT_TRUE(!last.ends_with("\u2026") || text->text.ends_with("\u2026"))
            << o->name() << ": " << text->text;
    }
    EXPECT_GE(checked, 20);
}

// Japanese words on a Japanese device, English ones elsewhere, for every text of the menus; and
// on an English device every text is set in the English font, which has a proper ellipsis.
TEST_P(GameScenesTest, TextsFollowTheDeviceLanguage) {
    const bool ja = engine::Application::systemLanguage() == engine::SystemLanguage::Japanese;
    const std::shared_ptr<engine::Font> english = F::UiKit::EnglishFont();
    ASSERT_NE(english, nullptr) << "fonts-sil-andika is not installed (scripts/deps.sh)";
    std::vector<F::UguiTextAdjuster*> adjusters;
    SceneObject::ForEachActiveObject([&](SceneObject& o) {
        if (auto* a = o.GetComponent<F::UguiTextAdjuster>()) adjusters.push_back(a);
        // Every shown text has an adjuster (the announcement's remote words are hidden here).
        if (o.GetComponent<engine::Text>()) {
            EXPECT_TRUE(o.GetComponent<F::UguiTextAdjuster>() ||
                        o.GetComponent<Tavrek::Helper::ATTDialog::UguiTextAdjuster>())
                << o.name() << " has no adjuster";
        }
        return false;
    });
    ASSERT_GE(adjusters.size(), 20u);
    for (F::UguiTextAdjuster* adjuster : adjusters) {
        SCOPED_TRACE(adjuster->sceneObject().name());
        const engine::Text& text = *adjuster->sceneObject().GetComponent<engine::Text>();
        EXPECT_EQ(adjuster->englishFont, english);
        EXPECT_EQ(text.font, ja ? nullptr : english);
        if (adjuster->englishText.empty()) continue;  // the same in both (the stage numbers)
        if (ja)
            EXPECT_NE(text.text, adjuster->englishText);
        else
            EXPECT_EQ(text.text, adjuster->englishText);
    }
    // The title's name: "Fyndle" in English; in Japanese set letter by letter, the small ぃ
    // drawn smaller than the full-size kana so that it does not read as い.
    if (ja) {
        std::string name;
        std::vector<int> sizes;
        for (const auto& letter : Object("CanvasTitle/FitArea/Logo/Name").children()) {
            name += letter->GetComponent<engine::Text>()->text;
            sizes.push_back(letter->GetComponent<engine::Text>()->fontSize);
        }
        EXPECT_EQ(name, "ふぃんどる");
        ASSERT_EQ(sizes.size(), 5u);
        EXPECT_LT(sizes[1], sizes[0] * 3 / 4);
        EXPECT_EQ(sizes[0], sizes[2]);
    } else {
        EXPECT_EQ(Object("CanvasTitle/FitArea/Logo/Name").GetComponent<engine::Text>()->text,
                  "Fyndle");
    }
    // The name is centred on the banner's cream middle (a little below the badge's centre, which
    // has the bunny and the stars above it) and ends left of the bunny, on the right quarter.
    const engine::Rect logo =
        Object("CanvasTitle/FitArea/Logo").GetComponent<engine::UiRect>()->screenRect();
    const engine::Rect name =
        Object("CanvasTitle/FitArea/Logo/Name").GetComponent<engine::UiRect>()->screenRect();
    const float middle = (name.y + name.height * 0.5f - logo.y) / logo.height;  // from the bottom
    EXPECT_GT(middle, 0.45f);
    EXPECT_LT(middle, 0.58f);
    EXPECT_LE(name.x + name.width, logo.x + logo.width * 0.75f);
    EXPECT_EQ(Object("CanvasLoading/FitArea/Label").GetComponent<engine::Text>()->text,
              ja ? "よみこみちゅう…" : "Loading…");
    EXPECT_TRUE(english->HasGlyph(U'…'));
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

// The settings rows: each label's words fit its box, clear of its switch, and the switches keep
// inside the panel's border (its art has a wide rim).
TEST_P(GameScenesTest, SettingsLabelsAndSwitchesKeepClearOfEachOtherAndOfThePanelsEdge) {
    const std::string frame = "CanvasSettings/Settings/FitArea/Frame/";
    const engine::Rect panel = Object(frame + "Panel").GetComponent<engine::UiRect>()->screenRect();
    for (const char* row : {"ToggleMusic", "ToggleSE"}) {
        SCOPED_TRACE(row);
        auto& label = *Object(frame + row + "Label").GetComponent<engine::Text>();
        const engine::Rect labelRect =
            label.sceneObject().GetComponent<engine::UiRect>()->screenRect();
        const engine::Rect toggle =
            Object(frame + row).GetComponent<engine::UiRect>()->screenRect();
        const engine::Rect icon =
            Object(frame + row + "Icon").GetComponent<engine::UiRect>()->screenRect();
        const float unit =
            labelRect.width / label.sceneObject().GetComponent<engine::UiRect>()->sizeDelta.x;
        const float words =
            static_cast<float>(label.fontInUse()->MeasureWidth(label.text, label.fontSize)) * unit;
        EXPECT_LE(words, labelRect.width) << label.text << " is cut";
        EXPECT_LE(labelRect.x + labelRect.width, toggle.x) << "the label runs under the switch";
        EXPECT_LE(icon.x + icon.width, labelRect.x) << "the icon runs under the label";
        EXPECT_GE(icon.x, panel.x + panel.width * 0.06f) << "the icon touches the panel's edge";
        EXPECT_LE(toggle.x + toggle.width, panel.x + panel.width * 0.94f)
            << "the switch touches the panel's edge";
    }
}

// The back key, screen by screen, in the order a child meets them: on each, one press does what
// the screen's own Back or close button does, with its sound, and nothing on the title or while
// the loading canvas covers a change.
TEST_P(GameScenesTest, TheBackKeyDoesWhatTheShownScreensBackOrCloseButtonDoes) {
    const auto lineOpen = [] { return SceneObject::FindActive("CanvasLine") != nullptr; };
    auto* loading = Object("CanvasLoading").GetComponent<F::UguiCanvasLoading>();
    const struct {
        const char* screen;
        std::function<void()> reach;
        const char* sound;  // null: the key does nothing; empty: it acts without a sound
        std::function<bool()> after;
    } cases[] = {
        {"title", [] {}, nullptr, [] { return Shown("CanvasTitle") && !Shown("CanvasSettings"); }},
        {"settings over the title", [] { Click("CanvasTitle/FitArea/ButtonSettings"); },
         "se:button_cancel", [] { return !Shown("CanvasSettings") && Shown("CanvasTitle"); }},
        {"credit view",
         [this] {
             Click("CanvasTitle/FitArea/ButtonSettings");
             Run(0.5);
             Click("CanvasSettings/Settings/FitArea/Frame/ButtonCredit");
         },
         "se:button_cancel", [] { return !Shown("CanvasSettings") && Shown("CanvasTitle"); }},
        {"sharing canvas", [] { Click("CanvasTitle/FitArea/ButtonShare"); },
         "" /* its close is silent */, [lineOpen] { return !lineOpen() && Shown("CanvasTitle"); }},
        {"game select", [] { Click("CanvasTitle/FitArea/ButtonStart"); }, "se:button_cancel",
         [] { return Shown("CanvasTitle") && !Shown("CanvasGameSelect"); }},
        {"settings over the game select",
         [this] {
             Click("CanvasTitle/FitArea/ButtonStart");
             Run(0.7);
             Click("CanvasGameSelect/FitArea/ButtonSettings");
         },
         "se:button_cancel", [] { return !Shown("CanvasSettings") && Shown("CanvasGameSelect"); }},
        {"stage select", [] { Click("CanvasGameSelect/FitArea/ButtonGame02"); }, "se:button_cancel",
         [] { return Shown("CanvasGameSelect") && !Shown("CanvasStageSelectGame02"); }},
        {"loading canvas",
         [this] {
             Click("CanvasGameSelect/FitArea/ButtonGame01");
             Run(0.7);
             Click("CanvasStageSelectGame01/FitArea/ButtonGame0101");
             Run(0.5);
         },
         nullptr, [loading] { return loading->isShown(); }},
        {"game screen", [this] { Run(1.5); }, "se:button_cancel",
         [] { return Shown("CanvasGameSelect") && !Loaded("Game0101"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        c.reach();
        // Every fade and slide has ended, except the loading canvas's, which is the point.
        if (std::string(c.screen) != "loading canvas") Run(0.7);
        sounds.clear();
        engine::BackKey::Push();
        Step();
        if (c.sound && *c.sound)
            EXPECT_EQ(sounds, (std::vector<std::string>{c.sound}));
        else
            EXPECT_TRUE(sounds.empty());
        Run(c.sound ? 1.5 : 0.1);
        EXPECT_TRUE(c.after());
        EXPECT_EQ(engine::BackKey::pending(), 0) << "no press is left over for a later screen";
    }
}

// The parental gate in front of every way out: off, a press leaves at once; on, it asks first,
// the right answer leaves, and a wrong answer, the close button or the back key keep the child
// where they were, the screen's own dialog still up.
TEST_P(GameScenesTest, TheParentalGateAsksBeforeEveryWayOutAndKeepsTheChildInOnARefusal) {
    auto* controller = Object("TitleController").GetComponent<F::TitleController>();
    // The title's root objects, found whether active or not.
    const auto root = [](const char* name) -> SceneObject& {
        for (SceneObject* o : engine::SceneManager::GetSceneByName("Title")->GetRootObjects())
            if (o->name() == name) return *o;
        throw std::runtime_error(std::string("no root ") + name);
    };
    auto* gate = root("CanvasParentalGate").GetComponent<F::ParentalGate>();
    ASSERT_NE(gate, nullptr);
    const auto urls = [] { return engine::Application::openedUrls().size(); };
    const auto shared = [] {
        return engine::NativeBridge::CallsTo("com.tavrek.helper.LinePlatformUtility",
                                             "kickLineSend")
            .size();
    };
    const auto reviewUp = [] { return SceneObject::FindActive("CanvasReviewDialog") != nullptr; };
    const auto announcementUp = [] {
        return SceneObject::FindActive("CanvasCommonDialog") != nullptr;
    };
    const struct {
        const char* way;
        std::function<void()> press;         // from the title, up to the press of the way out
        std::function<std::size_t()> count;  // grows by one when the way out was taken
        std::function<bool()> stillThere;    // the screen the child was on, after a refusal
    } ways[] = {
        {"more apps", [] { Click("CanvasTitle/FitArea/ButtonMoreApps"); }, urls,
         [] { return Shown("CanvasTitle"); }},
        {"sharing",
         [this] {
             Click("CanvasTitle/FitArea/ButtonShare");
             Run(0.1);
             Click("CanvasLine/FitArea/Frame/ButtonLineSend");
             Run(0.5);  // the press animation hands over after 0.35 s
         },
         shared, [] { return SceneObject::FindActive("CanvasLine") != nullptr; }},
        {"review yes",
         [controller] {
             controller->ReviewRequestDialogOpen();
             Click("CanvasReviewDialog/FitArea/Frame/ButtonYes");
         },
         urls, reviewUp},
        {"announcement address",
         [root] {
             SceneObject& canvas = root("CanvasCommonDialog");
             Tavrek::Helper::CommonDialog::CommonDialog::CommonDialogSettings record;
             record.isDisplay = true;
             record.caption = "News";
             record.button1Text = "Look";
             record.button1Type = 2;  // opens and stays up
             record.button1Url = "https://maker.example/news";
             canvas.GetComponent<Tavrek::Helper::CommonDialog::CommonDialog>()->SetUpDialog(record,
                                                                                            {});
             canvas.SetActive(true);
             Click("CanvasCommonDialog/CommonDialog/Frame/1Button/Button");
         },
         urls, announcementUp},
    };
    const auto backToTitle = [&] {
        if (auto* line = SceneObject::FindActive("CanvasLine")) line->SetActive(false);
        if (auto* review = SceneObject::FindActive("CanvasReviewDialog")) review->SetActive(false);
        if (auto* dialog = SceneObject::FindActive("CanvasCommonDialog")) dialog->SetActive(false);
        Run(0.6);
    };
    // A wrong two-digit answer: the right one plus one, kept to two digits.
    const auto wrong = [&] {
        return gate->expectedAnswer() == 18 ? 17 : gate->expectedAnswer() + 1;
    };
    const auto type = [&](int n) {
        Click("CanvasParentalGate/FitArea/Frame/Key" + std::to_string(n / 10));
        Click("CanvasParentalGate/FitArea/Frame/Key" + std::to_string(n % 10));
    };
    const struct {
        const char* answer;
        std::function<void()> act;
        bool leaves;
    } answers[] = {
        {"right", [&] { type(gate->expectedAnswer()); }, true},
        {"wrong", [&] { type(wrong()); }, false},
        {"close", [] { Click("CanvasParentalGate/FitArea/Frame/ButtonClose"); }, false},
        {"back key",
         [this] {
             engine::BackKey::Push();
             Step();
         },
         false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Off (the default build): the way out is taken at once, and no question is asked.
        gate->gateOn = false;
        std::size_t before = way.count();
        way.press();
        EXPECT_EQ(way.count(), before + 1);
        EXPECT_FALSE(gate->isOpen());
        backToTitle();
        gate->gateOn = true;
        for (const auto& answer : answers) {
            SCOPED_TRACE(answer.answer);
            before = way.count();
            way.press();
            ASSERT_TRUE(gate->isOpen());
            EXPECT_EQ(way.count(), before) << "nothing leaves before the answer";
            answer.act();
            Run(0.1);
            EXPECT_FALSE(gate->isOpen());
            EXPECT_EQ(way.count(), before + (answer.leaves ? 1 : 0));
            if (!answer.leaves) {
                EXPECT_TRUE(way.stillThere());
            }
            backToTitle();
        }
    }
}

// The question is one a reader answers: the sum written out in the device's language, with no
// digit in it for a child who knows only those.
TEST(ParentalGateQuestion, IsWrittenInWordsInEitherLanguage) {
    const struct {
        int first, second;
        bool japanese;
        const char* text;
    } cases[] = {
        {7, 5, true, "七足す五は いくつ？"},
        {7, 5, false, "What is seven plus five?"},
        {9, 9, false, "What is nine plus nine?"},
    };
    for (const auto& c : cases) {
        const std::string q = F::ParentalGate::QuestionText(c.first, c.second, c.japanese);
        EXPECT_EQ(q, c.text);
        EXPECT_EQ(q.find_first_of("0123456789"), std::string::npos);
    }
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
        ASSERT_EQ(engine::EventSystem::Raycast(bounds->center()).object.get(), &Object(button))
            << button << " is covered";
        engine::EventSystem::Inject({engine::PointerEvent::Type::Down, bounds->center(), 0});
        engine::EventSystem::Inject({engine::PointerEvent::Type::Up, bounds->center(), 0});
    };
    auto settle = [&] {
        Step();  // the frame whose input phase delivers what was tapped
        for (int i = 0; i < 600 && manager->transitionRunning(); ++i) Step();
        Run(0.5);
    };
    const std::string back = "CanvasGame/FitArea/ButtonBack",
                      retry = "CanvasGame/FitArea/ButtonRetry";
    for (const std::string& first : {back, retry}) {
        for (const std::string& second : {back, retry}) {
            for (int gap = 0; gap <= 10; ++gap) {
                SCOPED_TRACE(first + " then " + second + ", " + std::to_string(gap) +
                             " frame(s) apart");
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
                    if (engine::EventSystem::Raycast(
                            engine::automation::ScreenBoundsOf(*o)->center())
                            .object.get() == o) {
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
                EXPECT_EQ(static_cast<int>(started.size()), stageLoads)
                    << "each load of the stage starts it once";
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
    EXPECT_LE(safe.y + banner->GetHeightInPixels(), area.y + 0.01f)
        << "the banner reaches into the game area";

    constexpr float kSlack = 0.5f;
    int checked = 0;
    for (SceneObject* o : EveryObject()) {
        const bool control =
            o->GetComponent<engine::Button>() || o->GetComponent<F::UguiCheckToggle>();
        const bool words = o->GetComponent<engine::Text>() != nullptr;
        if (!control && !words) continue;
        const engine::Rect r = o->GetComponent<engine::UiRect>()->screenRect();
        // A caption's box is wider than its button and its centred words; only its height counts.
        const bool across = words && !control ? true
                                              : r.x >= area.x - kSlack &&
                                                    r.x + r.width <= area.x + area.width + kSlack;
        EXPECT_TRUE(across && r.y >= area.y - kSlack &&
                    r.y + r.height <= area.y + area.height + kSlack)
            << o->name() << " at (" << r.x << ", " << r.y << ", " << r.width << ", " << r.height
            << ") leaves the game area (" << area.x << ", " << area.y << ", " << area.width << ", "
            << area.height << ")";
        checked += control ? 1 : 0;
    }
    EXPECT_GE(checked, 30);

    // The band node spans the bottom of the screen up to the game area.
    const engine::Rect band =
        Object("CanvasBanner/BannerArea").GetComponent<engine::UiRect>()->screenRect();
    EXPECT_NEAR(band.y, 0, kSlack);
    EXPECT_NEAR(band.height, area.y, kSlack);
    EXPECT_NEAR(band.width, w, kSlack);
}

INSTANTIATE_TEST_SUITE_P(Profiles, GameAreaTest,
                         ::testing::Values("android-phone-ja", "android-phone-en",
                                           "android-phone-cutout-en", "android-tablet-en",
                                           "ios-phone-en", "desktop"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Stage content at its start keeps clear of the game screen's corner buttons: every loose piece
// of the drag stages, in the world the fitted camera shows, on every profile.
class StageClearOfButtonsTest : public GameScenesTest {};

TEST_P(StageClearOfButtonsTest, LoosePiecesStartClearOfBackAndRetry) {
    Run(0.5);  // the banner has loaded and the game area and the world camera are fitted
    F::GameManager::ResetSceneControllers();
    const engine::Camera* camera = nullptr;
    SceneObject::ForEachActiveObject([&](SceneObject& o) {
        if (auto* c = o.GetComponent<engine::Camera>(); c && c->isMain) camera = c;
        return camera != nullptr;
    });
    ASSERT_NE(camera, nullptr);
    // The buttons' rectangles in world units.
    const auto worldRect = [camera](const engine::Rect& r) {
        const engine::Vec3 a = camera->ScreenToWorldPoint({r.x, r.y, 0});
        const engine::Vec3 b = camera->ScreenToWorldPoint({r.x + r.width, r.y + r.height, 0});
        return engine::Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    std::vector<std::pair<std::string, engine::Rect>> buttons;
    for (const char* b : {"CanvasGame/FitArea/ButtonBack", "CanvasGame/FitArea/ButtonRetry"})
        buttons.emplace_back(b, worldRect(Object(b).GetComponent<engine::UiRect>()->screenRect()));
    for (const char* stage :
         {"0204", "0206", "0207", "0208", "0209", "0304", "0305", "0306", "0307", "0309"}) {
        SCOPED_TRACE(stage);
        const std::string name = std::string("Game") + stage;
        engine::SceneManager::LoadAsync(name);
        Run(0.1);
        engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
        ASSERT_NE(scene, nullptr);
        scene->Find("GameController")->GetComponent<F::GameController>()->GameStart();
        Run(2.0);
        int pieces = 0;
        SceneObject::ForEachActiveObject([&](SceneObject& o) {
            if (o.scene() != scene) return false;
            auto* d = o.GetComponent<F::Draggable>();
            auto* box = o.GetComponent<engine::BoxCollider2D>();
            if (!d || !d->canDrag || !box) return false;
            ++pieces;
            const engine::Vec3 p = o.transform().position();
            const engine::Vec3 sc = o.transform().lossyScale();
            const float hw = box->size.x * sc.x / 2, hh = box->size.y * sc.y / 2;
            for (const auto& [button, r] : buttons) {
                // A little air between them, so a finger on the piece's edge does not land on the
                // button.
                constexpr float kGap = 0.2f;
                const bool apart = p.x + hw + kGap <= r.x || p.x - hw - kGap >= r.x + r.width ||
                                   p.y + hh + kGap <= r.y || p.y - hh - kGap >= r.y + r.height;
                EXPECT_TRUE(apart)
                    << o.name() << " starts under " << button << ": piece top " << p.y + hh << " x "
                    << p.x - hw << ".." << p.x + hw << ", button bottom " << r.y << " x " << r.x
                    << ".." << r.x + r.width;
            }
            return false;
        });
        EXPECT_GE(pieces, 4);
        engine::SceneManager::UnloadAsync(name);
        Run(0.1);
    }
}

// A pairs card's cover, raised or lifted when the card opens, stays clear of the corner buttons.
TEST_P(StageClearOfButtonsTest, OpenedCardCoversStayClearOfBackAndRetry) {
    Run(0.5);
    F::GameManager::ResetSceneControllers();
    // The fixture registers a small stand-in scene for the first pairs stage; the real ones are
    // registered again.
    Tavrek::Fyndle17::GameArt art(FYNDLE_ASSETS_DIR, {});
    F::Scenes::RegisterPairsStages(art);
    const engine::Camera* camera = nullptr;
    SceneObject::ForEachActiveObject([&](SceneObject& o) {
        if (auto* c = o.GetComponent<engine::Camera>(); c && c->isMain) camera = c;
        return camera != nullptr;
    });
    ASSERT_NE(camera, nullptr);
    std::vector<std::pair<std::string, engine::Rect>> buttons;
    for (const char* b : {"CanvasGame/FitArea/ButtonBack", "CanvasGame/FitArea/ButtonRetry"}) {
        const engine::Rect r = Object(b).GetComponent<engine::UiRect>()->screenRect();
        const engine::Vec3 lo = camera->ScreenToWorldPoint({r.x, r.y, 0});
        const engine::Vec3 hi = camera->ScreenToWorldPoint({r.x + r.width, r.y + r.height, 0});
        buttons.emplace_back(b, engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
    }
    for (const char* stage : {"0101", "0102", "0103", "0104", "0105"}) {
        SCOPED_TRACE(stage);
        const std::string name = std::string("Game") + stage;
        engine::SceneManager::LoadAsync(name);
        Run(0.1);
        engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
        ASSERT_NE(scene, nullptr);
        scene->Find("GameController")->GetComponent<F::GameController>()->GameStart();
        Run(4.0);  // dealt
        std::vector<F::Item01*> items;
        SceneObject::ForEachActiveObject([&](SceneObject& o) {
            if (o.scene() == scene)
                if (auto* item = o.GetComponent<F::Item01>()) items.push_back(item);
            return false;
        });
        EXPECT_EQ(items.size(), 8u);
        for (F::Item01* item : items) {
            item->DoOpenAnimation();
            Run(0.6);
            SceneObject* cover = item->normalFig.get();
            auto* renderer = cover ? cover->GetComponent<engine::SpriteRenderer>() : nullptr;
            ASSERT_NE(renderer, nullptr);
            // The bounds of the (possibly turned) cover picture.
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const engine::Vec3& c : renderer->WorldCorners()) {
                x0 = std::min(x0, c.x);
                y0 = std::min(y0, c.y);
                x1 = std::max(x1, c.x);
                y1 = std::max(y1, c.y);
            }
            for (const auto& [button, r] : buttons) {
                const bool apart =
                    x1 <= r.x || x0 >= r.x + r.width || y1 <= r.y || y0 >= r.y + r.height;
                EXPECT_TRUE(apart)
                    << "an opened cover reaches under " << button << ": cover " << x0 << ".." << x1
                    << " x " << y0 << ".." << y1 << ", button bottom " << r.y;
            }
            item->DoCloseAnimation();
            Run(0.6);
        }
        engine::SceneManager::UnloadAsync(name);
        Run(0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, StageClearOfButtonsTest,
                         ::testing::Values("android-phone-ja", "android-tablet-en",
                                           "android-phone-en", "android-phone-cutout-en",
                                           "ios-phone-en", "desktop"),
                         [](const ::testing::TestParamInfo<const char*>& profile) {
                             std::string n = profile.param;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

INSTANTIATE_TEST_SUITE_P(Profiles, GameScenesTest,
                         ::testing::Values("android-phone-ja", "android-tablet-en"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
