/*
 * Drives the title controller through its public actions and checks what the player would see and
 * hear, plus the saved switches, opened pages and the next scene. The fixture records audio events
 * as strings such as "se:button_main", which pile up until TakeSounds hands them over and empties
 * the list. Fades move only while frames run, so a check placed before Run sees the state right
 * after the call. Run rounds to whole frames of 1/60 s, and the timing checks depend on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TitleSceneFixture.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "game/social/LineController.h"

namespace {

using namespace title_test;
using Strings = std::vector<std::string>;

class TitleControllerTest : public TitleSceneTest {
  protected:
    void SetUp() override {
        TitleSceneTest::SetUp();
        // The manager comes first because the title's first frame takes over the UI camera and the
        // switches set up here.
        MakeGameManager();
        LoadTitle();
        Step();  // first frame: the sound manager's effect source, the title's first frame
        TakeSounds();
    }
};

TEST_F(TitleControllerTest, TitleStartShowsTheTitleAtOnceAndPlaysTheTitleMusic) {
    controller->TitleStart();
    EXPECT_EQ(Shown(), Strings{"CanvasTitle"});
    EXPECT_EQ(TakeSounds(), Strings{"bgm:title"});
    // The recorded delay is the scheduled start minus the audio clock, so the music is due half a
    // second after the call.
    EXPECT_NEAR(lastMusicDelay, 0.5, 1e-6);
}

TEST_F(TitleControllerTest, TitleGameSelectStartShowsTheGameSelectAtOnce) {
    controller->TitleGameSelectStart();
    EXPECT_EQ(Shown(), Strings{"CanvasGameSelect"});
    EXPECT_EQ(TakeSounds(), Strings{"bgm:title"});
}

// Title -> game select -> stage select 02 -> game select -> title: every change fades the old
// screen out in 0.3 s and only then fades the new one in, 0.6 s in all.
TEST_F(TitleControllerTest, ScreensChangeOneAfterTheOtherInSixTenthsOfASecond) {
    controller->TitleStart();
    TakeSounds();

    struct Change {
        std::function<void()> action;
        std::string sound;
        F::UguiCanvas* from;
        F::UguiCanvas* to;
    };
    // Order matters: each row leaves from the screen the row before it ended on.
    const std::vector<Change> changes{
        {[&] { controller->ActionStart(); }, "se:button_main", title, gameSelect},
        {[&] { controller->ActionStageSelect("Game02"); }, "se:button_main", gameSelect, stage02},
        {[&] { controller->ActionBackToStageSelect(); }, "se:button_cancel", stage02, gameSelect},
        {[&] { controller->ActionBackToTitle(); }, "se:button_cancel", gameSelect, title},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.to->sceneObject().name());
        c.action();
        EXPECT_EQ(TakeSounds(), Strings{c.sound});
        // Input leaves the old screen at once, before anything is drawn differently.
        EXPECT_FALSE(c.from->canvasGroup()->interactable);
        EXPECT_FLOAT_EQ(c.from->canvasGroup()->alpha, 1.0f);

        // 17 frames, 0.283 s: one frame short of the 0.3 s fade-out, so the old screen is still
        // faintly visible.
        Run(0.28);
        EXPECT_GT(c.from->canvasGroup()->alpha, 0.0f);
        EXPECT_FLOAT_EQ(c.to->canvasGroup()->alpha, 0.0f);
        // Three more frames make 20, 0.333 s: the old screen is gone and the new one is fading in
        // without input.
        Run(0.05);
        EXPECT_FLOAT_EQ(c.from->canvasGroup()->alpha, 0.0f);
        EXPECT_FALSE(c.to->isShown());
        Run(0.24);
        EXPECT_GT(c.to->canvasGroup()->alpha, 0.0f);
        EXPECT_FALSE(c.to->isShown()) << "input comes on only when the fade ends";
        // The 14 frames above led to 34, two short of the full 36; five more make 39, 0.65 s, so
        // the change is over.
        Run(0.08);
        EXPECT_EQ(Shown(), Strings{c.to->sceneObject().name()});
    }
    // Going back does not clear the choice made in the second row.
    EXPECT_EQ(controller->selectedStageSelectGame.get(), stage02);
}

TEST_F(TitleControllerTest, EachGameKindOpensItsOwnStageSelect) {
    const std::vector<std::pair<std::string, F::UguiCanvas*>> cases{
        {"Game01", stage01}, {"Game02", stage02}, {"Game03", stage03}};
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(kind);
        controller->TitleGameSelectStart();
        controller->ActionStageSelect(kind);
        Run(0.7);
        EXPECT_EQ(controller->selectedStageSelectGame.get(), expected);
        EXPECT_EQ(Shown(), Strings{expected->sceneObject().name()});
        // Shown must list a single name, so this stage select is put away before the next pass
        // starts from the game select.
        expected->Hide();
    }
}

TEST_F(TitleControllerTest, AnUnknownKindKeepsThePreviousStageSelect) {
    controller->TitleGameSelectStart();
    controller->ActionStageSelect("Game09");
    Run(1.0);
    // With no earlier choice there is nothing to fall back on, yet the game select still fades
    // out, which leaves no screen shown.
    EXPECT_FALSE(controller->selectedStageSelectGame);
    EXPECT_TRUE(Shown().empty()) << "nothing to fade in before a valid choice";

    controller->TitleGameSelectStart();
    controller->ActionStageSelect("Game03");
    Run(0.7);
    controller->ActionBackToStageSelect();
    Run(0.7);
    // Kinds are matched by exact case, so "game01" is unknown and the change leads to the stage
    // select kept from before, stage03.
    controller->ActionStageSelect("game01");
    Run(0.7);
    EXPECT_EQ(controller->selectedStageSelectGame.get(), stage03);
    EXPECT_EQ(Shown(), Strings{"CanvasStageSelectGame03"});
}

TEST_F(TitleControllerTest, EveryKindOffersItsFiveStages) {
    using V = std::vector<std::string_view>;
    // Copies the result into a vector so that whole lists are compared. The numbers have gaps,
    // 0205 and 0308 for example, so they cannot be made by counting up.
    auto ids = [](std::string_view kind) {
        auto s = F::TitleController::StageIdentifiers(kind);
        return V(s.begin(), s.end());
    };
    EXPECT_EQ(ids("Game01"), (V{"0101", "0102", "0103", "0104", "0105"}));
    EXPECT_EQ(ids("Game02"), (V{"0204", "0206", "0207", "0208", "0209"}));
    EXPECT_EQ(ids("Game03"), (V{"0304", "0305", "0306", "0307", "0309"}));
    EXPECT_TRUE(ids("Game04").empty());
}

TEST_F(TitleControllerTest, ChoosingAStageFadesTheGameSelectOutThenEntersTheGame) {
    Strings started;
    // The hook notes the scene its object belongs to, which proves that the stage scene was loaded
    // and started exactly once.
    F::GameManager::sceneControllers().gameStart = [&](engine::SceneObject& o) {
        started.push_back(o.scene() ? o.scene()->name() : "?");
    };
    engine::SceneRegistry::Register("Game0102",
                                    [](engine::Scene& s) { s.CreateObject("GameController"); });

    controller->TitleGameSelectStart();
    controller->ActionStageSelect("Game01");
    Run(0.7);
    TakeSounds();
    controller->ActionStageSelectGame("Game0102");
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    // The game select fades out although the stage buttons sit on the stage select; the stage
    // select stays up but takes no second tap.
    EXPECT_FALSE(gameSelect->canvasGroup()->interactable);
    EXPECT_FALSE(stage01->canvasGroup()->interactable);
    EXPECT_FALSE(stage01->raycaster()->enabled());
    EXPECT_FLOAT_EQ(stage01->canvasGroup()->alpha, 1.0f);
    // At 17 frames the fade still runs and no target is set; at 20 it is over and the target is
    // the chosen stage.
    Run(0.28);
    EXPECT_EQ(gm->gameTarget(), "");
    Run(0.05);
    EXPECT_EQ(gm->gameTarget(), "Game0102");
    Run(1.5);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Title"), nullptr);
    EXPECT_EQ(started, Strings{"Game0102"});
}

TEST_F(TitleControllerTest, TheSharingCanvasOpensWithASoundAndClosesSilently) {
    engine::SceneObject& line = lineCanvas->sceneObject();
    line.AddComponent<Tavrek::Helper::Line::LineController>();
    line.SetActive(false);
    TakeSounds();
    controller->ActionLine();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    EXPECT_TRUE(line.activeSelf());
    controller->ActionLineClose();
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(line.activeSelf());
}

TEST_F(TitleControllerTest, FirstFrameGivesTheCanvasesTheUiCameraAndSetsTheSwitches) {
    // The review dialog's object is inactive here, so handing out the camera must not depend on a
    // canvas being active.
    for (engine::Canvas* c : {canvas, lineCanvas, commonCanvas, reviewCanvas})
        EXPECT_EQ(c->worldCamera.get(), uiCamera);
    EXPECT_TRUE(toggleMusic->isOn);
    EXPECT_TRUE(toggleSe->isOn);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(TitleControllerTest, SettingsOpenWithASoundAndCloseThroughTheirCloseButton) {
    controller->ActionSettings();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    // Unlike a screen change, the settings count as shown from the call on. The 21 frames that
    // follow let the opening slide end before the close button is used.
    EXPECT_TRUE(settings->isShown());
    Run(0.35);
    settings->ActionClose();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_cancel"});
    EXPECT_TRUE(settings->isShown()) << "closes with its slide, not at once";
    Run(0.35);
    EXPECT_TRUE(settings->isHidden());
}

TEST_F(TitleControllerTest, MusicSwitchStopsTheMusicAtOnceAndRestartsItHalfASecondLater) {
    controller->TitleStart();
    // The music is scheduled half a second ahead, so a full second is run to have it really
    // playing before the tap.
    eng().RunFor(1.0);
    ASSERT_TRUE(sm->musicSource()->isPlaying());
    TakeSounds();

    // The tap goes from the switch through its onChange listener to the settings canvas, and ends
    // in the manager's flag, the saved value and the music. The click is recorded before the stop.
    toggleMusic->OnPointerDown(engine::PointerEventData{});
    EXPECT_EQ(TakeSounds(), (Strings{"se:button_main", "stop:title"}));
    EXPECT_FALSE(sm->musicSource()->isPlaying());
    EXPECT_FALSE(gm->isMusicOn());
    EXPECT_EQ(engine::Prefs::GetInt("prefKeyMusicOn", -1), 0);

    toggleMusic->OnPointerDown(engine::PointerEventData{});
    EXPECT_EQ(TakeSounds(), (Strings{"se:button_main", "bgm:title"}));
    EXPECT_NEAR(lastMusicDelay, 0.5, 1e-6);
    EXPECT_TRUE(gm->isMusicOn());
    EXPECT_EQ(engine::Prefs::GetInt("prefKeyMusicOn", -1), 1);
}

TEST_F(TitleControllerTest, SoundSwitchOffIsHeardButOnIsSilent) {
    // The click follows the flag as it stood before the tap: switching off is still heard,
    // switching on is not.
    toggleSe->OnPointerDown(engine::PointerEventData{});
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    EXPECT_FALSE(gm->isSEOn());
    EXPECT_EQ(engine::Prefs::GetInt("prefKeySEOn", -1), 0);

    toggleSe->OnPointerDown(engine::PointerEventData{});
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_TRUE(gm->isSEOn());
    EXPECT_EQ(engine::Prefs::GetInt("prefKeySEOn", -1), 1);
}

TEST_F(TitleControllerTest, WithSoundEffectsOffEveryButtonIsSilent) {
    gm->setSEOn(false);
    controller->TitleStart();
    TakeSounds();
    controller->ActionStart();
    controller->ActionSettings();
    settings->ActionCreditOpen();
    settings->ActionClose();
    controller->ActionMoreApps();
    toggleMusic->OnPointerDown(engine::PointerEventData{});
    // Searching at position 0 tests the prefix alone, so music entries such as "stop:title" are
    // let through.
    for (const std::string& s : TakeSounds()) EXPECT_EQ(s.rfind("se:", 0), std::string::npos) << s;
}

TEST_F(TitleControllerTest, MoreAppsOpensTheMakersPageWithTheCampaignQuery) {
    // With or without the final slash, the address must give one slash before the query.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://maker.example/",
         "https://maker.example/?utm_source=app&utm_campaign=bnr&utm_medium=fy17and"},
        {"https://maker.example",
         "https://maker.example/?utm_source=app&utm_campaign=bnr&utm_medium=fy17and"},
    };
    for (const auto& [home, expected] : cases) {
        engine::Application::ClearOpenedUrls();
        controller->makerHomeUrl = home;
        controller->ActionMoreApps();
        EXPECT_EQ(TakeSounds(), Strings{"se:button"});
        EXPECT_EQ(engine::Application::openedUrls(), Strings{expected});
    }
}

TEST_F(TitleControllerTest, MoreAppsWithoutAnAddressOpensNothing) {
    engine::Application::ClearOpenedUrls();
    controller->makerHomeUrl.clear();
    controller->ActionMoreApps();
    // An empty address must not open a page made of the query alone; the tap ends in a logged
    // warning.
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "maker's home address is not set"));
}

TEST_F(TitleControllerTest, AutomationSeesTheShownScreenAndTheChosenStageSelect) {
    // Fields must be registered before Read can find them by name.
    F::TitleController::ExposeAutomationFields();
    nlohmann::json v;
    controller->TitleStart();
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*controller, "shownScreen", v));
    EXPECT_EQ(v, "CanvasTitle");
    controller->ActionStart();
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*controller, "shownScreen", v));
    // Between screens the name is empty: the title lost its input at the tap, and the game select
    // counts as shown only when its fade ends.
    EXPECT_EQ(v, "");
    Run(0.7);
    controller->ActionStageSelect("Game01");
    Run(0.7);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*controller, "selectedStageSelectGame", v));
    EXPECT_EQ(v, "CanvasStageSelectGame01");
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*controller, "shownScreen", v));
    EXPECT_EQ(v, "CanvasStageSelectGame01");
}

// Derives from TitleSceneTest directly, because the other fixture's set-up already runs the first
// frame with both switches on. Here the flags and listeners must be in place before it.
class TitleFirstFrameTest : public TitleSceneTest {};

TEST_F(TitleFirstFrameTest, SwitchesFollowTheSavedFlagsSilently) {
    MakeGameManager(/*music=*/false, /*se=*/true);
    LoadTitle();
    int raised = 0;
    // Listening starts before the first frame, so a switch that announced its initial state would
    // be counted.
    settings->OnChangeMusicMode.AddListener([&](bool) { ++raised; });
    settings->OnChangeSEMode.AddListener([&](bool) { ++raised; });
    Step();
    EXPECT_FALSE(toggleMusic->isOn);
    EXPECT_FALSE(toggleMusic->checkedShown());
    EXPECT_TRUE(toggleSe->isOn);
    EXPECT_TRUE(toggleSe->checkedShown());
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(TakeSounds().empty());
}

}  // namespace
