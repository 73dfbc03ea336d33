// UI tween shortcuts: canvas-group alpha, anchored position on one axis, graphic colour and
// fade; each ends with its target.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/tween/Ease.h"
#include "engine/ui/UiTweens.h"

namespace {
using namespace ui_test;
using engine::Color;
using engine::Ease;
using engine::Vec2;

// Runs each tween on one image by fixed time steps and compares the value part of the way and at
// the end. The set-up puts the image, its canvas group and its rect on a single object, and the
// tests keep plain pointers to them, valid while that object and its components live. Linear
// easing makes the values at each step easy to work out by hand.
class UiTweensTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::Canvas& canvas = MakeCanvas("Canvas");
        image = &MakeImage("Image", canvas.sceneObject(), RectInit{}, {1, 1, 1, 0.5f});
        group = &image->sceneObject().AddComponent<engine::CanvasGroup>();
        rect = image->sceneObject().GetComponent<engine::UiRect>();
        rect->anchoredPosition = {7, 150};
    }
    engine::Image* image = nullptr;
    engine::CanvasGroup* group = nullptr;
    engine::UiRect* rect = nullptr;
};

TEST_F(UiTweensTest, CanvasGroupAlpha) {
    engine::TweenAlpha(*group, 0, 1).SetEase(Ease::Linear);
    // A quarter of the one second takes alpha from 1 to 0.75; the three steps below finish it.
    Step(0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
    Frames(3, 0.25);
    EXPECT_FLOAT_EQ(group->alpha, 0);
}

TEST_F(UiTweensTest, AnchoredPositionSingleAxesKeepTheOther) {
    engine::TweenAnchorPosY(*rect, 8, 0.5).SetEase(Ease::Linear);
    // Half of the 0.5 s covers half of the way from 150 to 8: 150 - 71 = 79.
    Step(0.25);
    EXPECT_EQ(rect->anchoredPosition, (Vec2{7, 79}));
    // Another axis moved meanwhile by someone else stays where they put it.
    rect->anchoredPosition.x = 20;
    Step(0.25);
    EXPECT_EQ(rect->anchoredPosition, (Vec2{20, 8}));

    engine::TweenAnchorPosX(*rect, 0, 0.5).SetEase(Ease::Linear);
    Step(0.25);
    EXPECT_EQ(rect->anchoredPosition, (Vec2{10, 8}));
    // A duration of zero still needs a step before the test expects the target.
    engine::TweenAnchorPos(*rect, {0, 0}, 0);
    Step(0.25);
    EXPECT_EQ(rect->anchoredPosition, (Vec2{0, 0}));
}

TEST_F(UiTweensTest, ImageColourAndFade) {
    image->color = {1, 1, 1, 0.5f};
    engine::TweenColor(*image, {1, 0, 0, 1}, 1).SetEase(Ease::Linear);
    // Halfway, green and blue fall from 1 to 0.5 while alpha rises from 0.5 to 0.75.
    Frames(2, 0.25);
    EXPECT_EQ(image->color, (Color{1, 0.5f, 0.5f, 0.75f}));
    Frames(2, 0.25);

    image->color = {0.2f, 0.4f, 0.6f, 1};
    engine::TweenFade(*image, 0, 1).SetEase(Ease::Linear);
    Frames(2, 0.25);
    image->color.r = 0.9f;  // a fade leaves the colour to others
    Step(0.25);
    EXPECT_EQ(image->color, (Color{0.9f, 0.4f, 0.6f, 0.25f}));
}

TEST_F(UiTweensTest, ATweenEndsWithItsTarget) {
    bool killed = false, completed = false;
    engine::TweenAlpha(*group, 0, 1).OnKill([&] { killed = true; }).OnComplete([&] {
        completed = true;
    });
    Step(0.25);
    // The target goes a quarter of the way in, so the tween must report a kill and no completion.
    engine::Destroy(*group);
    Step(0.25);
    Step(0.25);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(completed);
}

}  // namespace
