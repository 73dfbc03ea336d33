// Colour and fade tweens of sprite renderers.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/SpriteTweens.h"
#include "engine/tween/TweenManager.h"

namespace {
using namespace render_test;

// Runs colour and fade tweens on one white sprite by stepping engine frames, then reads the
// renderer's colour, the tween's callbacks or the drawn pixel. Auto-play is switched on in SetUp
// because the tests never start a tween themselves.
class SpriteTweensTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
        renderer = &AddSprite("fig", SolidSprite(255, 255, 255), {0, 0, 0});
    }
    engine::SpriteRenderer* renderer = nullptr;
};

TEST_F(SpriteTweensTest, ColourTweensAllChannelsFromTheCapturedStart) {
    renderer->color = {1, 1, 1, 0.5f};
    engine::TweenColor(*renderer, {1, 0, 0, 1}, 1.0).SetEase(engine::Ease::Linear);
    // 30 frames of 1/60 s are half of the one second: green goes from 1 to 0.5, and alpha from its
    // captured 0.5 to 0.75.
    Frames(30, 1.0 / 60);
    EXPECT_NEAR(renderer->color.r, 1.0f, 1e-4f);
    EXPECT_NEAR(renderer->color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(renderer->color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(renderer->color.a, 0.75f, 1e-4f);
}

TEST_F(SpriteTweensTest, FadeChangesAlphaOnly) {
    renderer->color = {0.2f, 0.4f, 0.6f, 1};
    engine::TweenFade(*renderer, 0, 0.5).SetEase(engine::Ease::Linear);
    Frames(15);
    renderer->color.r = 0.9f;  // someone else changes the tint meanwhile: the fade keeps it
    Frames(15);
    EXPECT_NEAR(renderer->color.a, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(renderer->color.r, 0.9f);
    EXPECT_FLOAT_EQ(renderer->color.g, 0.4f);
    EXPECT_FLOAT_EQ(renderer->color.b, 0.6f);
}

TEST_F(SpriteTweensTest, TweenEndsWithItsRenderer) {
    bool killed = false, completed = false;
    engine::TweenColor(*renderer, {0, 0, 0, 1}, 1.0).OnKill([&] { killed = true; }).OnComplete([&] {
        completed = true;
    });
    Frames(10);
    // Destroyed long before the tween's second is over, so the tween must report a kill and no
    // completion.
    engine::Destroy(renderer);
    Frames(2);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(completed);
}

TEST_F(SpriteTweensTest, ZeroDurationSetsAtOnceAndIsDrawnThatFrame) {
    // Alpha starts at 0, so a white pixel can only come from the tween having been applied before
    // the draw.
    renderer->color = {1, 1, 1, 0};
    engine::TweenFade(*renderer, 1, 0);
    Step();
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), {255, 255, 255, 255}));
}

}  // namespace
