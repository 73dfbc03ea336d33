// The sharing buttons' press: squash and flash in real time, the listeners after 0.35 s (or at
// once), the double-press guard in game time, the mute and colour switches, the idle pulse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../title/TitleSceneFixture.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "game/social/ButtonAnimation.h"

namespace {

using Tavrek::Helper::Line::ButtonAnimation;
using Strings = std::vector<std::string>;

// Presses a single button built in code and watches its scale, its colour, the sounds played and
// the frames in which its listeners run. MakeButton sets the switches on an inactive object,
// activates it and lets one frame pass, so a test begins with a button that has already started.
// The listener stores frame numbers in a list shared by the whole test, which gives both the
// number of calls and their delay. Frames counts in frames, at 60 to the second, and Run in
// seconds. One test stops game time to tell what runs on the real clock from what runs on the game
// clock.
class ButtonAnimationTest : public title_test::TitleSceneTest {
  protected:
    void SetUp() override {
        TitleSceneTest::SetUp();
        MakeGameManager();
        Step();
        // Drops whatever sounded during start-up, so that the exact comparisons in the tests see
        // the button's sounds alone.
        TakeSounds();
    }
    void TearDown() override {
        // The time scale is global and one test sets it to 0. It is put back here even when that
        // test fails, or later tests would run with game time stopped.
        engine::Time::SetTimeScale(1);
        TitleSceneTest::TearDown();
    }
    ButtonAnimation& MakeButton(bool mute = false, bool colour = true, bool onPush = false) {
        engine::SceneObject& o = engine::SceneObject::Create("Button");
        // Inactive while it is assembled, so the component first becomes active with its switches
        // and its listener in place.
        o.SetActive(false);
        o.AddComponent<engine::UiRect>();
        image = &o.AddComponent<engine::Image>();
        auto& b = o.AddComponent<ButtonAnimation>();
        b.muteBtnSE = mute;
        b.chageColor = colour;
        b.callBackOnPush = onPush;
        b.callBack.AddListener([this] { calls.push_back(engine::Time::frameCount()); });
        o.SetActive(true);
        Step();  // its first frame
        return b;
    }
    float ScaleY(const ButtonAnimation& b) const {
        return b.sceneObject().transform().localScale().y;
    }

    // Belongs to the button made last; another MakeButton call moves it to the new one.
    engine::Image* image = nullptr;
    std::vector<long long> calls;
};

TEST_F(ButtonAnimationTest, APressSquashesFlashesSoundsAndCallsTheListenersAfterThePause) {
    ButtonAnimation& b = MakeButton();
    // Taken before the press, so the difference from the recorded frame is the listeners' delay in
    // frames.
    const long long pressed = engine::Time::frameCount();
    b.pushButton();
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    Frames(6);  // 0.1 s: squashed and grey
    EXPECT_NEAR(ScaleY(b), 0.9f, 1e-3f);
    EXPECT_NEAR(image->color.r, 0.85f, 1e-3f);
    Frames(6);  // 0.2 s: back
    EXPECT_FLOAT_EQ(ScaleY(b), 1.0f);
    EXPECT_NEAR(image->color.r, 1.0f, 1e-3f);
    EXPECT_TRUE(calls.empty());
    Frames(10);  // 0.35 s after the press, give or take the frame the delayed call starts in
    ASSERT_EQ(calls.size(), 1u);
    // 0.35 s at 60 frames a second is 21 frames, and the tolerance of 1.5 accepts 20 to 22. The
    // check above at frame 12 rules out an early call.
    EXPECT_NEAR(static_cast<double>(calls[0] - pressed), 0.35 * 60, 1.5);
}

TEST_F(ButtonAnimationTest, ASecondPressWithinTheGuardIsIgnoredAndOneAfterItIsHandled) {
    ButtonAnimation& b = MakeButton();
    b.pushButton();
    // Still before the delayed call at 0.35 s. The single call counted afterwards shows that the
    // ignored press neither adds a call nor cancels the pending one.
    Run(0.3);
    b.pushButton();
    Run(1.0);
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    EXPECT_EQ(calls.size(), 1u);
    b.pushButton();  // 1.3 s after the first press
    Run(1.0);
    EXPECT_EQ(TakeSounds(), Strings{"se:button_main"});
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ButtonAnimationTest, WithGameTimeStoppedThePressStillPlaysButTheGuardNeverRunsOut) {
    ButtonAnimation& b = MakeButton();
    engine::Time::SetTimeScale(0);
    b.pushButton();
    Run(0.5);
    EXPECT_EQ(calls.size(), 1u) << "the animation and the delayed call run in real time";
    // 2.5 s of real time have now passed. That is well over the 1.3 s after which the test above
    // gets a second press through, yet this one is refused because no game time has gone by.
    Run(2.0);
    b.pushButton();
    Run(0.5);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(b.pushed());
}

TEST_F(ButtonAnimationTest, TheSwitchesMuteRecolourAndMoveTheCall) {
    struct Case {
        const char* name;
        bool mute, colour, onPush;
        Strings sounds;
        bool grey;
        bool calledAtOnce;
    };
    // Each row changes the defaults to show one effect: silence, no flash, or listeners called
    // inside the press itself.
    const std::vector<Case> cases = {
        {"muted", true, true, false, {}, true, false},
        {"no colour", false, false, false, {"se:button_main"}, false, false},
        {"call at the press", false, true, true, {"se:button_main"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by the fixture, and the counts below are for one case.
        calls.clear();
        ButtonAnimation& b = MakeButton(c.mute, c.colour, c.onPush);
        b.pushButton();
        EXPECT_EQ(TakeSounds(), c.sounds);
        // Read with no frame in between, so a count of 1 means that pushButton called the
        // listeners itself.
        EXPECT_EQ(calls.size(), c.calledAtOnce ? 1u : 0u);
        Frames(6);
        // The flash takes red down to 0.85 and an untouched image stays at 1, so 0.9 separates the
        // two.
        EXPECT_EQ(image->color.r < 0.9f, c.grey);
        // Runs past the 0.35 s delay, which shows that a call made at the press is not made again
        // later.
        Run(0.5);
        EXPECT_EQ(calls.size(), 1u) << "the listeners run once either way";
        engine::Destroy(b.sceneObject());
        Step();
    }
}

TEST_F(ButtonAnimationTest, TheIdlePulseFadesItsElementBackAndForthOnlyWhenSwitchedOn) {
    for (const int repeat : {1, 0}) {
        SCOPED_TRACE(repeat);
        engine::SceneObject& glow = engine::SceneObject::Create("Glow");
        glow.AddComponent<engine::UiRect>();
        auto& group = glow.AddComponent<engine::CanvasGroup>();
        engine::SceneObject& o = engine::SceneObject::Create("Pulsing");
        o.SetActive(false);
        o.AddComponent<engine::UiRect>();
        o.AddComponent<engine::Image>();
        auto& b = o.AddComponent<ButtonAnimation>();
        b.repeatFade = repeat;
        // The faded element is a separate object from the button, so its alpha changes through
        // this reference alone.
        b.repeatFadeTransform = glow.GetComponent<engine::UiRect>();
        o.SetActive(true);
        Step();  // its first frame starts the pulse
        // Over two seconds the element fades to its faintest after about one and comes back.
        float faintest = 1;
        long long faintestAt = 0;
        for (int frame = 1; frame <= 120; ++frame) {
            Step();
            // The strict comparison keeps the first frame of the minimum. Without a pulse alpha
            // stays near 1 and the frame means nothing, so it is checked only for the pulsing
            // case.
            if (group.alpha < faintest) {
                faintest = group.alpha;
                faintestAt = frame;
            }
        }
        EXPECT_NEAR(faintest, repeat ? 0.2f : 1.0f, 0.02f);
        if (repeat) {
            // The faintest point is due after one second, so frames 58 to 62 are accepted.
            EXPECT_NEAR(static_cast<double>(faintestAt), 60, 2);
        }
        EXPECT_GT(group.alpha, 0.9f);
        // The button refers to the glow's rectangle, so it is destroyed before the glow.
        engine::Destroy(o);
        engine::Destroy(glow);
        Step();
    }
}

}  // namespace
