/*
 * Exercises the settings canvas of the loaded title scene: opening, hiding, switching to the
 * credits, closing, and the two sound switches. A test calls an action, advances the clock to a
 * chosen moment of the slide, then compares frame positions and alphas with the ease computed
 * here. The canvas holds two views, settings and credit, each with a canvas group that switches at
 * once and an inner frame that slides and fades. Sounds are collected by the fixture and are
 * emptied whenever they are read, so tests discard earlier ones before checking their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TitleSceneFixture.h"
#include "engine/automation/FieldRegistry.h"

namespace {

using namespace title_test;
using Strings = std::vector<std::string>;

// The tweening library's default ease, for the positions in the middle of a slide.
float OutQuad(float t) {
    // Half the time gives 1 - 0.5 * 0.5 = 0.75 of the way, so values read in mid-slide are well
    // past the linear midpoint.
    return 1 - (1 - t) * (1 - t);
}

class UguiCanvasSettingsTest : public TitleSceneTest {
  protected:
    // The game manager exists before the title scene loads. The sounds are drained last so that a
    // test sees just what its own actions ask for.
    void SetUp() override {
        TitleSceneTest::SetUp();
        MakeGameManager();
        LoadTitle();
        Step();
        TakeSounds();
    }
    float settingY() const { return settings->settingFrameRT->anchoredPosition.y; }
    float creditY() const { return settings->creditFrameRT->anchoredPosition.y; }
    float settingAlpha() const { return settings->settingFrameCG->alpha; }
    float creditAlpha() const { return settings->creditFrameCG->alpha; }
    // The slide lasts 0.3 s, so 0.35 s leaves a margin for frame rounding and the frame rests at 8
    // with alpha 1.
    void OpenFully() {
        settings->ShowWithAnimation(0, nullptr);
        Run(0.35);
    }
};

TEST_F(UguiCanvasSettingsTest, FindsItsViewsAndStartsHidden) {
    EXPECT_TRUE(settings->isHidden());
    EXPECT_EQ(settings->settingCG->sceneObject().name(), "Settings");
    EXPECT_EQ(settings->creditCG->sceneObject().name(), "Credit");
    // The sliding frame sits two levels below the object carrying the view's canvas group, hence
    // the double parent.
    EXPECT_EQ(settings->settingFrameRT->sceneObject().parent()->parent()->name(), "Settings");
    EXPECT_EQ(settings->creditFrameCG->sceneObject().parent()->parent()->name(), "Credit");
    EXPECT_EQ(settings->view(), "hidden");
}

TEST_F(UguiCanvasSettingsTest, ShowSwitchesTheCanvasOnAtOnceAndSlidesTheFrameFrom150To8) {
    settings->ShowWithAnimation(0, nullptr);
    EXPECT_TRUE(settings->isShown());
    EXPECT_FLOAT_EQ(settings->settingCG->alpha, 1.0f);
    EXPECT_TRUE(settings->settingCG->interactable);
    EXPECT_TRUE(settings->settingCG->blocksRaycasts);
    EXPECT_FLOAT_EQ(settings->creditCG->alpha, 0.0f);
    EXPECT_FALSE(settings->creditCG->interactable);
    EXPECT_FALSE(settings->creditCG->blocksRaycasts);
    EXPECT_FLOAT_EQ(settingAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(creditAlpha(), 0.0f);
    EXPECT_EQ(settings->view(), "settings");

    Run(0.15);  // half-way: the frame has come down from 150, not from its resting place
    // 150 - 142 * 0.75 = 43.5. A slide that began at the resting place 8 would miss this by far.
    EXPECT_NEAR(settingY(), 150 + (8 - 150) * OutQuad(0.5f), 0.5f);
    EXPECT_NEAR(settingAlpha(), OutQuad(0.5f), 0.01f);
    // The total is now 0.32 s, just past the end of the slide.
    Run(0.17);
    EXPECT_FLOAT_EQ(settingY(), 8.0f);
    EXPECT_FLOAT_EQ(settingAlpha(), 1.0f);
}

TEST_F(UguiCanvasSettingsTest, ShowWithADelayKeepsTheFrameRaisedAndInvisibleMeanwhile) {
    int completed = 0;
    settings->ShowWithAnimation(1, [&] { ++completed; });
    // Stops just short of the 1 s delay: the canvas group is already on, but the frame has not
    // begun to move.
    Run(0.98);
    EXPECT_TRUE(settings->isShown());
    EXPECT_FLOAT_EQ(settingY(), 150.0f);
    EXPECT_FLOAT_EQ(settingAlpha(), 0.0f);
    Run(0.17);
    // About 0.15 s into the slide. The frame moves at some 473 units per second here, so the
    // tolerance of 3 allows roughly 6 ms of difference in when the delay ended.
    EXPECT_NEAR(settingY(), 150 + (8 - 150) * OutQuad(0.5f), 3.0f);
    EXPECT_EQ(completed, 0);
    Run(0.17);
    EXPECT_FLOAT_EQ(settingY(), 8.0f);
    EXPECT_EQ(completed, 1);
    // Another second would expose a handler that is called again after the slide.
    Run(1.0);
    EXPECT_EQ(completed, 1);
}

TEST_F(UguiCanvasSettingsTest, HideSlidesBothFramesUpFadesThemIn02AndSwitchesOffAfterTheHandler) {
    OpenFully();
    bool shownInHandler = false;
    int completed = 0;
    settings->HideWithAnimation(0, [&] {
        ++completed;
        // Records the state from inside the handler, which is the one place where the order
        // "handler first, then switch off" can be observed.
        shownInHandler = settings->isShown();
    });
    EXPECT_TRUE(settings->isShown()) << "the canvas group stays on until the slide ends";

    Run(0.1);
    // The fade takes 0.2 s and the slide 0.3 s, so 0.1 s is half of one and a third of the other:
    // alpha is 0.25 and the frame is near 8 + 142 * 5/9 = 86.9.
    EXPECT_NEAR(settingAlpha(), 1 - OutQuad(0.5f), 0.01f);
    EXPECT_NEAR(settingY(), 8 + (150 - 8) * OutQuad(1.0f / 3.0f), 0.5f);
    EXPECT_NEAR(creditY(), settingY(), 0.01f) << "the hidden credit frame moves along unseen";
    // At 0.22 s the fade is over but the slide is not, so the frame is invisible while the canvas
    // still counts as shown and the handler has not run.
    Run(0.12);
    EXPECT_FLOAT_EQ(settingAlpha(), 0.0f);
    EXPECT_LT(settingY(), 150.0f);
    EXPECT_TRUE(settings->isShown());
    EXPECT_EQ(completed, 0);
    Run(0.1);
    EXPECT_FLOAT_EQ(settingY(), 150.0f);
    EXPECT_FLOAT_EQ(creditY(), 150.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(shownInHandler);
    EXPECT_TRUE(settings->isHidden());
    EXPECT_EQ(settings->view(), "hidden");
}

TEST_F(UguiCanvasSettingsTest, CreditOpensWithASoundAndSlidesItsFrameIn) {
    OpenFully();
    settings->ActionCreditOpen();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    // The two groups swap in the call itself, before a frame passes. Alpha, interactable and
    // blocksRaycasts change together, so the view left behind takes no input.
    EXPECT_FLOAT_EQ(settings->settingCG->alpha, 0.0f);
    EXPECT_FALSE(settings->settingCG->interactable);
    EXPECT_FALSE(settings->settingCG->blocksRaycasts);
    EXPECT_FLOAT_EQ(settings->creditCG->alpha, 1.0f);
    EXPECT_TRUE(settings->creditCG->interactable);
    EXPECT_TRUE(settings->creditCG->blocksRaycasts);
    EXPECT_FLOAT_EQ(settingAlpha(), 0.0f);
    EXPECT_EQ(settings->view(), "credit");

    Step();
    // The ease passes 100 after about 0.06 s, so a single short frame must leave the credit frame
    // above it if it really started from 150.
    EXPECT_GT(creditY(), 100.0f) << "the credit frame starts from 150";
    Run(0.32);
    EXPECT_FLOAT_EQ(creditY(), 8.0f);
    EXPECT_FLOAT_EQ(creditAlpha(), 1.0f);
}

TEST_F(UguiCanvasSettingsTest, ClosingFromTheCreditViewReopensOnTheSettingsView) {
    OpenFully();
    settings->ActionCreditOpen();
    Run(0.35);
    // Drops the sound of opening the credits, leaving the close sound alone for the next check.
    TakeSounds();
    settings->ActionClose();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_cancel"});
    Run(0.35);
    EXPECT_FLOAT_EQ(settingY(), 150.0f);
    EXPECT_FLOAT_EQ(creditY(), 150.0f);
    EXPECT_TRUE(settings->isHidden());

    // Opening again must bring back the settings view, not the credit view that was showing at the
    // close.
    OpenFully();
    EXPECT_EQ(settings->view(), "settings");
    EXPECT_FLOAT_EQ(settingY(), 8.0f);
    EXPECT_FLOAT_EQ(creditAlpha(), 0.0f);
}

TEST_F(UguiCanvasSettingsTest, CloseWithNoOneListeningHidesAtOnce) {
    OpenFully();
    // With no listener left to start an animated hide, the close action has to hide the canvas
    // itself; no time passes before the check.
    settings->OnClose.RemoveAllListeners();
    settings->ActionClose();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_cancel"});
    EXPECT_TRUE(settings->isHidden());
}

TEST_F(UguiCanvasSettingsTest, SetParameterSetsTheSwitchesSilently) {
    int raised = 0;
    settings->OnChangeMusicMode.AddListener([&](bool) { ++raised; });
    settings->OnChangeSEMode.AddListener([&](bool) { ++raised; });
    // Taken before the call, so the comparison holds whichever way the saved switch was set.
    const bool music0 = gm->isMusicOn();
    settings->SetParameter(false, true);
    EXPECT_FALSE(toggleMusic->isOn);
    EXPECT_FALSE(toggleMusic->checkedShown());
    EXPECT_TRUE(toggleSe->isOn);
    EXPECT_TRUE(toggleSe->checkedShown());
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_EQ(gm->isMusicOn(), music0) << "nothing reaches the saved switches";
}

TEST_F(UguiCanvasSettingsTest, SwitchChangesAreRaisedWithTheNewState) {
    std::vector<std::pair<std::string, bool>> raised;
    settings->OnChangeMusicMode.AddListener([&](bool v) { raised.emplace_back("music", v); });
    settings->OnChangeSEMode.AddListener([&](bool v) { raised.emplace_back("se", v); });
    // Both switches start on, so the first toggle reports false. The second toggle of the
    // sound-effect switch reports true, which shows that listeners get the state after the change.
    toggleMusic->Toggle();
    toggleSe->Toggle();
    toggleSe->Toggle();
    EXPECT_EQ(raised, (std::vector<std::pair<std::string, bool>>{
                          {"music", false}, {"se", false}, {"se", true}}));
}

TEST_F(UguiCanvasSettingsTest, AutomationSeesTheViewAndTheFrames) {
    // Registers the fields under their names; the reads below look them up by those strings.
    F::UguiCanvasSettings::ExposeAutomationFields();
    OpenFully();
    settings->ActionCreditOpen();
    Run(0.35);
    nlohmann::json v;
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*settings, "view", v));
    EXPECT_EQ(v, "credit");
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*settings, "creditFrameY", v));
    EXPECT_FLOAT_EQ(v.get<float>(), 8.0f);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*settings, "settingFrameAlpha", v));
    EXPECT_FLOAT_EQ(v.get<float>(), 0.0f);
}

}  // namespace
