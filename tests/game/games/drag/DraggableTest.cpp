// Draggable / Draggable2: the smoothing step, limits, offset, the frozen piece, the second
// component's differences and the trigger sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DragTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"

namespace drag_test {
namespace {

// Pieces get their drag events by direct calls to the handlers, with pointer data that At builds
// from world points, and the tests check where each piece lands. A drag event moves a piece by a
// share of the remaining way, frame time times 18 and at most 1, so the Step before a drag sets
// how far it goes. Most tests step 1/18 s to make that share 1 and see the target point itself.
// The last test leaves the handlers alone and moves a collider into a trigger, then reads the
// sound and log records.
constexpr float kEps = 1e-4f;

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class DraggableTest : public DragTest {
  protected:
    template <class T>
    T& MakePiece(engine::Vec3 at) {
        // Pieces of earlier cases stay in the scene. They do not disturb later ones, since each
        // event is handed straight to one piece.
        engine::SceneObject& o = engine::SceneObject::Create("Piece");
        o.transform().SetPosition(at);
        return o.AddComponent<T>();
    }
};

TEST_F(DraggableTest, EachMoveCoversTheFrameTimeTimesEighteenOfTheWayClampedToOne) {
    struct Case {
        double frame;
        float factor;
    };
    // The shares worked out: 18/60 = 0.3, 18/120 = 0.15, 18/18 = 1, and 0.1 s gives 1.8, which is
    // clamped to 1 so that a slow frame cannot overshoot the finger.
    for (const Case c :
         {Case{1.0 / 60, 0.3f}, Case{1.0 / 120, 0.15f}, Case{1.0 / 18, 1.0f}, Case{0.1, 1.0f}}) {
        SCOPED_TRACE(c.frame);
        auto& piece = MakePiece<F::Draggable>({0, 0, 2});
        Step(c.frame);
        piece.OnDrag(At({4, -2, 0}));
        // The depth moves by the same share, from 2 towards 0. At 60 fps one event brings the
        // piece to (1.2, -0.6, 1.4).
        ExpectNear(piece.transform().position(), {4 * c.factor, -2 * c.factor, 2 - 2 * c.factor});
        // The next event covers the same share of what is left; a resting finger moves nothing.
        piece.OnDrag(At({4, -2, 0}));
        // What is left shrinks by the same factor per event: at a share of 0.3, 0.7 * 0.7 = 0.49
        // remains, so x is 4 - 1.96 = 2.04.
        const float left = (1 - c.factor) * (1 - c.factor);
        ExpectNear(piece.transform().position(), {4 - 4 * left, -2 + 2 * left, 2 * left});
        // A frame without an event changes nothing, so the movement lives in OnDrag and not in a
        // per-frame update.
        Step(c.frame);
        ExpectNear(piece.transform().position(), {4 - 4 * left, -2 + 2 * left, 2 * left});
    }
}

TEST_F(DraggableTest, LimitsKeepThePieceOnItsSideAndTheLeftWinsWhenBothAreSet) {
    struct Case {
        bool left, right;
        float fingerX, x;
    };
    // The left limit keeps x at -1.9 or below, the right limit at 0 or above, and a finger on the
    // allowed side is followed as it is. With both set, a finger at -1 gives -1.9; had the right
    // limit won, it would give 0.
    const std::vector<Case> cases{
        {true, false, 3, -1.9f}, {true, false, -3, -3},  {false, true, -3, 0},  {false, true, 3, 3},
        {true, true, -1, -1.9f}, {true, true, 3, -1.9f}, {false, false, -1, -1}};
    Step(1.0 / 18);  // one step lands on the target point
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right << " " << c.fingerX);
        auto& piece = MakePiece<F::Draggable>({0, 0, 0});
        piece.leftLimit = c.left;
        piece.rightLimit = c.right;
        piece.OnDrag(At({c.fingerX, 1.5f, 0}));
        ExpectNear(piece.transform().position(), {c.x, 1.5f, 0});
    }
}

TEST_F(DraggableTest, UseOffsetKeepsTheGrabOffsetTakenAtDragBegin) {
    Step(1.0 / 18);
    for (const bool useOffset : {true, false}) {
        auto& piece = MakePiece<F::Draggable>({2, 3, 0});
        piece.useOffset = useOffset;
        piece.OnBeginDrag(At({1, 1, 0}));
        // The offset is piece minus finger, (2, 3) - (1, 1) = (1, 2). It is recorded whether or
        // not useOffset is set; the flag only decides if OnDrag adds it, so a finger at the origin
        // puts the piece at (1, 2) or at (0, 0).
        EXPECT_NEAR(piece.grabOffset().x, 1, kEps);
        EXPECT_NEAR(piece.grabOffset().y, 2, kEps);
        piece.OnDrag(At({0, 0, 0}));
        const engine::Vec3 p = piece.transform().position();
        EXPECT_NEAR(p.x, useOffset ? 1.0f : 0.0f, kEps);
        EXPECT_NEAR(p.y, useOffset ? 2.0f : 0.0f, kEps);
    }
}

TEST_F(DraggableTest, AFrozenPieceStaysPutWhileItsListsHearEverything) {
    auto& piece = MakePiece<F::Draggable>({1, 1, 0});
    piece.canDrag = false;
    std::vector<std::string> calls;
    // The name is captured by copy because the listener runs after this helper has returned; the
    // record and the piece outlive the calls and are captured by reference.
    auto listen = [&](F::DraggableEvent& list, std::string name) {
        list.AddListener(
            [&calls, name, &piece](F::Draggable& d, const engine::PointerEventData& e) {
                EXPECT_EQ(&d, &piece);
                calls.push_back(name + "@" + std::to_string(static_cast<int>(e.position.x)));
            });
    };
    listen(piece.OnPointerDownCallBack, "down");
    listen(piece.OnPointerUpCallBack, "up");
    listen(piece.OnBeginDragCallBack, "begin");
    listen(piece.OnEndDragCallBack, "end");
    Step(1.0 / 18);
    const engine::PointerEventData e = At({3, 3, 0});
    // Cut to a whole number in the same way as in the listener, so the strings match without
    // comparing floats.
    const std::string x = std::to_string(static_cast<int>(e.position.x));
    piece.OnPointerDown(e);
    piece.OnBeginDrag(e);
    piece.OnDrag(e);
    piece.OnPointerUp(e);
    piece.OnEndDrag(e);
    // Five handlers were called but four entries appear: OnDrag has no list here. The order is
    // simply that of the calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"down@" + x, "begin@" + x, "up@" + x, "end@" + x}));
    ExpectNear(piece.transform().position(), {1, 1, 0});
    // Freezing does not stop the offset from being taken at drag begin: 1 - 3 = -2 on both axes.
    EXPECT_NEAR(piece.grabOffset().x, -2, kEps);
    EXPECT_NEAR(piece.grabOffset().y, -2, kEps);
}

TEST_F(DraggableTest, TheSecondKindRidesHalfAUnitAboveTheFingerTowardsZMinusFive) {
    struct Case {
        bool left, right;
        engine::Vec3 expected;
    };
    Step(1.0 / 18);
    // The half unit of lift applies only without limits: a finger at y 2 gives 2.5. With either
    // limit set, y stays at 2 and only x is held, to -1.9 or to 0, while z goes to -5 in all three
    // cases.
    for (const Case& c : {Case{false, false, {-1, 2.5f, -5}}, Case{true, false, {-1.9f, 2, -5}},
                          Case{false, true, {0, 2, -5}}}) {
        auto& piece = MakePiece<F::Draggable2>({0, 0, 0});
        piece.leftLimit = c.left;
        piece.rightLimit = c.right;
        piece.OnDrag(At({-1, 2, 0}));
        ExpectNear(piece.transform().position(), c.expected);
    }
    // Lists: drag begin and end only, with the component itself.
    auto& piece = MakePiece<F::Draggable2>({0, 0, 0});
    std::vector<std::string> calls;
    piece.OnBeginDragCallBack.AddListener([&](F::Draggable2& d, const engine::PointerEventData&) {
        EXPECT_EQ(&d, &piece);
        calls.push_back("begin");
    });
    piece.OnEndDragCallBack.AddListener(
        [&](F::Draggable2&, const engine::PointerEventData&) { calls.push_back("end"); });
    // The frozen piece still reports begin and end, but OnDrag leaves it at the origin instead of
    // taking it to (1, 0.5, -5).
    piece.canDrag = false;
    piece.OnBeginDrag(At({1, 0, 0}));
    piece.OnDrag(At({1, 0, 0}));
    piece.OnEndDrag(At({1, 0, 0}));
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
    ExpectNear(piece.transform().position(), {0, 0, 0});
    // At 60 fps the same 0.3 share applies on the way to z -5.
    auto& slow = MakePiece<F::Draggable2>({0, 0, 0});
    Step(1.0 / 60);
    slow.OnDrag(At({0, 0, 0}));
    // The lift is smoothed along with the depth: 0.3 * 0.5 = 0.15 and 0.3 * -5 = -1.5.
    ExpectNear(slow.transform().position(), {0, 0.15f, -1.5f});
}

TEST_F(DraggableTest, AColliderEnteringTheTriggerSoundsOnlyWhenItsDraggableHasTheRightLimit) {
    struct Case {
        bool hasDraggable, rightLimit, sounds;
    };
    for (const bool second : {false, true}) {
        for (const Case c :
             {Case{true, true, true}, Case{true, false, false}, Case{false, false, false}}) {
            SCOPED_TRACE(testing::Message() << second << c.hasDraggable << c.rightLimit);
            engine::SceneObject& trigger = engine::SceneObject::Create("Trigger");
            trigger.transform().SetPosition({20, 20, 0});
            // Only the component on the trigger changes between the two rounds. The chip that
            // enters carries a Draggable, or none, in both.
            if (second)
                trigger.AddComponent<F::Draggable2>();
            else
                trigger.AddComponent<F::Draggable>();
            trigger.AddComponent<engine::BoxCollider2D>().isTrigger = true;
            engine::SceneObject& other = engine::SceneObject::Create("Chip");
            other.transform().SetPosition({30, 30, 0});
            if (c.hasDraggable) other.AddComponent<F::Draggable>().rightLimit = c.rightLimit;
            other.AddComponent<engine::BoxCollider2D>();
            // A frame with the two apart comes first, so that the later move is a real entry. The
            // records are cleared after it to hold only what the entry causes.
            Step();
            log->Clear();
            heard.clear();
            other.transform().SetPosition({20.2f, 20, 0});
            Step();
            EXPECT_EQ(TakeSounds(), c.sounds ? std::vector<std::string>{"se:chip_correct"}
                                             : std::vector<std::string>{});
            // The log line is expected in the silent cases too. It shows that the contact was
            // noticed and that the silence comes from the missing limit or component.
            EXPECT_TRUE(log->Contains(engine::LogLevel::Info, second
                                                                  ? "Draggable2.OnTriggerEnter2D"
                                                                  : "Draggable.OnTriggerEnter2D"));
            // The next round uses the same places, so a trigger left behind would be entered as
            // well and could add its own sound or log line.
            engine::Destroy(trigger);
            engine::Destroy(other);
            Step();
        }
    }
}

}  // namespace
}  // namespace drag_test
