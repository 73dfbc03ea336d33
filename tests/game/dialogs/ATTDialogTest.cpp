// The tracking-permission explanation on its real canvas: language set-up at creation, which
// frame each type shows, hiding, the Android entry points that start nothing, and the report
// of the system prompt's answer.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../analytics/AnalyticsRecorder.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"
#include "game/dialogs/ATTDialog.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/scenes/ATTDialogScene.h"
#include "game/scenes/GameArt.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"

namespace {

namespace F = Tavrek::Fyndle17;
namespace A = Tavrek::Helper::ATTDialog;
using engine::SceneObject;
using services::remoteconfig::RemoteConfig;
using services::remoteconfig::ScriptedRemoteConfig;
using Tavrek::Helper::Firebase::FirebaseAnalyticsUtility;
using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;

// Title, caption and button text of each of the three frames, in that order. Index 0 is the first
// frame's title, whose font the English test replaces. Frames 2 and 3 hold their title under
// Upper, beside the figure.
const std::vector<std::string> kTexts = {
    "ATTDialog/Frame/Title",        "ATTDialog/Frame/Caption",  "ATTDialog/Frame/Button/Text",
    "ATTDialog/Frame2/Upper/Title", "ATTDialog/Frame2/Caption", "ATTDialog/Frame2/Button/Text",
    "ATTDialog/Frame3/Upper/Title", "ATTDialog/Frame3/Caption", "ATTDialog/Frame3/Button/Text",
};
// The first frame has no figure, so there are two.
const std::vector<std::string> kFigures = {"ATTDialog/Frame2/Upper/Fig",
                                           "ATTDialog/Frame3/Upper/Fig"};

// Puts a scripted remote config and the two Firebase components in place before a test builds the
// canvas. The canvas is left to Build, because the language and the remote values have to be
// settled first.
class ATTDialogTest : public analytics_tests::AnalyticsTest {
  protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        remote =
            std::make_shared<ScriptedRemoteConfig>(ScriptedRemoteConfig::Completion::Immediate);
        // Installed before the components below are created, so that they meet the scripted config
        // from the start.
        RemoteConfig::SetInstance(remote);
        SceneObject::Create("FirebaseAnalyticsUtility").AddComponent<FirebaseAnalyticsUtility>();
        SceneObject::Create("FirebaseRemoteConfigVariables")
            .AddComponent<FirebaseRemoteConfigVariables>(false);
        art = std::make_unique<F::GameArt>(FYNDLE_ASSETS_DIR, std::vector<std::string>{"menu"});
    }
    void TearDown() override {
        AnalyticsTest::TearDown();
        // The config is shared through a static setter, so it is cleared after the base has torn
        // down and does not reach the next test.
        RemoteConfig::SetInstance(nullptr);
    }

    // Builds the canvas on a device with `language` and runs one frame.
    void Build(engine::SystemLanguage language = engine::SystemLanguage::Japanese) {
        engine::DeviceProfile profile;
        profile.platform = engine::RuntimePlatform::Android;
        profile.systemLanguage = language;
        // Must come before the canvas is built, since the dialog hands the language to its
        // adjusters at creation.
        engine::Application::ApplyDeviceProfile(profile);
        canvas = &F::Scenes::BuildATTDialog(*main, *art);
        Step();
        // Drops the calls recorded during start-up, so a test sees only what its own actions
        // report.
        analytics->Clear();
    }

    SceneObject& canvasObject() { return canvas->sceneObject(); }
    A::ATTDialog& dialog() { return *canvasObject().GetComponent<A::ATTDialog>(); }
    SceneObject& Child(const std::string& path) {
        // Paths start below the canvas object. Hidden objects are found too, which the tests need
        // because the dialog starts hidden.
        SceneObject* o = canvasObject().Find(path);
        // Throwing names the wrong path in the test's failure, where a null pointer would only
        // crash.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // Asks the dialog root below the canvas, because hiding leaves the canvas object itself
    // active.
    bool shown() { return Child("ATTDialog").activeSelf(); }
    // "alpha/interactable/blocks" of a frame's canvas group.
    std::string FrameState(const std::string& path) {
        const auto* g = Child(path).GetComponent<engine::CanvasGroup>();
        if (!g) throw std::runtime_error("no canvas group on " + path);
        // The alpha is multiplied by ten and cut to an integer: 1.0 gives "10", 0.5 would give "5"
        // and 0 gives "0". A fully usable frame therefore reads "10/yes/yes".
        return std::to_string(static_cast<int>(g->alpha * 10)) +
               (g->interactable ? "/yes" : "/no") + (g->blocksRaycasts ? "/yes" : "/no");
    }
    std::string TextOf(const std::string& path) {
        return Child(path).GetComponent<engine::Text>()->text;
    }

    std::shared_ptr<ScriptedRemoteConfig> remote;
    std::unique_ptr<F::GameArt> art;
    // Null until Build runs. Tests that destroy the canvas object build a new one before they use
    // this again.
    engine::Canvas* canvas = nullptr;
};

TEST_F(ATTDialogTest, TheCanvasIsADialogCanvasOverTheOthers) {
    Build();
    EXPECT_EQ(canvasObject().name(), "CanvasATTDialog");
    // The announcement dialog's canvas has order 50, so 60 places this one above it.
    EXPECT_EQ(canvas->sortOrder, 60);
    EXPECT_TRUE(canvasObject().activeSelf());
    for (const std::string& path : kTexts) {
        EXPECT_NE(Child(path).GetComponent<engine::Text>(), nullptr) << path;
        EXPECT_FALSE(TextOf(path).empty()) << path;
        // The English words live in the adjuster next to each text, so a text without them would
        // have nothing to switch to.
        EXPECT_FALSE(Child(path).GetComponent<A::UguiTextAdjuster>()->englishText.empty()) << path;
    }
    for (const std::string& path : kFigures) {
        ASSERT_NE(Child(path).GetComponent<engine::Image>(), nullptr) << path;
        EXPECT_NE(Child(path).GetComponent<engine::Image>()->sprite, nullptr) << path;
    }
    for (const char* button :
         {"ATTDialog/Frame/Button", "ATTDialog/Frame2/Button", "ATTDialog/Frame3/Button"})
        EXPECT_NE(Child(button).GetComponent<engine::Button>(), nullptr) << button;
}

TEST_F(ATTDialogTest, CreationGivesTheLanguageToTheElevenAdjustersInOrderAndHidesTheDialog) {
    // The flag is true for a figure, which needs an image adjuster, and false for a text. The
    // first frame gives three entries and the other two give four each, which makes eleven.
    const std::vector<std::pair<std::string, bool>> expectedOrder = {
        {"ATTDialog/Frame/Title", false},        {"ATTDialog/Frame/Caption", false},
        {"ATTDialog/Frame/Button/Text", false},  {"ATTDialog/Frame2/Upper/Title", false},
        {"ATTDialog/Frame2/Upper/Fig", true},    {"ATTDialog/Frame2/Caption", false},
        {"ATTDialog/Frame2/Button/Text", false}, {"ATTDialog/Frame3/Upper/Title", false},
        {"ATTDialog/Frame3/Upper/Fig", true},    {"ATTDialog/Frame3/Caption", false},
        {"ATTDialog/Frame3/Button/Text", false},
    };
    ASSERT_EQ(A::ATTDialog::kLanguageTargets.size(), expectedOrder.size());
    // Compares by index, so a changed order fails even when the same paths are present.
    for (std::size_t i = 0; i < expectedOrder.size(); ++i) {
        EXPECT_EQ(A::ATTDialog::kLanguageTargets[i].path, expectedOrder[i].first) << i;
        EXPECT_EQ(A::ATTDialog::kLanguageTargets[i].image, expectedOrder[i].second) << i;
    }

    struct Case {
        engine::SystemLanguage language;
        bool ja;
    };
    // Chinese is here to show that the flag means Japanese or not: every other language is treated
    // like English.
    for (const Case c : {Case{engine::SystemLanguage::Japanese, true},
                         Case{engine::SystemLanguage::English, false},
                         Case{engine::SystemLanguage::Chinese, false}}) {
        Build(c.language);
        for (const auto& [path, image] : expectedOrder) {
            SceneObject& o = Child(path);
            if (image) {
                ASSERT_NE(o.GetComponent<A::UguiImageAdjuster>(), nullptr) << path;
                EXPECT_EQ(o.GetComponent<A::UguiImageAdjuster>()->isJA, c.ja) << path;
            } else {
                ASSERT_NE(o.GetComponent<A::UguiTextAdjuster>(), nullptr) << path;
                EXPECT_EQ(o.GetComponent<A::UguiTextAdjuster>()->isJA, c.ja) << path;
            }
        }
        EXPECT_FALSE(shown());
        // The old canvas has to be gone before the next language is built. Destroy waits for the
        // end of the frame, hence the Step.
        engine::Destroy(canvasObject());
        Step();
    }
}

TEST_F(ATTDialogTest, ShowDialogLetsOneFrameShowAndTakeInput) {
    Build();
    struct Case {
        int32_t type;
        const char* frame1;
        const char* frame2;
        const char* frame3;
    };
    const char* on = "10/yes/yes";
    const char* off = "0/no/no";
    // Types 2 and 3 pick their own frame and any other value tried, 0, 7 and -1 included, falls
    // back to the first. The dialog is not hidden between cases, so each call must also switch off
    // the frame left by the one before. The closing 3 repeats the opening one to show that the way
    // back from the first frame works too.
    for (const Case c : {Case{3, off, off, on}, Case{2, off, on, off}, Case{1, on, off, off},
                         Case{0, on, off, off}, Case{7, on, off, off}, Case{-1, on, off, off},
                         Case{3, off, off, on}}) {
        // The states are read without a Step, so ShowDialog has to set the canvas groups within
        // the call.
        dialog().ShowDialog(c.type);
        EXPECT_TRUE(shown()) << c.type;
        EXPECT_EQ(FrameState("ATTDialog/Frame"), c.frame1) << c.type;
        EXPECT_EQ(FrameState("ATTDialog/Frame2"), c.frame2) << c.type;
        EXPECT_EQ(FrameState("ATTDialog/Frame3"), c.frame3) << c.type;
    }
}

TEST_F(ATTDialogTest, HideDialogDeactivatesTheDialogRootOnly) {
    Build();
    dialog().ShowDialog(2);
    Step();
    dialog().HideDialog();
    EXPECT_FALSE(shown());
    // Only the child root is switched off. If the canvas object went inactive as well, showing the
    // root again would put nothing on screen.
    EXPECT_TRUE(canvasObject().activeSelf());
    dialog().HideDialog();  // hiding twice is harmless
    EXPECT_FALSE(shown());
    dialog().ShowDialog(2);
    EXPECT_TRUE(shown());
}

TEST_F(ATTDialogTest, TheAndroidEntryPointsStartNothingWhateverTheRemoteValues) {
    // Remote values arrive as strings and are read back below as a bool and integers. They are
    // chosen to favour showing: switched on, a valid type and a start count of zero. The dialog
    // staying hidden then cannot be put down to the configuration.
    remote->SetActive({{"TrackingPermissionDialog_on", "true"},
                       {"TrackingPermissionDialog_type", "2"},
                       {"TrackingPermissionDialog_startCount", "0"}});
    Build();
    EXPECT_TRUE(dialog().TrackingPermissionDialog_on());
    EXPECT_EQ(dialog().TrackingPermissionDialog_type(), 2);
    EXPECT_EQ(dialog().TrackingPermissionDialog_startCount(), 0);

    dialog().FirebaseRemoteConfigFetchEnd();
    dialog().ActionButton();
    // Several frames pass so that work postponed to a later frame would show up as well.
    Frames(5);
    EXPECT_FALSE(shown());

    // Pressed while shown, the button neither hides the dialog nor changes its frames.
    dialog().ShowDialog(2);
    Step();
    // Invokes the click event directly, which runs whatever the scene builder attached to this
    // button.
    Child("ATTDialog/Frame2/Button").GetComponent<engine::Button>()->onClick.Invoke();
    Frames(5);
    EXPECT_TRUE(shown());
    EXPECT_EQ(FrameState("ATTDialog/Frame2"), "10/yes/yes");
    EXPECT_EQ(FrameState("ATTDialog/Frame"), "0/no/no");
    // Build cleared the recorder, so an empty list means that neither the entry points nor the
    // button reported anything.
    EXPECT_TRUE(analytics->calls().empty());
}

TEST_F(ATTDialogTest, TheRemoteValuesReadAsTheirDefaultsWhenNothingWasFetched) {
    Build();
    // The test sets no active values, so these are the fallbacks: off, type 0 and a start count of
    // 2. Type 0 would lead ShowDialog to the first frame.
    EXPECT_FALSE(dialog().TrackingPermissionDialog_on());
    EXPECT_EQ(dialog().TrackingPermissionDialog_type(), 0);
    EXPECT_EQ(dialog().TrackingPermissionDialog_startCount(), 2);
}

TEST_F(ATTDialogTest, ThePromptsAnswerIsReportedAndHidesTheDialog) {
    Build();
    struct Case {
        int32_t status;
        const char* text;
    };
    // Covers the four named answers and -1, which stands for a number outside them and is reported
    // as "undefined".
    for (const Case c : {Case{3, "authorized"}, Case{2, "denied"}, Case{1, "restricted"},
                         Case{0, "notDetermined"}, Case{-1, "undefined"}}) {
        // Shown again for every case, since the previous answer hid the dialog and the last check
        // would otherwise pass without the callback doing anything.
        dialog().ShowDialog(1);
        analytics->Clear();
        log->Clear();
        dialog().ATTCallBack(c.status);
        // The whole list is compared, so the order counts: the user property is set before the
        // event is sent, and nothing else may be recorded. For status 2 both entries carry
        // "denied".
        const std::vector<std::string> expected = {
            std::string("property current_att_status=") + c.text,
            std::string("event ATTDialogCallback(att_status=") + c.text + ")",
        };
        EXPECT_EQ(analytics->calls(), expected) << c.status;
        // The log keeps the raw number, while analytics gets the word.
        EXPECT_TRUE(
            log->Contains(engine::LogLevel::Info, "CallBackStatus: " + std::to_string(c.status)))
            << c.status;
        EXPECT_FALSE(shown()) << c.status;
    }
}

TEST_F(ATTDialogTest, TheUserPropertiesAreForwarded) {
    Build();
    dialog().SetUserPropertyATTStatus(2);
    // The version is a float but must be reported in its short form, without trailing zeros.
    dialog().SetUserPropertyIOSVersion(14.5f);
    EXPECT_EQ(analytics->Property("current_att_status"), "denied");
    EXPECT_EQ(analytics->Property("ios_version"), "14.5");
}

TEST_F(ATTDialogTest, AnEnglishDeviceGetsTheEnglishWordsAndFiguresWhenTheDialogIsFirstShown) {
    struct Case {
        engine::SystemLanguage language;
        bool english;
    };
    for (const Case c : {Case{engine::SystemLanguage::English, true},
                         Case{engine::SystemLanguage::Japanese, false}}) {
        Build(c.language);
        // The built texts use the default font (null); any loaded font tells the swap apart.
        std::shared_ptr<engine::Font> englishFont = engine::Font::Default();
        ASSERT_NE(englishFont, nullptr) << "no font installed";
        // An empty sprite is enough because sprites are compared by pointer. It has no useful
        // size, which is why dontChangeSize is set below.
        auto englishSprite = std::make_shared<engine::Sprite>();
        auto& titleAdjuster = *Child("ATTDialog/Frame/Title").GetComponent<A::UguiTextAdjuster>();
        titleAdjuster.englishFont = englishFont;
        auto& figAdjuster =
            *Child("ATTDialog/Frame2/Upper/Fig").GetComponent<A::UguiImageAdjuster>();
        figAdjuster.spriteForEnglish = englishSprite;
        figAdjuster.dontChangeSize = true;
        figAdjuster.engOffset = {12, -7};

        std::vector<std::string> built;
        for (const std::string& path : kTexts) built.push_back(TextOf(path));
        // Gives the figure a known start that is not zero, so a move by the offset differs from a
        // jump to the offset. On the English device (30, 140) plus (12, -7) ends at (42, 133).
        Child("ATTDialog/Frame2/Upper/Fig").GetComponent<engine::UiRect>()->anchoredPosition = {
            30, 140};
        const engine::SpritePtr builtSprite =
            Child("ATTDialog/Frame2/Upper/Fig").GetComponent<engine::Image>()->sprite;
        const engine::Vec2 builtPosition =
            Child("ATTDialog/Frame2/Upper/Fig").GetComponent<engine::UiRect>()->anchoredPosition;
        // The adjusters wait for the dialog to be shown, so frames that pass while it is hidden
        // must leave the text alone.
        Frames(3);
        EXPECT_EQ(TextOf(kTexts[0]), built[0]);  // nothing changes while hidden

        // Shown, hidden and shown again: the adjusters act once.
        dialog().ShowDialog(2);
        Step();
        dialog().HideDialog();
        Step();
        dialog().ShowDialog(2);
        Step();
        for (std::size_t i = 0; i < kTexts.size(); ++i) {
            const std::string& en =
                Child(kTexts[i]).GetComponent<A::UguiTextAdjuster>()->englishText;
            // On the Japanese device every text keeps what was built, although its English words
            // are present.
            EXPECT_EQ(TextOf(kTexts[i]), c.english ? en : built[i]) << kTexts[i];
        }
        // A Japanese device keeps the null font, which is the expected value in the second pass.
        EXPECT_EQ(Child(kTexts[0]).GetComponent<engine::Text>()->font,
                  c.english ? englishFont : std::shared_ptr<engine::Font>());
        SceneObject& fig = Child("ATTDialog/Frame2/Upper/Fig");
        EXPECT_EQ(fig.GetComponent<engine::Image>()->sprite,
                  c.english ? englishSprite : builtSprite);
        const engine::Vec2 moved = fig.GetComponent<engine::UiRect>()->anchoredPosition;
        // An adjuster that acted on both showings would add the offset twice and end at 54 instead
        // of 42.
        EXPECT_FLOAT_EQ(moved.x, builtPosition.x + (c.english ? 12.0f : 0.0f));
        EXPECT_FLOAT_EQ(moved.y, builtPosition.y + (c.english ? -7.0f : 0.0f));
        engine::Destroy(canvasObject());
        Step();
    }
}

TEST_F(ATTDialogTest, AnEnglishFigureFollowsItsShowSwitchesAndTakesTheSpritesSizeUnlessKept) {
    struct Case {
        bool showOnlyJa;
        bool showOnlyEn;
        bool startEnabled;
        bool dontChangeSize;
        bool enabledAfter;
    };
    // Each start state is the opposite of the result where a switch is set: a Japanese-only figure
    // starts enabled and ends disabled, an English-only one starts disabled and ends enabled. With
    // neither switch the figure stays enabled. The first case also expects the new size, so the
    // sprite's size is taken even when the figure ends up hidden.
    for (const Case c :
         {Case{true, false, true, false, false}, Case{false, true, false, true, true},
          Case{false, false, true, false, true}}) {
        Build(engine::SystemLanguage::English);
        SceneObject& fig = Child("ATTDialog/Frame3/Upper/Fig");
        auto& adjuster = *fig.GetComponent<A::UguiImageAdjuster>();
        adjuster.showOnlyJa = c.showOnlyJa;
        adjuster.showOnlyEn = c.showOnlyEn;
        adjuster.dontChangeSize = c.dontChangeSize;
        // A sprite from the art is needed here because its own size is what the figure takes over.
        adjuster.spriteForEnglish = art->Get("button_pill");
        ASSERT_NE(adjuster.spriteForEnglish, nullptr);
        // Set before the dialog is shown, because the adjuster runs on the first showing and has
        // the last word.
        fig.GetComponent<engine::Image>()->SetEnabled(c.startEnabled);
        const engine::Vec2 builtSize = fig.GetComponent<engine::UiRect>()->sizeDelta;

        dialog().ShowDialog(3);
        Step();
        EXPECT_EQ(fig.GetComponent<engine::Image>()->enabled(), c.enabledAfter);
        const engine::Vec2 size = fig.GetComponent<engine::UiRect>()->sizeDelta;
        if (c.dontChangeSize) {
            EXPECT_FLOAT_EQ(size.x, builtSize.x);
            EXPECT_FLOAT_EQ(size.y, builtSize.y);
        } else {
            // One changed dimension is enough. The check relies on the sprite's size differing
            // from the size the figure was built with.
            EXPECT_FALSE(size.x == builtSize.x && size.y == builtSize.y) << "native size not taken";
        }
        engine::Destroy(canvasObject());
        Step();
    }
}

}  // namespace
