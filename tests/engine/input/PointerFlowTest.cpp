// One press from start to end: what each handler receives and in which order, the drag
// threshold between a click and a drag, bubbling to ancestors, and delivery in the input
// phase.
#include <gtest/gtest.h>

#include <stdexcept>

#include "InputTestSupport.h"
#include "engine/ui/Button.h"

namespace {
using namespace input_test;
using engine::Vec2;

class PointerFlowTest : public InputTest {};

struct ThresholdCase {
    const char* name;
    // Whole numbers are expected, as the test moves one pixel at a time up to this value.
    float move;  // pixels to the right of the press before the release
    Calls expected;
};

class DragThreshold : public InputTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(DragThreshold, SeparatesAClickFromADrag) {
    const ThresholdCase& c = GetParam();
    WorldBox("Piece", {0, 0, 0}).AddComponent<PointerRecorder>(&calls, "piece");
    Press(kCentre);
    // A step after each stage spreads the gesture over three frames, so the press state has to
    // survive from frame to frame.
    Step();
    // One Move event per pixel instead of a single jump. With move 0 the loop sends none. With 13,
    // the first ten stay within the threshold, the eleventh brings BeginDrag and Drag, and the
    // twelfth and thirteenth bring one Drag each, three in total.
    for (float x = 1; x <= c.move; ++x) MoveTo({kCentre.x + x, kCentre.y});
    Step();
    Release({kCentre.x + c.move, kCentre.y});
    Step();
    EXPECT_EQ(calls, c.expected);
}

// The cases sit on both sides of the limit: a distance equal to the threshold of 10 is still a
// click, and one pixel more is a drag.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragThreshold,
    ::testing::Values(
        ThresholdCase{"Still", 0, {"piece.Down", "piece.Up", "piece.Click"}},
        ThresholdCase{"NinePixelsIsAClick", 9, {"piece.Down", "piece.Up", "piece.Click"}},
        ThresholdCase{"TenPixelsIsStillAClick", 10, {"piece.Down", "piece.Up", "piece.Click"}},
        // Past the threshold at 11: begin and the first move together, no click.
        ThresholdCase{"ElevenPixelsDrags",
                      11,
                      {"piece.Down", "piece.BeginDrag", "piece.Drag", "piece.Up", "piece.EndDrag"}},
        ThresholdCase{"FurtherMovesDragOn",
                      13,
                      {"piece.Down", "piece.BeginDrag", "piece.Drag", "piece.Drag", "piece.Drag",
                       "piece.Up", "piece.EndDrag"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PointerFlowTest, TheEventCarriesPositionsDeltaButtonAndThePressedObject) {
    engine::SceneObject& piece = WorldBox("Piece", {0, 0, 0});
    auto& rec = piece.AddComponent<PointerRecorder>(&calls, "piece");
    Press({500, 950});
    // A jump of 20 pixels passes the threshold in one event, so this move yields both BeginDrag
    // and the first Drag.
    MoveTo({520, 950});
    MoveTo({530, 940});
    Release({531, 941});
    Step();
    // An assertion that ends the test on failure, because the lines below index up to the sixth
    // event.
    ASSERT_EQ(calls, (Calls{"piece.Down", "piece.BeginDrag", "piece.Drag", "piece.Drag", "piece.Up",
                            "piece.EndDrag"}));
    const auto& down = rec.events[0];
    EXPECT_EQ(down.position, (Vec2{500, 950}));
    EXPECT_EQ(down.pressPosition, (Vec2{500, 950}));
    EXPECT_EQ(down.button, engine::PointerEventData::Primary);
    EXPECT_EQ(down.pressed.get(), &piece);
    // The flag is off at the press and already on in BeginDrag.
    EXPECT_FALSE(down.dragging);
    EXPECT_EQ(rec.events[1].position, (Vec2{520, 950}));
    EXPECT_TRUE(rec.events[1].dragging);
    EXPECT_EQ(rec.events[3].position, (Vec2{530, 940}));
    // Measured from the previous move, (520, 950) to (530, 940), and not from the press, which
    // would give (30, -10).
    EXPECT_EQ(rec.events[3].delta, (Vec2{10, -10}));
    EXPECT_EQ(rec.events[3].pressPosition, (Vec2{500, 950}));
    // EndDrag carries the release point, although no Move event went there.
    EXPECT_EQ(rec.events[5].position, (Vec2{531, 941}));
    // The release was handled in the same step, so no press is left open.
    EXPECT_FALSE(engine::EventSystem::isPointerDown());
}

TEST_F(PointerFlowTest, DragEventsFollowThePressedTargetOffItAndNoOneElseGetsThem) {
    WorldBox("Piece", {0, 0, 0}).AddComponent<PointerRecorder>(&calls, "piece");
    // Four units to the right is 400 pixels, which puts its centre at (940, 960).
    WorldBox("Other", {4, 0, 0}).AddComponent<PointerRecorder>(&calls, "other");
    Press(kCentre);
    MoveTo({940, 960});  // over "Other"
    Release({940, 960});
    Step();
    // "other" is absent altogether: even the release above it goes to the object that was pressed.
    EXPECT_EQ(calls,
              (Calls{"piece.Down", "piece.BeginDrag", "piece.Drag", "piece.Up", "piece.EndDrag"}));
}

TEST_F(PointerFlowTest, WithoutDragHandlersAWanderingPressStillClicksIfReleasedOverTheTarget) {
    WorldBox("Item", {0, 0, 0}).AddComponent<ClickRecorder>(&calls, "item");
    Press(kCentre);
    // 60 pixels is well past the threshold, but nothing here handles drags, so no drag starts to
    // cancel the click. The box reaches 100 pixels from the centre, so the release is still over
    // it.
    MoveTo({kCentre.x + 60, kCentre.y});
    Release({kCentre.x + 60, kCentre.y});
    Step();
    EXPECT_EQ(calls, (Calls{"item.Down", "item.Up", "item.Click"}));

    // Released off the item: up, no click.
    calls.clear();
    Press(kCentre);
    // 300 pixels is outside the box. The pressed object still gets its Up, while Click also needs
    // the release to be over it.
    Release({kCentre.x + 300, kCentre.y});
    Step();
    EXPECT_EQ(calls, (Calls{"item.Down", "item.Up"}));
}

TEST_F(PointerFlowTest, EventsBubbleToTheNearestAncestorWithAHandler) {
    // Has no collider, so a ray cannot hit it; it can be reached only through its descendants.
    engine::SceneObject& item = engine::SceneObject::Create("Item");
    item.AddComponent<ClickRecorder>(&calls, "item");
    engine::SceneObject& cover = WorldBox("Cover", {0, 0, 0}, {2, 2}, &item);
    // A child of the cover and farther away at z 1. Its handler must stay silent, since the search
    // goes from the hit object up to its ancestors and not down or on to what lies behind.
    engine::SceneObject& picture = WorldBox("Picture", {0, 0, 1}, {2, 2}, &cover);
    picture.AddComponent<ClickRecorder>(&calls, "picture");
    // The cover (nearer) is hit; it has no handler, its parent has.
    Tap(kCentre);
    EXPECT_EQ(calls, (Calls{"item.Down", "item.Up", "item.Click"}));
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get(), &cover);
}

TEST_F(PointerFlowTest, EveryHandlerOnTheObjectIsCalledButDisabledOnesAreSkipped) {
    engine::SceneObject& piece = WorldBox("Piece", {0, 0, 0});
    piece.AddComponent<ClickRecorder>(&calls, "a");
    piece.AddComponent<ClickRecorder>(&calls, "b").SetEnabled(false);
    piece.AddComponent<ClickRecorder>(&calls, "c");
    Tap(kCentre);
    // Handlers run in the order they were added, and one kind of event reaches each enabled
    // handler before the next kind starts.
    EXPECT_EQ(calls, (Calls{"a.Down", "c.Down", "a.Up", "c.Up", "a.Click", "c.Click"}));
}

TEST_F(PointerFlowTest, InjectedEventsWaitForTheInputPhase) {
    WorldBox("Piece", {0, 0, 0}).AddComponent<ClickRecorder>(&calls, "piece");
    Press(kCentre);
    // Nothing is delivered at the time of injection; the event sits in the queue until the step.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine::PointerQueue::pending(), 1u);
    Step();
    EXPECT_EQ(calls, (Calls{"piece.Down"}));
    EXPECT_TRUE(engine::EventSystem::isPointerDown());
    // The pressed object can be asked for as long as the button is held.
    EXPECT_EQ(engine::EventSystem::pressedObject()->name(), "Piece");
}

TEST_F(PointerFlowTest, ASecondPressWhileDownAndAReleaseOfAnotherButtonAreIgnored) {
    WorldBox("Piece", {0, 0, 0}).AddComponent<ClickRecorder>(&calls, "piece");
    Press(kCentre, 0);
    // Button 1 goes down while button 0 holds the press. It neither starts a press of its own nor
    // takes over the first, and its release does not end it.
    Press(kCentre, 1);
    Release(kCentre, 1);
    Step();
    EXPECT_EQ(calls, (Calls{"piece.Down"}));
    // Only the button that began the press can finish it, here a frame later.
    Release(kCentre, 0);
    Step();
    EXPECT_EQ(calls, (Calls{"piece.Down", "piece.Up", "piece.Click"}));
}

TEST_F(PointerFlowTest, TheThresholdIsSceneData) {
    WorldBox("Piece", {0, 0, 0}).AddComponent<PointerRecorder>(&calls, "piece");
    EXPECT_FLOAT_EQ(engine::EventSystem::dragThreshold(), 10);
    engine::EventSystem::SetDragThreshold(30);
    Press(kCentre);
    // 25 pixels would drag at the default of 10 but stays a click at 30.
    MoveTo({kCentre.x + 25, kCentre.y});
    Release({kCentre.x + 25, kCentre.y});
    Step();
    EXPECT_EQ(calls, (Calls{"piece.Down", "piece.Up", "piece.Click"}));
    engine::ThrowOnAssert throwing;
    // A negative distance has no meaning and trips an assertion.
    EXPECT_THROW(engine::EventSystem::SetDragThreshold(-1), engine::AssertionError);
}

TEST_F(PointerFlowTest, ATargetDestroyedDuringThePressGetsNothingMore) {
    engine::SceneObject& piece = WorldBox("Piece", {0, 0, 0});
    piece.AddComponent<PointerRecorder>(&calls, "piece");
    Press(kCentre);
    Step();
    engine::Destroy(piece);
    // A frame passes before the next events, so they arrive with the pressed object already gone.
    Step();
    MoveTo({kCentre.x + 50, kCentre.y});
    Release({kCentre.x + 50, kCentre.y});
    Step();
    EXPECT_EQ(calls, (Calls{"piece.Down"}));
    // The release still closes the press, although there was no target left to tell. Otherwise the
    // next press would be ignored as a second one.
    EXPECT_FALSE(engine::EventSystem::isPointerDown());
}

class Thrower : public engine::Cloneable<Thrower>, public engine::IPointerDown {
  public:
    void OnPointerDown(const engine::PointerEventData&) override {
        throw std::runtime_error("boom");
    }
};

TEST_F(PointerFlowTest, AThrowingHandlerIsLoggedAndThePressGoesOn) {
    engine::SceneObject& piece = WorldBox("Piece", {0, 0, 0});
    // Added before the recorder, so it is called first; the recorder's Down shows that the
    // exception did not stop the remaining handlers.
    piece.AddComponent<Thrower>();
    piece.AddComponent<ClickRecorder>(&calls, "piece");
    Tap(kCentre);
    EXPECT_EQ(calls, (Calls{"piece.Down", "piece.Up", "piece.Click"}));
    // The exception's message goes to the log as an error instead of leaving the step.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "boom"));
}

TEST_F(PointerFlowTest, AButtonClicksWithThePrimaryButtonOnlyAndTintsWhilePressed) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& image = CentreImage("Button", canvas.sceneObject());
    auto& button = image.sceneObject().AddComponent<engine::Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });

    // A full press and release at the same spot, so the button number is the sole reason for the
    // missing click.
    Press(kCentre, engine::PointerEventData::Secondary);
    Release(kCentre, engine::PointerEventData::Secondary);
    Step();
    EXPECT_EQ(clicks, 0);

    Press(kCentre);
    // The press is held over a frame, since a tap within one step would leave no moment to see the
    // pressed state and tint.
    Step();
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(image.tint, button.pressedColor);
    Release(kCentre);
    Step();
    EXPECT_FALSE(button.isPressed());
    // Releasing brings back the tint from before the press, white.
    EXPECT_EQ(image.tint, engine::Color::White());
    EXPECT_EQ(clicks, 1);

    // Wandering past the threshold and back: a button has no drag to begin, so it still clicks.
    Press(kCentre);
    MoveTo({kCentre.x + 50, kCentre.y});
    // The release is judged where it happens, back over the button, and not by how far the pointer
    // strayed in between.
    Release(kCentre);
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerFlowTest, AUiElementUnderAHandlerlessChildStillBubblesToTheButton) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& image = CentreImage("Button", canvas.sceneObject());
    int clicks = 0;
    image.sceneObject().AddComponent<engine::Button>().onClick.AddListener([&] { ++clicks; });
    CentreImage("Label", image.sceneObject());  // drawn over the button, hit first
    // The label takes the hit but handles nothing, so the tap climbs to its parent and the button
    // counts one click.
    Tap(kCentre);
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get()->name(), "Label");
    EXPECT_EQ(clicks, 1);
}

}  // namespace
