// Sequence behaviour beyond the conformance cases: nesting, Yoyo over instants, nested loops,
// degenerate timelines and placement misuse.
#include "TweenTestSupport.h"
#include "engine/core/Assert.h"

namespace tween_test {
namespace {

using engine::LoopType;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;

using Sequences = TweenTest;

TEST_F(Sequences, NestedSequenceJoinsTheOuterTimeline) {
    Sequence inner = Sequence::Create();
    inner.Append(Linear(MoveX(probe, 10, 0.5)))
        .AppendCallback(Note("inner.cb"))
        .OnStart(Note("inner.start"))
        .OnComplete(Note("inner.complete"));
    Sequence outer = Sequence::Create();
    // One outer loop is y over 0 to 0.5, inner over 0.5 to 1.0 with its callback at 1.0, then a
    // gap until 1.25.
    outer.Append(Linear(MoveY(probe, 4, 0.5))).Append(inner).AppendInterval(0.25);
    outer.SetLoops(2).OnComplete(Note("outer.complete"));
    EXPECT_EQ(outer.Duration(), 1.25);
    EXPECT_FALSE(inner.IsPlaying());
    // The fixture auto-plays single tweens only, so a sequence stands still until Play.
    outer.Play();
    // Inner is entered at its local time 0: OnStart fires while x is still 0.
    Step(0.5);
    EXPECT_EQ(probe.y, 4);
    EXPECT_EQ(probe.x, 0);
    EXPECT_EQ(fired, Fired{"inner.start"}) << "reached exactly at 0.5";
    Step(0.25);
    EXPECT_EQ(probe.x, 5);
    Step(0.5);  // t = 1.25: end of the first loop
    EXPECT_EQ(fired, (Fired{"inner.start", "inner.cb", "inner.complete"}));
    // Five more steps run from 1.25 to 2.5, the whole second loop. The inner callback and
    // OnComplete repeat with each outer loop.
    Steps(5, 0.25);
    EXPECT_EQ(fired, (Fired{"inner.start", "inner.cb", "inner.complete", "inner.cb",
                            "inner.complete", "outer.complete"}))
        << "the nested OnStart fires once";
    EXPECT_FALSE(inner.IsActive()) << "died with the outer sequence";
}

TEST_F(Sequences, YoyoUndoesAnInstantSetOnTheWayBack) {
    Sequence s = Sequence::Create();
    // The loop is 1.0 long with the set of y at 0.5, so the way back crosses the set at t = 1.5.
    s.Append(Linear(MoveX(probe, 10, 0.5)))
        .Append(MoveY(probe, 7, 0))
        .AppendInterval(0.5)
        .SetLoops(2, LoopType::Yoyo);
    s.Play();
    Step(0.25);
    EXPECT_EQ(probe.y, 0);
    Step(0.5);
    EXPECT_EQ(probe.y, 7);
    Step(0.5);  // t = 1.25, mirrored 0.75
    EXPECT_EQ(probe.y, 7);
    Step(0.5);  // t = 1.75, mirrored 0.25: before the set
    EXPECT_EQ(probe.y, 0);
    EXPECT_EQ(probe.x, 5);
}

TEST_F(Sequences, NestedTweenKeepsItsOwnLoopsAndEase) {
    Sequence s = Sequence::Create();
    // Two loops of 0.5 occupy 1.0 of the sequence, which puts the set of y at 1.0, not at 0.5.
    s.Append(Linear(MoveX(probe, 10, 0.5))
                 .SetLoops(2, LoopType::Yoyo)
                 .OnStepComplete(Note("step"))
                 .OnComplete(Note("complete")))
        .Append(MoveY(probe, 1, 0));
    EXPECT_EQ(s.Duration(), 1.0);
    s.Play();
    Step(0.25);
    EXPECT_EQ(probe.x, 5);
    // t = 0.75 is 0.25 into the returning loop, so x is on its way from 10 back to 0.
    Step(0.5);
    EXPECT_EQ(probe.x, 5);  // mirrored
    EXPECT_EQ(fired, Fired{"step"});
    Step(0.25);
    EXPECT_EQ(probe.x, 0);
    EXPECT_EQ(probe.y, 1);
    // The final loop reports its step before the completion.
    EXPECT_EQ(fired, (Fired{"step", "step", "complete"}));
}

TEST_F(Sequences, InstantTimelinesCompleteOnTheirFirstStep) {
    Sequence empty = Sequence::Create();
    empty.OnComplete(Note("empty"));
    Sequence instants = Sequence::Create();
    // Five loops of a zero-length timeline still run the callback once.
    instants.AppendCallback(Note("cb")).Append(MoveX(probe, 3, 0)).SetLoops(5);
    empty.Play();
    instants.Play();
    // Play by itself fires nothing; even an empty sequence waits for the next update to complete.
    EXPECT_TRUE(fired.empty());
    Step(1.0 / 60);
    EXPECT_EQ(fired, (Fired{"empty", "cb"}));
    EXPECT_EQ(probe.x, 3);
    EXPECT_FALSE(empty.IsActive());
    EXPECT_FALSE(instants.IsActive());
}

TEST_F(Sequences, JoinFollowsTheLastPlacedItem) {
    Sequence s = Sequence::Create();
    s.Append(Linear(MoveX(probe, 1, 1)))
        .InsertCallback(0.25, [] {})
        .Join(Linear(MoveY(probe, 1, 0.5)));
    EXPECT_EQ(s.Duration(), 1.0);
    s.Play();
    Step(0.5);
    EXPECT_EQ(probe.y, 0.5f);
}

TEST_F(Sequences, PlacementMisuseAsserts) {
    // Makes failed asserts throw, which lets EXPECT_THROW observe them and the test carry on.
    engine::ThrowOnAssert throwing;
    Sequence s = Sequence::Create();
    Tween ran = MoveX(probe, 1, 1);
    // This step gets the auto-played tween running; a tween that has already run can no longer be
    // placed.
    Step(0.25);
    EXPECT_THROW(s.Append(ran), engine::AssertionError);
    Tween placed = MoveY(probe, 1, 1);
    s.Append(placed);
    Sequence other = Sequence::Create();
    EXPECT_THROW(other.Append(placed), engine::AssertionError);
    EXPECT_THROW(s.Append(s), engine::AssertionError);
    EXPECT_THROW(s.Append(MoveX(probe, 1, 1).SetLoops(-1)), engine::AssertionError);
    Sequence looping = Sequence::Create();
    looping.AppendInterval(1).SetLoops(2);
    // A sequence with loops of its own is refused, whereas a single tween with a finite loop count
    // may be nested.
    EXPECT_THROW(s.Append(looping), engine::AssertionError);
    // Timing is frozen once a tween is placed, as the sequence has already laid it out.
    EXPECT_THROW(placed.SetDelay(1), engine::AssertionError);
    EXPECT_THROW(s.Insert(-1, MoveX(probe, 1, 1)), engine::AssertionError);
    EXPECT_THROW(MoveX(probe, 1, -1), engine::AssertionError);
    EXPECT_EQ(s.Duration(), 1.0) << "failed placements changed nothing";
    Sequence nested = Sequence::Create();
    other.Append(nested);
    // Nested sequences are frozen too: items must be added to them before they are placed.
    EXPECT_THROW(nested.AppendInterval(1), engine::AssertionError);
}

}  // namespace
}  // namespace tween_test
