// Trigger-driven clips: they run, add to other motion, and leave the object at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"

namespace {
using namespace render_test;
using engine::AnimationClip;
using engine::Animator;

// Checks that clips started by a trigger offset an object's position, rotation and colour, then
// take those offsets off again. The fixture builds one sprite object resting at (1, 2, 0) with an
// "Action" hop 0.5 high and 0.5 s long. Tests call SetTrigger, step the engine in frames of 1/60 s
// and compare the live values with rest, so frame 15 is the top of the hop and frame 30 its end.
class AnimatorTest : public RenderTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, because the lines after it already create scene
        // objects.
        RenderTest::SetUp();
        // The tween in ClipsAddToOtherMotion is never told to play; it relies on this default to
        // start.
        engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
        mob = &engine::SceneObject::Create("mob");
        // Rest lies away from the origin, so a clip that wrote its pose as an absolute position
        // instead of an offset would fail the checks.
        mob->transform().SetLocalPosition({1, 2, 0});
        renderer = &mob->AddComponent<engine::SpriteRenderer>(SolidSprite(255, 255, 255));
        animator = &mob->AddComponent<Animator>();
        animator->AddTrigger("Action", AnimationClip::Hop(0.5f, 0.5));
    }
    engine::Vec3 position() const { return mob->transform().localPosition(); }

    engine::SceneObject* mob = nullptr;
    engine::SpriteRenderer* renderer = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerRunsTheClipAndReturnsToRest) {
    animator->SetTrigger("Action");
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_EQ(animator->currentClip(), "Hop");
    EXPECT_EQ(position(), (engine::Vec3{1, 2, 0}));  // the pose at t = 0 is rest
    Frames(15);                                      // half-way: the top of the hop
    EXPECT_NEAR(animator->normalizedTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(position().y, 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(position().x, 1);
    // 30 frames of 1/60 s make 0.5 s, the whole clip, so playback has ended and the offset is
    // gone.
    Frames(15);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_NEAR(position().y, 2.0f, 1e-5f);
    EXPECT_EQ(animator->startedCount(), 1);
}

TEST_F(AnimatorTest, TriggerWhilePlayingRestartsFromRest) {
    animator->SetTrigger("Action");
    Frames(6);  // 0.1 s
    const float early = position().y;
    Frames(9);  // 0.25 s: top
    animator->SetTrigger("Action");
    EXPECT_NEAR(position().y, 2.0f, 1e-5f);  // offsets taken off, clip from its start
    Frames(6);
    EXPECT_NEAR(position().y, early, 1e-4f);
    // Counted from the second trigger this is frame 30, so the restarted clip runs its full
    // length.
    Frames(24);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_NEAR(position().y, 2.0f, 1e-5f);
    EXPECT_EQ(animator->startedCount(), 2);
}

TEST_F(AnimatorTest, ClipsAddToOtherMotion) {
    // Linear from x = 1 to 5 in 0.5 s, so after 15 frames x is 1 + 4 * 0.5 = 3. Both motions write
    // the same position, and neither may overwrite the other's share.
    engine::TweenLocalMoveX(mob->transform(), 5, 0.5).SetEase(engine::Ease::Linear);
    animator->SetTrigger("Action");
    Frames(15);
    EXPECT_NEAR(position().x, 3.0f, 1e-3f);  // the tween's share
    EXPECT_NEAR(position().y, 2.5f, 1e-3f);  // the hop's share
    Frames(15);
    EXPECT_NEAR(position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(position().y, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, WiggleTurnsAndComesBack) {
    animator->AddTrigger("Wiggle", AnimationClip::Wiggle(20, 0.4, 2));
    animator->SetTrigger("Wiggle");
    float most = 0;
    // 23 frames are 0.383 s, just inside the 0.4 s clip; the two further frames below take it to
    // 0.417 s, past the end.
    for (int i = 0; i < 23; ++i) {
        Step();
        float z = mob->transform().localEulerAngles().z;
        // A small negative turn can read as an angle just under 360: 350 becomes -10, so its size
        // can be compared with the 20 degree limit.
        if (z > 180) z -= 360;
        most = std::max(most, std::abs(z));
    }
    EXPECT_GT(most, 10.0f);
    EXPECT_LE(most, 20.0f);
    Frames(2);
    EXPECT_FALSE(animator->isPlaying());
    float z = mob->transform().localEulerAngles().z;
    EXPECT_NEAR(std::min(z, 360 - z), 0.0f, 1e-3f);
}

TEST_F(AnimatorTest, DisablingMidClipReturnsToRest) {
    animator->SetTrigger("Action");
    Frames(10);
    EXPECT_GT(position().y, 2.1f);
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_NEAR(position().y, 2.0f, 1e-5f);
    animator->SetTrigger("Action");  // ignored while disabled
    EXPECT_FALSE(animator->isPlaying());
}

TEST_F(AnimatorTest, UnknownTriggerWarnsAndChangesNothing) {
    animator->SetTrigger("Jump");
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no trigger named 'Jump'"));
}

TEST_F(AnimatorTest, GameTimeDrivesTheClipAndColourOffsetsReturn) {
    // The pose function gets normalised time, 0 to 1, not seconds. At t = 0.5 the sine is 1, so
    // red drops by 0.5, from 1 to 0.5.
    animator->AddTrigger("Flash", {"Flash", 0.5, [](float t) {
                                       engine::AnimationPose pose;
                                       pose.color = {-0.5f * std::sin(3.14159265f * t), 0, 0, 0};
                                       return pose;
                                   }});
    renderer->color = {1, 1, 1, 1};
    animator->SetTrigger("Flash");
    engine::Time::SetTimeScale(0);
    // 60 frames would be twice the clip's length at normal speed; with time scaled to 0 it must
    // not advance at all.
    Frames(60);
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_EQ(animator->normalizedTime(), 0.0f);
    engine::Time::SetTimeScale(1);
    Frames(15);
    EXPECT_NEAR(renderer->color.r, 0.5f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(renderer->color.r, 1.0f, 1e-5f);
}

TEST_F(AnimatorTest, CopiesKeepTriggersNotPlayback) {
    animator->SetTrigger("Action");
    Frames(5);
    // Copied in mid-hop, so playback state carried over by the copy would show up here.
    Animator& copy = engine::Instantiate(*animator);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_TRUE(copy.HasTrigger("Action"));
    copy.SetTrigger("Action");
    EXPECT_TRUE(copy.isPlaying());
}

}  // namespace
