/*
 * Runs coroutine routines on scene objects and checks on which frame each one resumes or ends.
 * StartRoutine runs a routine at once up to its first co_await, and later Steps resume it when its
 * wait is over. A routine belongs to the component that started it and ends with the destruction
 * or deactivation of that object. The routines report through references to locals of the test, so
 * those locals must outlive the frames that are stepped.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Time.h"

using namespace engine;
using testing_support::Recorder;

namespace {

class RoutineTest : public testing_support::EngineTest {
  protected:
    Recorder& MakeOwner(const char* name = "Owner") {
        return SceneObject::Create(name).AddComponent<Recorder>();
    }
};

// Records the frame at which each step of a routine ran.
Routine Waits(std::vector<long long>& frames, double game, double real) {
    frames.push_back(Time::frameCount());
    co_await WaitSeconds{game};
    frames.push_back(Time::frameCount());
    co_await WaitRealSeconds{real};
    frames.push_back(Time::frameCount());
}

TEST_F(RoutineTest, RunsAtOnceThenResumesOnTheFirstFrameTheWaitIsOver) {
    std::vector<long long> frames;
    Step();  // frame 1
    // Started in frame 1 with steps of 1/60 s: one game second ends 60 frames later, in frame 61,
    // and half a real second takes 30 more, to frame 91.
    MakeOwner().StartRoutine(Waits(frames, 1.0, 0.5));
    EXPECT_EQ(frames, (std::vector<long long>{1}));
    Frames(59);
    EXPECT_EQ(frames.size(), 1u) << "59 frames are short of one second";
    Step();
    EXPECT_EQ(frames, (std::vector<long long>{1, 61}));
    Frames(30);
    EXPECT_EQ(frames, (std::vector<long long>{1, 61, 91}));
}

struct ScaleCase {
    double scale;
    int gameFrames;  // frames until a 1 s game-time wait ends (-1: never within the run)
};

class TimeScaleTest : public RoutineTest, public ::testing::WithParamInterface<ScaleCase> {};

// Writes the frame in which the wait ended and leaves endedAt alone until then, so the caller's
// starting value shows a wait that never finished.
Routine OneSecond(bool real, long long& endedAt) {
    if (real)
        co_await WaitRealSeconds{1.0};
    else
        co_await WaitSeconds{1.0};
    endedAt = Time::frameCount();
}

TEST_P(TimeScaleTest, GameWaitsFollowTheScaleRealWaitsDoNot) {
    Time::SetTimeScale(GetParam().scale);
    long long gameEnd = -1, realEnd = -1;
    Recorder& owner = MakeOwner();
    owner.StartRoutine(OneSecond(false, gameEnd));
    owner.StartRoutine(OneSecond(true, realEnd));
    // Long enough for the slowest finite case, 120 frames at scale 0.5. At scale 0 game time
    // stands still, so gameEnd keeps its initial -1, the value the table expects.
    Frames(240);
    EXPECT_EQ(realEnd, 60);
    EXPECT_EQ(gameEnd, GetParam().gameFrames);
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeScaleTest,
                         ::testing::Values(ScaleCase{1.0, 60}, ScaleCase{0.5, 120},
                                           ScaleCase{0.0, -1}));

// Counts its resumes. The first pass only suspends, so the count after n frames is n, and the
// routine ends only when something outside stops it.
Routine Forever(int& resumes) {
    for (;;) {
        co_await NextFrame{};
        ++resumes;
    }
}

// Three routines share the same three frames, then each owner is treated differently. The disabled
// one goes on to 3 + 1 + 5 = 9, the destroyed one gets one last resume, and the deactivated one
// stays at 3.
TEST_F(RoutineTest, EndsWithItsOwnerWithoutBeingResumed) {
    int destroyed = 0, deactivated = 0, disabled = 0;
    Recorder& a = MakeOwner("A");
    Recorder& b = MakeOwner("B");
    Recorder& c = MakeOwner("C");
    a.StartRoutine(Forever(destroyed));
    b.StartRoutine(Forever(deactivated));
    c.StartRoutine(Forever(disabled));
    Frames(3);
    EXPECT_EQ(destroyed, 3);

    Destroy(a.sceneObject());
    b.sceneObject().SetActive(false);
    c.SetEnabled(false);  // disabling the component alone keeps its routines
    Step();
    EXPECT_EQ(destroyed, 4) << "alive until the end of the frame";
    EXPECT_EQ(deactivated, 3);
    b.sceneObject().SetActive(true);
    Frames(5);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(deactivated, 3) << "reactivation does not bring the routine back";
    EXPECT_EQ(disabled, 9);
}

Routine StopsItself(Recorder& self, int& after) {
    co_await NextFrame{};
    self.sceneObject().SetActive(false);
    ++after;  // still runs: the frame is destroyed once the routine suspends
    co_await NextFrame{};
    ++after;
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsAtItsNextSuspension) {
    int after = 0;
    Recorder& r = MakeOwner();
    r.StartRoutine(StopsItself(r, after));
    Frames(3);
    // One increment comes after the deactivation and none after the second co_await, where the
    // routine ends.
    EXPECT_EQ(after, 1);
}

Routine Throws(int& reached) {
    co_await NextFrame{};
    ++reached;
    throw std::runtime_error("routine failure");
}

// Both routines have the same owner, so the second one reaching 3 shows that the failure ends
// neither the component nor its other routines. The exception is logged and does not leave Step.
TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    int reached = 0, other = 0;
    Recorder& r = MakeOwner();
    r.StartRoutine(Throws(reached));
    r.StartRoutine(Forever(other));
    Frames(3);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(other, 3);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "routine failure"));
}

Routine Child(std::vector<std::string>& steps) {
    steps.push_back("child start");
    co_await WaitSeconds{0.5};
    steps.push_back("child end");
}

Routine Parent(std::vector<std::string>& steps) {
    steps.push_back("parent start");
    co_await Child(steps);
    steps.push_back("parent after child");
}

TEST_F(RoutineTest, AwaitingARoutineWaitsForItsEnd) {
    std::vector<std::string> steps;
    MakeOwner().StartRoutine(Parent(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"parent start", "child start"}));
    // Half a second is 30 frames, so the child ends in frame 30 and adds the third entry. The
    // parent is resumed one frame later.
    Frames(30);
    EXPECT_EQ(steps.size(), 3u);
    Step();
    EXPECT_EQ(steps.back(), "parent after child");
}

Routine LoadThenMark(long long& doneFrame) {
    co_await SceneManager::LoadAsync("Other");
    doneFrame = Time::frameCount();
}

TEST_F(RoutineTest, AwaitingASceneOperation) {
    SceneRegistry::Register("Other", [](Scene&) {});
    long long doneFrame = 0;
    Step();  // frame 1: the load is requested in this frame's aftermath
    MakeOwner().StartRoutine(LoadThenMark(doneFrame));
    Step();  // frame 2: the load completes in the scene phase
    EXPECT_NE(SceneManager::GetSceneByName("Other"), nullptr);
    // The routine had its turn in frame 2 before the scene phase finished the load, so it cannot
    // see the result until frame 3.
    EXPECT_EQ(doneFrame, 0);
    Step();  // frame 3: the routine sees it done
    EXPECT_EQ(doneFrame, 3);
}

// Holds a pointer, not a bool, so that IsDone sees a change made after the wait began.
struct Flag {
    const bool* value;
    bool IsDone() const { return *value; }
};

// The flag is taken by value because the coroutine outlives the temporary it is started with. A
// reference parameter would dangle after the first suspension.
Routine UntilFlag(Flag flag, bool& passed) {
    co_await flag;
    passed = true;
}

TEST_F(RoutineTest, AnythingWithIsDoneCanBeAwaited) {
    bool flag = false, passed = false;
    MakeOwner().StartRoutine(UntilFlag(Flag{&flag}, passed));
    Frames(3);
    EXPECT_FALSE(passed);
    flag = true;
    Step();
    EXPECT_TRUE(passed);
}

TEST_F(RoutineTest, StoppingAndNotStarting) {
    int count = 0;
    Recorder& r = MakeOwner();
    RoutineHandle h = r.StartRoutine(Forever(count));
    Frames(2);
    r.StopRoutine(h);
    Frames(2);
    EXPECT_EQ(count, 2);

    r.sceneObject().SetActive(false);
    // Starting on an inactive object is refused: the handle tests false and an error is logged.
    EXPECT_FALSE(r.StartRoutine(Forever(count)));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "not active"));

    // An unstarted routine is destroyed with its value, leaving nothing behind.
    { Routine unused = Forever(count); }
    EXPECT_EQ(count, 2);
}

}  // namespace
