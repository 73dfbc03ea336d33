// The conformance cases of the tween contract, each named by its number.
//
// [SECTION] Value tracks: cases whose expectations are a probe's value (and the callbacks
//           fired) after fixed steps: 1, 2, 3, 5, 8, 14, 15, 16, 19, 25, 26
// [SECTION] Placement: where items land on a sequence's timeline: 9, 10, 11, 12
// [SECTION] The other cases, one test each
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/core/Assert.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/ColorTweens.h"
#include "engine/tween/TransformTweens.h"

namespace tween_test {
namespace {

using engine::Ease;
using engine::LoopType;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;

// [SECTION] Value tracks --------------------------------------------------------------------

// What a track's build and between functions see: the probe, the time of the last step, and
// notes "label@t" of the callbacks that fired.
struct World {
    // Both references point into the running fixture, so a World is good for one test body.
    Probe& probe;
    double now = 0;
    std::vector<std::string>& fired;

    // The callback keeps a pointer to this World, which must still exist when it fires. It reads
    // the time on firing, not on being made.
    std::function<void()> Note(std::string label) {
        return [this, label] {
            char at[32];
            // %g prints six significant digits and drops trailing zeros, so the product 7 * 0.3
            // reads "2.1" whatever its rounding error, and 3.0 reads "3".
            std::snprintf(at, sizeof at, "@%g", now);
            fired.push_back(label + at);
        };
    }
};

// A row of the table below. Fields with a default can be left out, and build returns the handle
// that the end of the test asks about.
struct Track {
    int number;
    // The times in values should be multiples of this step. They are rounded to the nearest step,
    // and one that rounds to step 0 would not be checked.
    double step;
    std::function<Tween(World&)> build;
    // Value of the probe after the step that ends at t.
    std::vector<std::pair<double, float>> values;
    std::vector<std::string> fired = {};
    // Runs before the first step and after every step (interventions "at t = ...").
    std::function<void(World&)> between = {};
    float tolerance = 0;  // 0: exact
    // Cases 5 and 8 move y, so they read y instead of x.
    bool observeY = false;
    // False makes no claim about the handle: cases 2, 3 and 8 stop before their tween has ended.
    bool endsKilled = false;
};

// GoogleTest finds this function through the type of its argument and uses it to name a row in
// failure messages. Without it the struct would be printed as raw bytes.
void PrintTo(const Track& c, std::ostream* os) {
    *os << "case " << c.number;
}

class ValueTrack : public TweenTest, public ::testing::WithParamInterface<Track> {};

// Runs one row: build, the hook at time 0, then steps up to the latest expected time. The hook
// runs after the check of its step, so what it changes at 0.25 is first seen by the step that ends
// at 0.5.
TEST_P(ValueTrack, Case) {
    const Track& c = GetParam();
    World w{probe, 0, fired};
    Tween handle = c.build(w);
    if (c.between) c.between(w);
    long last = 0;
    // A quotient such as 2.1 / 0.3 need not be a whole number in doubles, so it is rounded.
    // Cutting off one that lands just below 7 would lose the last step.
    for (const auto& [t, v] : c.values) last = std::max(last, std::lround(t / c.step));
    for (long k = 1; k <= last; ++k) {
        // The time is set before the step because callbacks read it while the step runs.
        // Multiplying, rather than adding up, keeps rounding errors from piling up.
        w.now = static_cast<double>(k) * c.step;
        Step(c.step);
        for (const auto& [t, v] : c.values) {
            if (std::lround(t / c.step) != k) continue;
            SCOPED_TRACE("t = " + std::to_string(t));
            const float actual = c.observeY ? probe.y : probe.x;
            if (c.tolerance > 0) {
                EXPECT_NEAR(actual, v, c.tolerance);
            } else {
                EXPECT_EQ(actual, v);
            }
        }
        if (c.between) c.between(w);
    }
    // Compared for each row, so a row without a fired list states that nothing was noted.
    EXPECT_EQ(fired, c.fired);
    if (c.endsKilled) {
        EXPECT_FALSE(handle.IsActive());
    }
}

// Case 14 and 15: callback A at 0, x 0 to 10 linear over 1 s, callback B at the end, 2 loops.
Tween CallbacksAroundMove(World& w, LoopType loops) {
    // With steps of 0.3 the loop boundary at 1 s falls inside the step ending at 1.2, which also
    // plays 0.2 s of the second loop: x is 2 under Restart and 8 under Yoyo. On the way back Yoyo
    // does not fire B again, and it fires A on reaching 0.
    Sequence s = Sequence::Create();
    s.InsertCallback(0, w.Note("A"))
        .Append(Linear(MoveX(w.probe, 10, 1)))
        .AppendCallback(w.Note("B"))
        .SetLoops(2, loops)
        .OnStepComplete(w.Note("step"))
        .OnComplete(w.Note("complete"));
    // A sequence does not play by itself under the default settings, as case 21 shows, so it is
    // played here.
    s.Play();
    return s;
}

// Case 5's sequence: y set to 150 at once, then moved to 8 over 0.25 s.
Sequence SetThenMove(Probe& p) {
    Sequence s = Sequence::Create();
    // The move captures its start when its turn comes, so it runs from 150 and not from 0: after
    // 0.0625 s y is 150 - 142 / 4 = 114.5. The caller has to play the sequence.
    s.Append(MoveY(p, 150, 0)).Append(Linear(MoveY(p, 8, 0.25)));
    return s;
}

const Track kTracks[] = {
    {.number = 1,
     .step = 0.25,
     .build = [](World& w) { return Linear(MoveX(w.probe, 10, 1)).SetDelay(0.5); },
     .values = {{0.5, 7}, {0.75, 7.75f}, {1.5, 10}},
     .between =
         [](World& w) {
             // Written during the delay. The start is captured when the delay is over, so the move
             // runs from 7 to 10 and stands at 7 + 3 * 0.25 = 7.75 at 0.75 s.
             if (w.now == 0.25) w.probe.x = 7;
         },
     .endsKilled = true},
    {.number = 2,
     .step = 0.5,
     .build = [](World& w) { return Linear(MoveX(w.probe, 10, 1)); },
     .values = {{0.5, 7}},
     .between =
         [](World& w) {
             // Written after creation but before the first step, which is when the start is
             // captured: 4 + 6 * 0.5 = 7.
             if (w.now == 0) w.probe.x = 4;
         }},
    {.number = 3,
     .step = 0.25,
     .build =
         [](World& w) {
             Probe& p = w.probe;
             // The start has been captured as 0 by the time OnStart runs, so the 5 written here
             // has no effect: 10 * 0.25 = 2.5.
             return Linear(MoveX(p, 10, 1)).OnStart([&p] { p.x = 5; });
         },
     .values = {{0.25, 2.5f}}},
    {.number = 5,
     .step = 0.0625,
     .build =
         [](World& w) {
             Sequence s = SetThenMove(w.probe).OnComplete(w.Note("complete"));
             s.Play();
             return Tween(s);
         },
     .values = {{0.0625, 114.5f}, {0.125, 79}, {0.1875, 43.5f}, {0.25, 8}},
     .fired = {"complete@0.25"},
     .observeY = true,
     .endsKilled = true},
    {.number = 8,
     .step = 0.0625,
     .build =
         [](World& w) {
             Sequence s = Sequence::Create();
             // Items at the same time act in the order inserted, so the set has the last word in
             // the first step and y is 150. The move had captured 0 before that and goes on to 8 *
             // 0.5 = 4 and then 6.
             s.Insert(0, Linear(MoveY(w.probe, 8, 0.25))).Insert(0, MoveY(w.probe, 150, 0));
             s.Play();
             return Tween(s);
         },
     .values = {{0.0625, 150}, {0.125, 4}, {0.1875, 6}},
     .observeY = true},
    {.number = 14,
     .step = 0.3,
     .build = [](World& w) { return CallbacksAroundMove(w, LoopType::Restart); },
     .values = {{0.3, 3}, {1.2, 2}, {2.1, 10}},
     .fired = {"A@0.3", "B@1.2", "step@1.2", "A@1.2", "B@2.1", "step@2.1", "complete@2.1"},
     .tolerance = 1e-4f,
     .endsKilled = true},
    {.number = 15,
     .step = 0.3,
     .build = [](World& w) { return CallbacksAroundMove(w, LoopType::Yoyo); },
     .values = {{0.3, 3}, {1.2, 8}, {2.1, 0}},
     .fired = {"A@0.3", "B@1.2", "step@1.2", "A@2.1", "step@2.1", "complete@2.1"},
     .tolerance = 1e-4f,
     .endsKilled = true},
    {.number = 16,
     .step = 0.25,
     .build =
         [](World& w) {
             Sequence s = Sequence::Create();
             // The delay belongs to the loop, which therefore lasts 1.5 s. At 1.75 the second loop
             // is 0.25 s into its own delay with x back at 0, and the end comes at 3 s.
             s.SetDelay(0.5).Append(Linear(MoveX(w.probe, 10, 1))).SetLoops(2);
             s.OnComplete(w.Note("complete")).Play();
             return Tween(s);
         },
     .values = {{1.0, 5}, {1.75, 0}, {2.5, 5}, {3.0, 10}},
     .fired = {"complete@3"},
     .endsKilled = true},
    {.number = 19,
     .step = 0.25,
     .build = [](World& w) { return MoveX(w.probe, 10, 1); },
     .values = {{0.25, 4.375f}, {0.5, 7.5f}, {0.75, 9.375f}, {1.0, 10}},
     .endsKilled = true},
    {.number = 25,
     .step = 0.25,
     .build =
         [](World& w) {
             // No ease is set, so the default applies. The values follow 1 - (1 - t)^2: a quarter
             // of the way gives 1 - 0.5625 = 0.4375. The loop back mirrors them, so 1.25 s shows
             // the same value as 0.75 s.
             return MoveX(w.probe, 10, 1)
                 .SetLoops(2, LoopType::Yoyo)
                 .OnStepComplete(w.Note("step"))
                 .OnComplete(w.Note("complete"));
         },
     .values = {{0.25, 4.375f},
                {0.5, 7.5f},
                {0.75, 9.375f},
                {1.0, 10},
                {1.25, 9.375f},
                {1.5, 7.5f},
                {1.75, 4.375f},
                {2.0, 0}},
     .fired = {"step@1", "step@2", "complete@2"},
     .endsKilled = true},
    {.number = 26,
     .step = 0.25,
     .build = [](World& w) { return Linear(MoveX(w.probe, 10, 1)).SetLoops(2); },
     .values = {{1.25, 2.5f}, {2.0, 10}},
     .endsKilled = true},
};

INSTANTIATE_TEST_SUITE_P(Conformance, ValueTrack, ::testing::ValuesIn(kTracks),
                         [](const ::testing::TestParamInfo<Track>& row) {
                             char name[16];
                             // GoogleTest wants unique names made of letters, digits and
                             // underscores. Two digits make the names sort by number.
                             std::snprintf(name, sizeof name, "Case%02d", row.param.number);
                             return std::string(name);
                         });

// [SECTION] Placement -----------------------------------------------------------------------

struct Span {
    // The length must not be 0, because At divides by it.
    double start, length;
    // Value of a linear 0 to 1 tween over this span at time t.
    float At(double t) const {
        // The clamp holds 0 before the span and 1 after it: for start 2 and length 0.5, time 1
        // gives 0, time 2.25 gives 0.5 and time 3 gives 1.
        return static_cast<float>(std::clamp((t - start) / length, 0.0, 1.0));
    }
};

// A drives x, B drives y, both linear from 0 to 1; the spans are observed by stepping the
// whole timeline in 1/16 s steps.
struct Placement {
    int number;
    std::function<void(Sequence&, Probe&)> build;
    // Expected length of the whole timeline, which also limits the stepping loop.
    double duration;
    Span a, b;
};

void PrintTo(const Placement& c, std::ostream* os) {
    *os << "case " << c.number;
}

class SequencePlacement : public TweenTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(SequencePlacement, Case) {
    const Placement& c = GetParam();
    Sequence s = Sequence::Create();
    c.build(s, probe);
    EXPECT_EQ(s.Duration(), c.duration);
    s.Play();
    const double step = 1.0 / 16;
    // 1/16 and the starts and lengths in the table are exact in binary, so adding up the steps
    // brings no error. The loop reaches the duration itself, and the values can be compared
    // exactly.
    for (double t = step; t <= c.duration; t += step) {
        Step(step);
        SCOPED_TRACE("t = " + std::to_string(t));
        EXPECT_EQ(probe.x, c.a.At(t));
        EXPECT_EQ(probe.y, c.b.At(t));
    }
    // The last step ended at the full duration, so the auto-kill has taken place.
    EXPECT_FALSE(s.IsActive());
}

const Placement kPlacements[] = {
    {.number = 9,
     .build =
         [](Sequence& s, Probe& p) {
             // Join lines up with the interval, the last thing appended, and not with the tween
             // before it. So y starts at 1.0, and the total is 2.0 rather than 1.5.
             s.Append(Linear(MoveX(p, 1, 1))).AppendInterval(0.5).Join(Linear(MoveY(p, 1, 1)));
         },
     .duration = 2.0,
     .a = {0, 1},
     .b = {1.0, 1}},
    {.number = 10,
     .build = [](Sequence& s,
                 Probe& p) { s.Append(Linear(MoveX(p, 1, 1))).Prepend(Linear(MoveY(p, 1, 0.5))); },
     .duration = 1.5,
     .a = {0.5, 1},
     .b = {0, 0.5}},
    {.number = 11,
     .build =
         [](Sequence& s, Probe& p) {
             // Inserting past the end leaves a gap from 1 to 2 in which nothing moves, and the
             // duration grows to 2 + 0.5.
             s.Append(Linear(MoveX(p, 1, 1))).Insert(2.0, Linear(MoveY(p, 1, 0.5)));
         },
     .duration = 2.5,
     .a = {0, 1},
     .b = {2.0, 0.5}},
    {.number = 12,
     .build =
         [](Sequence& s, Probe& p) {
             // An item's own delay takes up room on the timeline: the item is placed at 1.0, moves
             // from 1.25 and ends at 2.25.
             s.Append(Linear(MoveX(p, 1, 1))).Append(Linear(MoveY(p, 1, 1)).SetDelay(0.25));
         },
     .duration = 2.25,
     .a = {0, 1},
     .b = {1.25, 1}},
};

INSTANTIATE_TEST_SUITE_P(Conformance, SequencePlacement, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& row) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Case%02d", row.param.number);
                             return std::string(name);
                         });

// [SECTION] The other cases -----------------------------------------------------------------

using TweenConformance = TweenTest;

TEST_F(TweenConformance, Case04_RestartGoesBackToTheCapturedStart) {
    Tween t = Linear(MoveX(probe, 10, 1)).SetAutoKill(false);
    Step(0.5);
    // A write from outside in the middle of the tween. Had Restart captured the start anew, x
    // would go on from 100 instead of 0.
    probe.x = 100;
    t.Restart();
    EXPECT_EQ(probe.x, 0);
    Step(0.5);
    EXPECT_EQ(probe.x, 5);
}

TEST_F(TweenConformance, Case06_RewindThenPlayAfterCompletion) {
    // Without this the sequence would be killed on completion, and there would be nothing left to
    // rewind.
    Sequence s = SetThenMove(probe).SetAutoKill(false);
    s.Play();
    Steps(4, 0.0625);
    ASSERT_TRUE(s.IsComplete());
    EXPECT_EQ(probe.y, 8);
    s.Rewind();
    // Position 0 already includes the zero-length set, so y goes back to 150 and not to the 0 it
    // had before the sequence.
    EXPECT_EQ(probe.y, 150);
    EXPECT_FALSE(s.IsPlaying());
    s.Play();
    Step(0.0625);
    EXPECT_EQ(probe.y, 114.5f);
}

TEST_F(TweenConformance, Case07_RewindBeforeEverPlayingStartsTheSequenceUp) {
    Sequence s = SetThenMove(probe).OnStart(Note("start"));
    // Rewinding a sequence that has not run yet still applies the set at 0, but OnStart waits for
    // the first played step.
    s.Rewind();
    EXPECT_EQ(probe.y, 150);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(fired.empty());
    Steps(3, 0.0625);  // paused: nothing moves
    EXPECT_EQ(probe.y, 150);
    s.Play();
    Step(0.0625);
    EXPECT_EQ(probe.y, 114.5f);
    EXPECT_EQ(fired, Fired{"start"});
}

TEST_F(TweenConformance, Case13_CallbackAtZeroFiresOnPlayedStepsOnly) {
    Sequence s = Sequence::Create();
    s.InsertCallback(0, Note("cb")).Append(Linear(MoveX(probe, 10, 1))).SetAutoKill(false);
    s.Play();
    EXPECT_TRUE(fired.empty()) << "not at creation or Play";
    Step(0.25);
    EXPECT_EQ(fired.size(), 1u);
    Step(0.25);
    EXPECT_EQ(fired.size(), 1u);
    s.Rewind();
    EXPECT_EQ(fired.size(), 1u) << "not on Rewind";
    EXPECT_EQ(probe.x, 0);
    // The position is 0 again, so the next played step passes the callback a second time.
    s.Play();
    Step(0.25);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(TweenConformance, Case17_NestedOnStartFiresOnceAcrossLoops) {
    Sequence s = Sequence::Create();
    // OnStart belongs to the nested tween's whole life, unlike a callback on the timeline, which
    // fires again in a new Restart loop.
    s.Append(MoveX(probe, 10, 1).OnStart(Note("start"))).SetLoops(2);
    s.Play();
    Steps(8, 0.25);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(fired, Fired{"start"});
}

TEST_F(TweenConformance, Case18_ChangingASequenceAfterItsFirstStepAsserts) {
    Sequence s = Sequence::Create();
    s.Append(Linear(MoveX(probe, 10, 1)));
    s.Play();
    Step(0.25);
    // This tween plays by itself. If one of the rejected calls had taken it in, y would not stand
    // at 4 * 0.25 = 1 after the next step.
    Tween other = Linear(MoveY(probe, 4, 1));
    const std::function<void()> changes[] = {
        [&] { s.Append(other); },         [&] { s.Join(other); },
        [&] { s.Insert(0.5, other); },    [&] { s.Prepend(other); },
        [&] { s.AppendInterval(1); },     [&] { s.PrependInterval(1); },
        [&] { s.AppendCallback([] {}); }, [&] { s.InsertCallback(0.5, [] {}); },
        [&] { s.SetDelay(1); },
    };
    {
        engine::ThrowOnAssert throwing;
        // Each change has to fail before it alters anything, which the unchanged duration and the
        // two positions below confirm.
        for (const auto& change : changes) EXPECT_THROW(change(), engine::AssertionError);
    }
    EXPECT_EQ(s.Duration(), 1.0);
    Step(0.25);
    EXPECT_EQ(probe.x, 5) << "the sequence plays on as built";
    EXPECT_EQ(probe.y, 1) << "the tween stays on its own";
}

TEST_F(TweenConformance, Case20_RestartAfterAutoKilledCompletionIsANoOp) {
    Tween t = MoveX(probe, 10, 1);
    Steps(4, 0.25);
    EXPECT_FALSE(t.IsActive());
    // A value the tween would not leave in place: if Restart revived it, the next step would
    // overwrite the 3.
    probe.x = 3;
    t.Restart();
    Step(0.25);
    EXPECT_EQ(probe.x, 3);
    EXPECT_FALSE(t);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenConformance, Case21_SingleTweensOnlyAutoPlay) {
    // The rest of this case depends on this default, so a different setting stops the test here.
    ASSERT_EQ(Tweens::defaultAutoPlay(), engine::AutoPlay::Tweens);
    Linear(MoveX(probe, 10, 1));
    Sequence s = Sequence::Create();
    s.Append(Linear(MoveY(probe, 10, 1)));
    // A delayed call counts as a single tween, so it runs without a call to Play.
    engine::DelayedCall(0.5, Note("call"));
    Steps(2, 0.25);
    EXPECT_EQ(probe.x, 5);
    EXPECT_EQ(probe.y, 0);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(fired, Fired{"call"});
    s.Play();
    Step(0.25);
    EXPECT_EQ(probe.y, 2.5f);
}

TEST_F(TweenConformance, Case22_TimeScaleZeroFreezesGameTimeTweens) {
    Linear(MoveX(probe, 10, 1)).OnStart(Note("x.start"));
    Linear(MoveY(probe, 10, 1)).SetDelay(0.5).OnStart(Note("y.start"));
    // The first argument is the game-time step and the second the real-time step. Game time stands
    // still here while real time goes on.
    for (int frame = 0; frame < 10; ++frame) Tweens::Update(0, 1.0 / 60);
    EXPECT_EQ(probe.x, 0);
    EXPECT_TRUE(fired.empty());
    probe.x = 2;  // captured at the first real step, not before
    Tweens::Update(0.25, 0.25);
    EXPECT_EQ(probe.x, 2 + 8 * 0.25f);
    EXPECT_EQ(fired, Fired{"x.start"}) << "the delay did not run while time stood still";
    // The two steps of game time add up to the 0.5 s delay, so y starts now.
    Tweens::Update(0.25, 0.25);
    EXPECT_EQ(fired, (Fired{"x.start", "y.start"}));
}

TEST_F(TweenConformance, Case23_PauseThenPlayResumes) {
    Tween t = Linear(MoveX(probe, 10, 1));
    // 0.1 has no exact double, unlike 0.25, so the sums below are compared with a tolerance.
    Steps(4, 0.1);
    t.Pause();
    EXPECT_NEAR(probe.x, 4, 1e-4);
    Steps(3, 0.1);
    EXPECT_NEAR(probe.x, 4, 1e-4);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    Step(0.1);
    EXPECT_NEAR(probe.x, 5, 1e-4);
}

TEST_F(TweenConformance, Case24_SecondRewindChangesNothing) {
    Tween t = Linear(MoveX(probe, 10, 1));
    Step(0.5);
    t.Rewind();
    EXPECT_EQ(probe.x, 0);
    EXPECT_EQ(t.Elapsed(), 0);
    EXPECT_FALSE(t.IsPlaying());
    // The tween is already at its start, so a second Rewind must not write anything, and the 42
    // stays.
    probe.x = 42;
    t.Rewind();
    EXPECT_EQ(probe.x, 42);
}

// Rotation cases on a detached scene object (no scene, no lifecycle).
class RotationConformance : public TweenTest {
  protected:
    // Declared ahead of transform, which refers into it: members are initialised in the order of
    // their declaration.
    std::unique_ptr<engine::SceneObject> object = engine::SceneObject::CreateDetached("spinner");
    engine::Transform& transform = object->transform();
    float z() const { return transform.localEulerAngles().z; }
    // The returned tween plays by itself unless it is appended to a sequence; the cases below use
    // it both ways.
    Tween Turn(float endZ, engine::RotateMode mode) {
        return engine::TweenLocalRotate(transform, {0, 0, endZ}, 1, mode).SetEase(Ease::Linear);
    }
};

TEST_F(RotationConformance, Case27_FullTurnOnlyBeyond360) {
    // The value handed to the target, before the transform normalises it.
    engine::Vec3 euler;
    // This tween writes to a plain variable, so the raw angle can be seen beside the normalised
    // one: at half time euler.z is -180 while the transform reads 180.
    engine::Tween::To(engine::VariableTarget(probe.id(), euler), engine::Vec3{0, 0, -360}, 1)
        .SetEase(Ease::Linear);
    Turn(-360, engine::RotateMode::FastBeyond360);
    Step(0.25);
    // A quarter of the way is -90, which the transform reads back as 270.
    EXPECT_EQ(z(), 270);
    Step(0.25);
    EXPECT_EQ(euler.z, -180);
    EXPECT_EQ(z(), 180);

    auto still = engine::SceneObject::CreateDetached("still");
    // Fast takes the shortest way, and from 0 to -360 that is no turn at all.
    engine::TweenLocalRotate(still->transform(), {0, 0, -360}, 1, engine::RotateMode::Fast)
        .SetEase(Ease::Linear);
    Step(0.25);
    EXPECT_EQ(still->transform().localEulerAngles().z, 0);
}

TEST_F(RotationConformance, Case28_SecondTurnStartsFromTheFirstOnesEnd) {
    Sequence s = Sequence::Create();
    s.Append(Turn(10, engine::RotateMode::Fast))
        .Append(Turn(-360, engine::RotateMode::FastBeyond360));
    s.Play();
    Steps(4, 0.25);
    EXPECT_EQ(z(), 10);
    Step(0.25);
    EXPECT_EQ(z(), 277.5f);  // 10 - 370 / 4
    Step(0.25);
    EXPECT_EQ(z(), 185);  // 10 - 370 / 2
    Steps(2, 0.25);
    // The turn ends at 10 - 370 = -360, which reads back as 0.
    EXPECT_EQ(z(), 0);
}

TEST_F(RotationConformance, Case29_CapturedStartIsNormalised) {
    Sequence s = Sequence::Create();
    s.Append(Turn(-10, engine::RotateMode::Fast))
        .Append(Turn(-360, engine::RotateMode::FastBeyond360));
    s.Play();
    Steps(4, 0.25);
    // The transform turns -10 into 350, and the second turn captures that. It therefore covers 710
    // degrees down to -360, not 350.
    EXPECT_EQ(z(), 350);
    Step(0.25);
    EXPECT_EQ(z(), 172.5f);  // 350 - 710 / 4
    Step(0.25);
    EXPECT_EQ(z(), 355);  // 350 - 710 / 2
}

TEST_F(RotationConformance, Case30_FastTurnsTheShortWay) {
    struct Turning {
        float from, to, change;
    };
    // The rows cover a turn across 0, a turn backwards, and the tie at 180, which goes the
    // positive way.
    for (const Turning c : {Turning{350, 10, 20}, Turning{0, 270, -90}, Turning{0, 180, 180}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        transform.SetLocalEulerAngles({0, 0, c.from});
        Turn(c.to, engine::RotateMode::Fast);
        Step(0.5);
        // Adding 360 keeps the argument of fmod from being negative: 0 - 45 + 360 = 315, the angle
        // that z returns for -45.
        const float half = std::fmod(c.from + c.change / 2 + 360, 360.0f);
        EXPECT_EQ(z(), half);
        // This completes the 1 s turn, so its tween is gone before the next row sets a new start
        // angle.
        Step(0.5);
        EXPECT_EQ(z(), c.to);
    }
}

TEST_F(TweenConformance, Case31_DelayedCallRunsOnRealTime) {
    Tween call = engine::DelayedCall(1, Note("call"));
    Tween cancelled = engine::DelayedCall(1, Note("cancelled"));
    // Game time stays at 0, and three real steps make 0.75 s, short of the 1 s delay. The fourth
    // step below reaches it.
    for (int i = 0; i < 3; ++i) Tweens::Update(0, 0.25);
    EXPECT_TRUE(fired.empty());
    cancelled.Kill();
    Tweens::Update(0, 0.25);
    EXPECT_EQ(fired, Fired{"call"});
    EXPECT_FALSE(call.IsActive());
    // Two more seconds show that the call does not repeat and that the cancelled one stays silent.
    for (int i = 0; i < 8; ++i) Tweens::Update(0, 0.25);
    EXPECT_EQ(fired, Fired{"call"});
}

TEST_F(TweenConformance, Case32_ColourInterpolatesAllChannelsFadeOnlyAlpha) {
    const auto target = engine::VariableTarget(probe.id(), probe.color);
    probe.color = {1, 1, 1, 0.5f};
    engine::TweenColor(target, {1, 0, 0, 1}, 1).SetEase(Ease::Linear);
    Step(0.5);
    EXPECT_EQ(probe.color, (engine::Color{1, 0.5f, 0.5f, 0.75f}));
    // The colour tween is halfway through and would go on writing to the same colour during the
    // fade.
    Tweens::KillAll();

    probe.color = {1, 1, 1, 0.5f};
    engine::TweenFade(target, 1, 1).SetEase(Ease::Linear);
    Step(0.5);
    EXPECT_EQ(probe.color, (engine::Color{1, 1, 1, 0.75f}));
    probe.color.r = 0.25f;  // someone else recolours mid-fade
    Step(0.25);
    // The fade writes alpha into the colour as it finds it, so the new red stays. Alpha is 0.5 +
    // 0.5 * 0.75 = 0.875.
    EXPECT_EQ(probe.color, (engine::Color{0.25f, 1, 1, 0.875f}));
}

TEST_F(TweenConformance, Case33_ZeroDurationAndDeadTargets) {
    Tween now = MoveX(probe, 5, 0).OnComplete(Note("set.complete"));
    EXPECT_EQ(probe.x, 0);
    EXPECT_TRUE(fired.empty()) << "not at creation";

    auto lone = std::make_unique<Probe>();
    Tween orphan = MoveX(*lone, 10, 1).OnComplete(Note("lone.complete")).OnKill(Note("lone.kill"));

    auto member = std::make_unique<Probe>();
    Sequence s = Sequence::Create();
    // The member's move fills the first half second and the move of y the second, so the member
    // dies while its item is playing.
    s.Append(Linear(MoveX(*member, 10, 0.5)).OnKill(Note("member.kill")))
        .Append(Linear(MoveY(probe, 8, 0.5)))
        .OnComplete(Note("seq.complete"));
    s.Play();

    Step(0.25);
    EXPECT_EQ(probe.x, 5);
    EXPECT_EQ(fired, Fired{"set.complete"});
    EXPECT_FALSE(now.IsActive());
    fired.clear();

    lone.reset();
    member.reset();
    Step(0.25);
    // A dead target leads to OnKill without OnComplete, and the sequence itself lives on.
    EXPECT_EQ(fired, (Fired{"lone.kill", "member.kill"}));
    EXPECT_FALSE(orphan.IsActive());
    Step(0.25);
    // The dropped item still holds its half second: at 0.75 the move of y is halfway to 8.
    EXPECT_EQ(probe.y, 4);
    Step(0.25);
    EXPECT_EQ(probe.y, 8);
    EXPECT_EQ(fired, (Fired{"lone.kill", "member.kill", "seq.complete"}));
}

TEST_F(TweenConformance, Case34_RewindOfALoopingSequenceRestartsFromItsBeginning) {
    Sequence s = Sequence::Create();
    s.InsertCallback(0, Note("begin"))
        .Append(Linear(MoveX(probe, 10, 0.25)))
        .Append(Linear(MoveY(probe, 4, 0.5)))
        .SetLoops(1000);
    s.Play();
    const double frame = 1.0 / 64;
    // 32 frames make 0.5 s: x finished at 0.25 s, and y is halfway through its own 0.5 s, at 2.
    Steps(32, frame);
    EXPECT_EQ(probe.x, 10);
    EXPECT_EQ(probe.y, 2);
    s.Pause();
    s.Rewind();
    EXPECT_EQ(probe.x, 0);
    EXPECT_EQ(probe.y, 0);
    probe.x = 99;  // start values are never captured again
    // The sequence stays paused after Rewind, so a full second of frames leaves the 99 alone.
    Steps(64, frame);
    EXPECT_EQ(probe.x, 99);
    s.Play();
    Step(frame);
    // One frame from the old start: 10 * (1/64) / 0.25 = 0.625. A start captured anew would have
    // given a value near 99.
    EXPECT_EQ(probe.x, 0.625f);
    EXPECT_EQ(probe.y, 0);
    EXPECT_EQ(s.CompletedLoops(), 0);
    // One call comes from the first play and one from the play after the rewind; Rewind itself
    // fires none.
    EXPECT_EQ(fired, (Fired{"begin", "begin"}));
}

}  // namespace
}  // namespace tween_test
