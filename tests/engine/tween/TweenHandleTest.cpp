// Weak handles: empty after kill or auto-killed completion, stale handles never reach a newer
// tween in the same slot, controls on empty handles and on tweens inside sequences.
#include <functional>
#include <string>

#include "TweenTestSupport.h"
#include "engine/core/Log.h"

namespace tween_test {
namespace {

using engine::Sequence;
using engine::Tween;
using engine::Tweens;

using TweenHandles = TweenTest;

// Every query and control on the handle, which must all be harmless and answer "nothing".
void ExpectEmpty(Tween t) {
    // The handle is passed by value, but a copy names the same tween, so the controls below would
    // reach it if it were still there.
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t);
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_FALSE(t.IsComplete());
    EXPECT_EQ(t.Duration(), 0);
    EXPECT_EQ(t.Elapsed(), 0);
    t.Play();
    t.Pause();
    t.Rewind();
    t.Restart();
    t.Kill();
    // Chaining on an empty handle has to work too, so the setters must return a usable handle even
    // when they do nothing.
    t.SetDelay(1).SetLoops(3).SetEase(engine::Ease::InBack).SetUpdate(true).SetAutoKill(false);
    t.OnStart([] {}).OnComplete([] {}).OnKill([] {});
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenHandles, EndedTweensTestEmptyAndIgnoreControls) {
    struct Ending {
        const char* name;
        std::function<Tween(Probe&)> run;  // returns the ended handle
    };
    const Ending endings[] = {
        {"killed",
         [](Probe& p) {
             Tween t = MoveX(p, 10, 1);
             t.Kill();
             return t;
         }},
        {"completed",
         [](Probe& p) {
             Tween t = MoveX(p, 10, 0.5);
             // Exactly the full duration in one update completes the tween, and auto-kill then
             // empties the handle.
             Tweens::Update(0.5, 0.5);
             return t;
         }},
        {"killed sequence",
         [](Probe& p) {
             Sequence s = Sequence::Create();
             s.Append(MoveX(p, 10, 1));
             s.Kill();
             // Converting to Tween lets the sequence go through the same checks as a single tween.
             return Tween(s);
         }},
        {"fired delayed call",
         [](Probe&) {
             Tween t = engine::DelayedCall(0.25, [] {});
             Tweens::Update(0.25, 0.25);
             return t;
         }},
        {"never created", [](Probe&) { return Tween(); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        // The endings share one probe, and the completed one leaves x at 10.
        probe.x = 0;
        Tween ended = e.run(probe);
        const float before = probe.x;
        ExpectEmpty(ended);
        // A revived tween might look dead until time passes, so one more update gives it the
        // chance to move x.
        Tweens::Update(0.25, 0.25);
        EXPECT_EQ(probe.x, before) << "a control brought an ended tween back";
        EXPECT_EQ(Tweens::ActiveCount(), 0u);
    }
}

TEST_F(TweenHandles, StaleHandleDoesNotReachTheNextTweenInItsSlot) {
    Tween first = MoveX(probe, 10, 1);
    first.Kill();
    Tween second = Linear(MoveY(probe, 10, 1));
    // Fatal on purpose: without a shared slot the checks below would prove nothing. The handles
    // still compare unequal, so the index alone does not identify a tween.
    ASSERT_EQ(first.id().index, second.id().index) << "the slot should have been reused";
    EXPECT_NE(first, second);
    first.Pause();
    first.Kill();
    // Had the stale Pause or Kill reached the second tween, y would not get to 5.
    Tweens::Update(0.5, 0.5);
    EXPECT_TRUE(second.IsActive());
    EXPECT_EQ(probe.y, 5);
}

TEST_F(TweenHandles, CompletedWithoutAutoKillStaysUntilRestarted) {
    Tween t = Linear(MoveX(probe, 10, 1)).SetAutoKill(false);
    Tweens::Update(1, 1);
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsPlaying());
    t.Play();  // a completed tween does not play again
    // A marker value: a tween that was still writing would overwrite the 3.
    probe.x = 3;
    Tweens::Update(0.5, 0.5);
    EXPECT_EQ(probe.x, 3);
    t.Restart();
    // Restart puts the start value back at once, before the next update.
    EXPECT_EQ(probe.x, 0);
    Tweens::Update(0.5, 0.5);
    EXPECT_EQ(probe.x, 5);
}

TEST_F(TweenHandles, ATweenInASequenceIsDrivenByItAndDiesWithIt) {
    Tween inner = Linear(MoveX(probe, 10, 1)).OnKill(Note("inner.kill"));
    Sequence s = Sequence::Create();
    // Placement takes over a tween that was already auto-playing, so it now waits for the
    // sequence.
    s.Append(inner);
    // Both calls are refused with a warning, since pausing or killing one part would disturb the
    // sequence's timeline.
    inner.Pause();
    inner.Kill();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "inside a sequence"));
    EXPECT_TRUE(inner.IsActive());
    EXPECT_FALSE(inner.IsPlaying()) << "the sequence is not playing yet";
    s.Play();
    EXPECT_TRUE(inner.IsPlaying());
    Tweens::Update(0.5, 0.5);
    EXPECT_EQ(probe.x, 5);
    // The sequence and the tween inside it are counted separately.
    EXPECT_EQ(Tweens::ActiveCount(), 2u);
    // Killing the sequence also kills its content, and the inner OnKill fires.
    s.Kill();
    EXPECT_FALSE(inner.IsActive());
    EXPECT_EQ(fired, Fired{"inner.kill"});
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenHandles, PlacingAnEmptyHandleIsSkippedWithAWarning) {
    Tween gone = MoveX(probe, 10, 1);
    gone.Kill();
    Sequence s = Sequence::Create();
    // Both empty handles are skipped without taking up time, which leaves the interval's 0.5 as
    // the whole duration.
    s.Append(gone).Join(Tween()).AppendInterval(0.5);
    EXPECT_EQ(s.Duration(), 0.5);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "empty tween handle"));
    Sequence none;
    none.Append(MoveY(probe, 1, 1)).AppendInterval(1);  // no-ops on an empty sequence handle
    EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenHandles, KillAllFiresOnKillAndSparesTweensMadeByIt) {
    Tween spawned;
    // Captured by reference, so spawned has to outlive the callback. The new tween is created
    // while KillAll is still at work.
    MoveX(probe, 10, 1).OnKill([&] { spawned = MoveY(probe, 10, 1); });
    Sequence s = Sequence::Create();
    s.Append(MoveX(probe, 1, 1)).OnKill(Note("seq.kill"));
    // The sequence is reached although it was never played.
    Tweens::KillAll();
    EXPECT_EQ(fired, Fired{"seq.kill"});
    EXPECT_TRUE(spawned.IsActive());
    // Just the spawned tween is left; the nested one went with its sequence.
    EXPECT_EQ(Tweens::ActiveCount(), 1u);
}

TEST_F(TweenHandles, ResetKillsSilentlyAndRestoresDefaults) {
    MoveX(probe, 10, 1).OnKill(Note("kill"));
    // Unlike KillAll, Reset drops the tweens without calling OnKill and also discards the
    // auto-play setting made in SetUp.
    Tweens::Reset();
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_EQ(Tweens::defaultAutoPlay(), engine::AutoPlay::All);
    Sequence s = Sequence::Create();
    EXPECT_TRUE(s.IsPlaying()) << "AutoPlay::All plays sequences too";
}

TEST_F(TweenHandles, AutoPlaySettingPerKind) {
    struct Mode {
        engine::AutoPlay mode;
        bool tweens, sequences;
    };
    for (const Mode m :
         {Mode{engine::AutoPlay::None, false, false}, Mode{engine::AutoPlay::Tweens, true, false},
          Mode{engine::AutoPlay::Sequences, false, true},
          Mode{engine::AutoPlay::All, true, true}}) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        Tweens::SetDefaultAutoPlay(m.mode);
        // Dropping the temporary handle does not end the tween, as handles do not own it.
        EXPECT_EQ(MoveX(probe, 1, 1).IsPlaying(), m.tweens);
        EXPECT_EQ(Sequence::Create().IsPlaying(), m.sequences);
        EXPECT_TRUE(engine::DelayedCall(1, [] {}).IsPlaying()) << "a delayed call always starts";
        // Clears the tweens left over from this round before the next mode is set.
        Tweens::KillAll();
    }
}

}  // namespace
}  // namespace tween_test
