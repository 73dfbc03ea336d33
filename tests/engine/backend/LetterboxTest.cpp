#include "engine/backend/Letterbox.h"

#include <gtest/gtest.h>

namespace {
using engine::Letterbox;
using engine::Vec2;

TEST(LetterboxTest, FitsCentredAndUniform) {
    struct Case {
        int sw, sh, tw, th;
        float scale, ox, oy;
    };
    const Case cases[] = {
        {1080, 1920, 540, 960, 0.5f, 0, 0},     // same aspect
        {1080, 1920, 1000, 960, 0.5f, 230, 0},  // wider window: bars left and right
        {1080, 1920, 540, 1200, 0.5f, 0, 120},  // taller window: bars top and bottom
        {64, 64, 64, 64, 1, 0, 0},              // off screen: identity
        {100, 50, 400, 400, 4, 0, 100},         // scaled up
    };
    for (const Case& c : cases) {
        Letterbox box = Letterbox::Fit(c.sw, c.sh, c.tw, c.th);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        EXPECT_FLOAT_EQ(box.offsetX, c.ox);
        EXPECT_FLOAT_EQ(box.offsetY, c.oy);
    }
}

TEST(LetterboxTest, FlipsRowsAndRoundTrips) {
    Letterbox box = Letterbox::Fit(1080, 1920, 1000, 960);
    // Screen origin bottom left -> target origin top left, inside the bars.
    EXPECT_EQ(box.ToTarget({0, 0}), (Vec2{230, 960}));
    EXPECT_EQ(box.ToTarget({1080, 1920}), (Vec2{770, 0}));
    for (Vec2 p : {Vec2{0, 0}, Vec2{540, 960}, Vec2{1079.5f, 3}, Vec2{17, 1900}}) {
        Vec2 back = box.ToScreen(box.ToTarget(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    // A point on the left bar lies off the screen.
    EXPECT_FALSE(box.OnScreen(box.ToScreen({100, 480})));
    EXPECT_TRUE(box.OnScreen(box.ToScreen({500, 480})));
    EXPECT_EQ(box.ClampToScreen({-5, 2000}), (Vec2{0, 1920}));
}

TEST(LetterboxTest, DegenerateSizesStayFinite) {
    Letterbox box = Letterbox::Fit(0, 0, 0, 0);
    EXPECT_GT(box.scale, 0);
    Vec2 p = box.ToScreen({0, 0});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
