/*
 * Checks the base canvas: showing and hiding at once, the animated fades with delay and handler,
 * and the trace lines they write. Canvases are made inactive and then activated, which runs Awake
 * and applies the show-or-hide choice given at creation. Tests then step the engine in small steps
 * and probe both the canvas group's state and whether a tap at the centre gets through. Input and
 * visibility are checked apart because they change at different moments of a fade.
 */
#include <gtest/gtest.h>

#include "CanvasTestSupport.h"
#include "game/title/UguiCanvas.h"

namespace {

using namespace canvas_test;
using Tavrek::Fyndle17::UguiCanvas;
using Tavrek::Fyndle17::UguiCanvasGame;

// Counts the virtual Show/Hide calls, including the one made from Awake.
class CountingCanvas : public engine::Cloneable<CountingCanvas, UguiCanvas> {
  public:
    int shows = 0, hides = 0;
    // Counts and then calls the base, so the canvas still changes state as usual and the counters
    // reveal whether Awake went through the virtual call.
    void Show() override {
        ++shows;
        UguiCanvas::Show();
    }
    void Hide() override {
        ++hides;
        UguiCanvas::Hide();
    }
};

class UguiCanvasTest : public CanvasTest {};

TEST_F(UguiCanvasTest, AwakeShowsOrHidesThroughTheVirtualCallsAndEnablesCanvasAndGroup) {
    for (bool hideOnAwake : {false, true}) {
        auto& canvas = MakeCanvas<CountingCanvas>(hideOnAwake ? "Hidden" : "Shown", hideOnAwake);
        // Both components are switched off while the object is still inactive, so finding them
        // enabled later proves that Awake did it.
        canvas.sceneObject().GetComponent<engine::Canvas>()->SetEnabled(false);
        canvas.sceneObject().GetComponent<engine::CanvasGroup>()->SetEnabled(false);
        canvas.sceneObject().SetActive(true);
        EXPECT_EQ(canvas.shows, hideOnAwake ? 0 : 1);
        EXPECT_EQ(canvas.hides, hideOnAwake ? 1 : 0);
        EXPECT_EQ(canvas.isShown(), !hideOnAwake);
        EXPECT_EQ(canvas.isHidden(), hideOnAwake);
        EXPECT_TRUE(canvas.canvas()->enabled());
        EXPECT_TRUE(canvas.canvasGroup()->enabled());
        // Takes this canvas out of the scene before the next pass makes the other one.
        canvas.sceneObject().SetActive(false);
    }
}

TEST_F(UguiCanvasTest, HiddenOnAwakeIgnoresTapsFromTheFirstFrame) {
    auto& canvas = MakeCanvas<UguiCanvasGame>("Game", true);
    canvas.sceneObject().SetActive(true);
    Step();
    EXPECT_FALSE(TakesTapAtCentre());
    EXPECT_EQ(canvas.canvasGroup()->alpha, 0.0f);
    // No step separates the call from the tap check, so input must follow the canvas state
    // immediately rather than from the next frame.
    canvas.Show();  // within the same frame
    EXPECT_TRUE(TakesTapAtCentre());
    EXPECT_TRUE(canvas.isShown());
    canvas.Hide();
    EXPECT_FALSE(TakesTapAtCentre());
    EXPECT_TRUE(canvas.isHidden());
    EXPECT_TRUE(canvas.canvasGroup()->blocksRaycasts)
        << "the block-rays flag belongs to the scene data";
}

TEST_F(UguiCanvasTest, ShowWithAnimationFadesInAfterTheDelayAndTakesInputOnlyAtTheEnd) {
    auto& canvas = MakeCanvas<UguiCanvas>("Title", true);
    canvas.sceneObject().SetActive(true);
    int completed = 0;
    canvas.ShowWithAnimation(0.2f, [&] { ++completed; });
    const double d = 0.01;
    eng().RunFor(0.2, d);
    EXPECT_FLOAT_EQ(canvas.canvasGroup()->alpha, 0.0f) << "nothing moves during the delay";
    // 0.35 s in total is 0.15 s into the 0.3 s fade, where alpha must lie strictly between its
    // ends.
    eng().RunFor(0.15, d);
    EXPECT_GT(canvas.canvasGroup()->alpha, 0.0f);
    EXPECT_LT(canvas.canvasGroup()->alpha, 1.0f);
    EXPECT_FALSE(TakesTapAtCentre()) << "a canvas that is fading in takes no taps yet";
    EXPECT_FALSE(canvas.canvasGroup()->interactable);
    EXPECT_EQ(completed, 0);
    // The extra half step keeps rounding in the summed 0.01 s steps from ending the run one frame
    // before the fade completes.
    eng().RunFor(0.15 + d / 2, d);
    EXPECT_EQ(canvas.canvasGroup()->alpha, 1.0f);
    EXPECT_TRUE(canvas.isShown());
    EXPECT_TRUE(TakesTapAtCentre());
    EXPECT_EQ(completed, 1);
    eng().RunFor(1.0, d);
    EXPECT_EQ(completed, 1) << "the handler runs exactly once";
}

TEST_F(UguiCanvasTest, HideWithAnimationDropsInputAtOnceAndStaysVisibleForTheFade) {
    auto& canvas = MakeCanvas<UguiCanvas>("Select", false);
    canvas.sceneObject().SetActive(true);
    Step();
    int completed = 0;
    canvas.HideWithAnimation(0, [&] { ++completed; });
    EXPECT_FALSE(TakesTapAtCentre()) << "input goes off at the moment of the call";
    EXPECT_FALSE(canvas.canvasGroup()->interactable);
    EXPECT_EQ(canvas.canvasGroup()->alpha, 1.0f);
    eng().RunFor(0.15, 0.01);
    EXPECT_GT(canvas.canvasGroup()->alpha, 0.0f) << "still visible while it fades";
    EXPECT_EQ(completed, 0);
    // Brings the total to 0.305 s, just over the fade's 0.3 s.
    eng().RunFor(0.155, 0.01);
    EXPECT_TRUE(canvas.isHidden());
    EXPECT_EQ(completed, 1);
}

TEST_F(UguiCanvasTest, FadeOutOfAHiddenCanvasStillTakesItsTime) {
    auto& canvas = MakeCanvas<UguiCanvas>("Hidden", true);
    canvas.sceneObject().SetActive(true);
    int completed = 0;
    canvas.HideWithAnimation(0, [&] { ++completed; });
    // The canvas is already invisible, yet the handler must wait the full 0.3 s: not called at
    // 0.29 s, called by 0.31 s. Callers can therefore rely on the same timing from either state.
    eng().RunFor(0.29, 0.01);
    EXPECT_EQ(completed, 0);
    eng().RunFor(0.02, 0.01);
    EXPECT_EQ(completed, 1);
    canvas.ShowWithAnimation(0, nullptr);  // an absent handler is fine
    eng().RunFor(0.31, 0.01);
    EXPECT_TRUE(canvas.isShown());
}

TEST_F(UguiCanvasTest, AFadeOfADestroyedCanvasNeverCallsItsHandler) {
    auto& canvas = MakeCanvas<UguiCanvas>("Doomed", false);
    canvas.sceneObject().SetActive(true);
    int completed = 0;
    canvas.HideWithAnimation(0, [&] { ++completed; });
    // Destroyed with the fade under way. The 0.5 s that follow outlast the 0.3 s fade, so a
    // handler that survived its canvas would have been counted.
    engine::Destroy(canvas.sceneObject());
    eng().RunFor(0.5, 0.01);
    EXPECT_EQ(completed, 0);
}

TEST_F(UguiCanvasTest, ShowAndHideAreTracedWithTheObjectName) {
    // Must exist before the canvas is activated, or the hide made from Awake would go unrecorded.
    TraceCapture trace;
    auto& canvas = MakeCanvas<UguiCanvas>("CanvasTitle", true);
    canvas.sceneObject().SetActive(true);
    canvas.Show();
    canvas.HideWithAnimation(0, nullptr);
    EXPECT_EQ(trace.Count("\"ev\":\"canvas.hide\",\"name\":\"CanvasTitle\""), 1u);  // from Awake
    EXPECT_EQ(trace.Count("\"ev\":\"canvas.show\",\"name\":\"CanvasTitle\""), 1u);
    // In an animated hide the fade length stands between event and name, so this line does not
    // match the plain hide pattern above and the counts stay separate.
    EXPECT_EQ(trace.Count("\"ev\":\"canvas.hide\",\"fade\":0.3,\"name\":\"CanvasTitle\""), 1u);
}

}  // namespace
