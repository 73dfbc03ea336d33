// The frame's ten phases in their order (engine/loop/Engine.h), pinned by one frame in which
// every phase has something to do and writes to one list as it happens.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/audio/Audio.h"
#include "engine/core/MainThread.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/tween/Sequence.h"

namespace {

using testing_support::Calls;
using testing_support::Recorder;

engine::Routine RecordNextFrame(Calls* calls) {
    co_await engine::NextFrame{};
    calls->push_back("routine");
}

class FrameOrderTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Audio::Reset();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Audio::Reset();
    }
    Calls calls;
};

TEST_F(FrameOrderTest, OneFrameRunsEveryPhaseInItsOrder) {
    // Phase 1 is seen from phase 2: the clocks (game time, frame count, audio clock) have
    // already moved when the input hooks run.
    const double audioBefore = engine::Audio::dspTime();
    eng().AddPhaseHook(engine::FramePhase::Input, [&] {
        const bool advanced = engine::Time::frameCount() == 1 && engine::Time::time() > 0 &&
                              engine::Audio::dspTime() > audioBefore;
        calls.push_back(advanced ? "clocks" : "clocks not yet advanced");
        calls.push_back("input");
    });
    eng().AddPhaseHook(engine::FramePhase::Draw, [&] { calls.push_back("draw"); });

    engine::SceneRegistry::Register("Loaded", [&](engine::Scene&) {
        engine::SceneObject::Create("Loaded").AddComponent<Recorder>(&calls, "loaded");
    });
    auto& rec = engine::SceneObject::Create("Rec").AddComponent<Recorder>(&calls, "rec");
    engine::SceneObject& victim = engine::SceneObject::Create("Victim");
    victim.AddComponent<Recorder>(&calls, "victim");
    rec.onUpdate = [&] { engine::Destroy(victim); };
    rec.StartRoutine(RecordNextFrame(&calls));
    engine::MainThread::Post([&] { calls.push_back("posted"); });
    engine::DelayedCall(0, [&] { calls.push_back("tween"); });
    engine::SceneManager::LoadAsync("Loaded");
    eng().Quit();
    calls.clear();

    Step();
    EXPECT_EQ(calls, (Calls{
                         "clocks",                                // 1. clocks
                         "input",                                 // 2. input hooks
                         "posted",                                // 3. main-thread work
                         "rec.Start", "victim.Start",             // 4. Start, creation order
                         "rec.Update", "victim.Update",           // 5. Update; victim dies later
                         "routine",                               // 6. routines
                         "tween",                                 // 7. tweens
                         "loaded.Awake", "loaded.OnEnable",       // 8. scene operations
                         "victim.OnDisable", "victim.OnDestroy",  // 9. deferred destruction
                         "draw",                                  // 10. draw hooks
                         "rec.Quit", "loaded.Quit",               // a quit request ends it
                     }));
}

}  // namespace
