// Which clock a tween follows, and where the tween phase sits in the engine's frame.
#include <memory>

#include "EngineFixture.h"
#include "TweenTestSupport.h"
#include "engine/core/Time.h"

namespace tween_test {
namespace {

using engine::Tween;
using engine::Tweens;

using TweenClocks = TweenTest;

TEST_F(TweenClocks, RealTimeTweensFollowTheUnscaledDelta) {
    Tween game = Linear(MoveX(probe, 10, 1));
    Tween real = Linear(MoveY(probe, 10, 1)).SetUpdate(true);
    Tweens::Update(0, 0.25);  // time scale 0
    EXPECT_EQ(probe.x, 0);
    EXPECT_EQ(probe.y, 2.5f);
    Tweens::Update(0.5, 0.25);  // time scale 2
    EXPECT_EQ(probe.x, 5);
    EXPECT_EQ(probe.y, 5);
    real.SetUpdate(false);
    Tweens::Update(0.125, 0.25);
    EXPECT_EQ(probe.y, 6.25f);
    EXPECT_EQ(game.Elapsed(), 0.625);
}

TEST_F(TweenClocks, LeftoverTimeCarriesOverLoopBoundaries) {
    Tween t = Linear(MoveX(probe, 10, 0.25)).SetLoops(4).OnStepComplete(Note("step"));
    Tweens::Update(0.625, 0.625);  // two and a half loops in one frame
    EXPECT_EQ(fired, (Fired{"step", "step"}));
    EXPECT_EQ(probe.x, 5);
    EXPECT_EQ(t.CompletedLoops(), 2);
}

TEST_F(TweenClocks, EndlessLoopsRunUntilKilled) {
    Tween t = Linear(MoveX(probe, 10, 1)).SetLoops(-1, engine::LoopType::Yoyo);
    for (int i = 0; i < 1000; ++i) Tweens::Update(0.5, 0.5);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(t.CompletedLoops(), 500);
    EXPECT_EQ(probe.x, 0);  // an even number of loops ends back at the start
    t.Kill();
    EXPECT_FALSE(t.IsActive());
}

// Inside the engine's frame: phase 5 (Update) runs before phase 7 (tweens).
class TweenFrame : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
    }
};

TEST_F(TweenFrame, SetAtOnceMadeInAnUpdateHandlerShowsInTheSameFrame) {
    auto& object = engine::SceneObject::Create("mover");
    auto& recorder = object.AddComponent<testing_support::Recorder>();
    Probe p;
    int frame = 0;
    float seenAtNextUpdate = -1;
    recorder.onUpdate = [&] {
        if (++frame == 1) MoveX(p, 5, 0);
        if (frame == 2) seenAtNextUpdate = p.x;
    };
    Step();
    EXPECT_EQ(p.x, 5) << "applied in the tween phase of the frame it was made in";
    Step();
    EXPECT_EQ(seenAtNextUpdate, 5);
}

TEST_F(TweenFrame, GameTimeTweensStandStillAtTimeScaleZero) {
    Probe p;
    Tween game = Linear(MoveX(p, 10, 1));
    Tween real = Linear(MoveY(p, 10, 1)).SetUpdate(true);
    engine::Time::SetTimeScale(0);
    Frames(15, 1.0 / 60);
    EXPECT_EQ(p.x, 0);
    EXPECT_NEAR(p.y, 2.5, 1e-4);
    engine::Time::SetTimeScale(1);
    Frames(15, 1.0 / 60);
    EXPECT_NEAR(p.x, 2.5, 1e-4);
    EXPECT_TRUE(game.IsPlaying() && real.IsPlaying());
}

TEST_F(TweenFrame, DestroyedSceneObjectEndsItsTweenAtTheNextFrame) {
    auto& object = engine::SceneObject::Create("doomed");
    Probe p;  // a value that lives as long as the object, as far as the tween knows
    bool killed = false;
    Tween t = engine::Tween::To(engine::VariableTarget(object.id(), p.x), 10.0f, 1.0);
    t.OnKill([&] { killed = true; });
    Step();
    engine::Destroy(object);  // deferred to the end of this frame
    Step();
    EXPECT_FALSE(killed) << "alive until the end of the frame, so still stepped";
    Step();
    EXPECT_TRUE(killed);
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
}  // namespace tween_test
