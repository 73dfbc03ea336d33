// Callbacks that throw, kill, restart or create tweens; targets that die at awkward moments.
// Run under the address sanitizer these also show that no dead target is ever written.
#include <memory>
#include <stdexcept>

#include "TweenTestSupport.h"
#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace tween_test {
namespace {

using engine::LogLevel;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;

using TweenCallbacks = TweenTest;

TEST_F(TweenCallbacks, ThrowingCallbacksAreLoggedAndEverythingGoesOn) {
    // One callback throws a std::exception and another a plain int, because the two are logged
    // differently: the first with its own text, the second with a general message.
    Tween thrower = Linear(MoveX(probe, 10, 1))
                        .OnStart([] { throw std::runtime_error("start went wrong"); })
                        .OnComplete([] { throw 42; })
                        .OnKill(Note("thrower.kill"));
    Tween bystander = Linear(MoveY(probe, 10, 1));
    Step(0.5);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "start went wrong"));
    EXPECT_EQ(probe.x, 5) << "the thrower itself goes on";
    EXPECT_EQ(probe.y, 5) << "and so do the others";
    Step(0.5);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "not a std::exception"));
    EXPECT_FALSE(thrower.IsActive()) << "auto-kill still happens after a throwing OnComplete";
    EXPECT_EQ(fired, Fired{"thrower.kill"});
    EXPECT_FALSE(bystander.IsActive());
}

TEST_F(TweenCallbacks, ThrowingSequenceCallbackDoesNotStopTheTimeline) {
    Sequence s = Sequence::Create();
    // This item sits at 0, so it throws in the first step, ahead of the move that has to advance
    // in that same step.
    s.AppendCallback([] { throw std::logic_error("item failed"); })
        .Append(Linear(MoveX(probe, 10, 1)))
        .AppendCallback(Note("after"));
    s.Play();
    Step(0.5);
    Step(0.5);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "item failed"));
    EXPECT_EQ(probe.x, 10);
    EXPECT_EQ(fired, Fired{"after"});
}

TEST_F(TweenCallbacks, KillFromOwnStepCompleteEndsWithoutOnComplete) {
    Tween t = Linear(MoveX(probe, 10, 1)).SetLoops(3);
    // OnStepComplete is attached in a separate statement because its lambda captures t, which must
    // exist by then.
    t.OnStepComplete([&] {
         fired.push_back("step");
         t.Kill();
     })
        .OnComplete(Note("complete"))
        .OnKill(Note("kill"));
    Step(1.5);  // would run half of the second loop had the kill not stopped it
    EXPECT_EQ(fired, (Fired{"step", "kill"}));
    // The end of the first loop wrote 10. Playing the remaining 0.5 s would have left 5.
    EXPECT_EQ(probe.x, 10);
}

TEST_F(TweenCallbacks, RestartFromOnCompleteKeepsTheTweenAlive) {
    int completions = 0;
    Tween t = Linear(MoveX(probe, 10, 1));
    t.OnComplete([&] {
        // The counter allows a single restart. The first completion must therefore skip the
        // auto-kill, and the second must go through with it.
        if (++completions < 2) t.Restart();
    });
    Step(1);
    EXPECT_TRUE(t.IsActive());
    // Restart writes the captured start at once, within the step that had just brought x to 10.
    EXPECT_EQ(probe.x, 0);
    Step(0.5);
    EXPECT_EQ(probe.x, 5);
    Step(0.5);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenCallbacks, SequenceKilledByItsOwnItemStopsAtOnce) {
    Sequence s = Sequence::Create();
    s.Append(Linear(MoveX(probe, 10, 1)).OnKill(Note("inner.kill")));
    s.InsertCallback(0.5, [&] { s.Kill(); }).InsertCallback(0.5, Note("same time, later"));
    s.Join(Linear(MoveY(probe, 10, 1)));
    s.Play();
    // One step covers 0 to 0.75, and an item acts for the whole step when its turn comes. So x
    // gets 10 * 0.75 = 7.5 although the killing callback sits at 0.5, and what comes after that
    // callback stays unplayed.
    Step(0.75);
    EXPECT_EQ(fired, Fired{"inner.kill"});
    EXPECT_EQ(probe.x, 7.5f) << "items before the callback have acted";
    EXPECT_EQ(probe.y, 0) << "items after it have not";
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenCallbacks, TweenMadeByACallbackStartsNextFrame) {
    Tween made;
    // Both tweens have zero duration, so the new one would set y to 5 in this very step if the
    // running update picked it up.
    MoveX(probe, 1, 0).OnComplete([&] { made = MoveY(probe, 5, 0); });
    Step(0.25);
    EXPECT_EQ(probe.x, 1);
    EXPECT_EQ(probe.y, 0);
    EXPECT_TRUE(made.IsActive());
    Step(0.25);
    EXPECT_EQ(probe.y, 5);
}

TEST_F(TweenCallbacks, FrameCallsFromInsideACallbackAssert) {
    // A failed assert now throws. Inside a callback the exception does not get out of Step, so the
    // test looks in the log instead of expecting a throw.
    engine::ThrowOnAssert throwing;
    MoveX(probe, 1, 0).OnComplete([] { Tweens::Update(1, 1); });
    Step(0.25);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "from inside a tween callback"));
    MoveX(probe, 1, 0).OnComplete([] { Tweens::Reset(); });
    Step(0.25);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Tweens::Reset called from inside"));
    Step(0.25);  // the system is still usable
}

TEST_F(TweenCallbacks, KillAllFromACallbackIsSafe) {
    // OnStart runs ahead of the tween's first write, so x stays 0. The second tween has not had
    // its turn in this update and must be killed as well.
    Linear(MoveX(probe, 10, 1)).OnStart([] { Tweens::KillAll(); }).OnKill(Note("first.kill"));
    Linear(MoveY(probe, 10, 1)).OnKill(Note("second.kill"));
    Step(0.5);
    EXPECT_EQ(fired, (Fired{"first.kill", "second.kill"}));
    EXPECT_EQ(probe.x, 0);
    EXPECT_EQ(probe.y, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenCallbacks, TargetDestroyedByItsOwnOnStartIsNeverWritten) {
    auto victim = std::make_unique<Probe>();
    // The target dies between the start of the tween and its first write, so a check for a living
    // target made before OnStart is not enough.
    Tween t = Linear(MoveX(*victim, 10, 1)).OnStart([&] { victim.reset(); });
    t.OnKill(Note("kill")).OnComplete(Note("complete"));
    Step(0.5);
    EXPECT_EQ(fired, Fired{"kill"});
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenCallbacks, PausedTweenOfADeadTargetIsKilledAndNeverWritten) {
    auto victim = std::make_unique<Probe>();
    Tween t = Linear(MoveX(*victim, 10, 1)).SetAutoKill(false).OnKill(Note("kill"));
    Step(0.5);
    t.Pause();
    victim.reset();
    // No step comes between the reset and this call, so Rewind has to find out for itself that the
    // target is gone.
    t.Rewind();  // would write the start value into freed memory
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(fired, Fired{"kill"});
}

TEST_F(TweenCallbacks, DeadItemOfASequenceIsDroppedAcrossLoopsAndRewinds) {
    auto victim = std::make_unique<Probe>();
    Sequence s = Sequence::Create();
    // One loop lasts 1 s: the victim's move fills the first half and the move of y the second.
    s.Append(Linear(MoveX(*victim, 10, 0.5)).OnKill(Note("victim.kill")))
        .Append(Linear(MoveY(probe, 8, 0.5)))
        .SetLoops(3)
        .SetAutoKill(false);
    s.Play();
    Step(0.75);
    EXPECT_EQ(victim->x, 10);
    victim.reset();
    s.Rewind();  // the dead item is not touched
    EXPECT_EQ(fired, Fired{"victim.kill"});
    EXPECT_EQ(probe.y, 0);
    s.Play();
    // The dead item keeps its half second on the timeline. At 0.75 the move of y is halfway, 8 *
    // 0.25 / 0.5 = 4, and one more second leads to the same place in the second loop.
    Step(0.75);
    EXPECT_EQ(probe.y, 4);
    Step(1.0);  // over a Restart loop boundary, into the second loop
    EXPECT_EQ(probe.y, 4);
    EXPECT_EQ(s.CompletedLoops(), 1);
    // The total is now 0.75 + 1.0 + 1.25 = 3 s, exactly the end of the third loop.
    Step(1.25);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_EQ(probe.y, 8);
    EXPECT_EQ(fired, Fired{"victim.kill"});
}

}  // namespace
}  // namespace tween_test
