// The arithmetic of the game area and of the world camera, on the screens that matter: a tall
// phone with and without a bottom inset, the banner off, and screens on both sides of the
// design aspect.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/fit/ScreenFit.h"

namespace {

namespace F = Tavrek::Fyndle17;

struct AreaCase {
    const char* name;
    engine::Rect safeArea;
    float band;
    F::GameArea expected;
};

class GameAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(GameAreaTest, IsTheSafeAreaAboveTheBandInNormalisedCoordinates) {
    const AreaCase& c = GetParam();
    const F::GameArea area = F::FitGameArea(c.safeArea, 1080, 2340, c.band);
    EXPECT_FLOAT_EQ(area.viewportHeightRatio, c.expected.viewportHeightRatio);
    EXPECT_FLOAT_EQ(area.anchorMin.x, c.expected.anchorMin.x);
    EXPECT_FLOAT_EQ(area.anchorMin.y, c.expected.anchorMin.y);
    EXPECT_FLOAT_EQ(area.anchorMax.x, c.expected.anchorMax.x);
    EXPECT_FLOAT_EQ(area.anchorMax.y, c.expected.anchorMax.y);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GameAreaTest,
    ::testing::Values(
        // Banner 150 px and margin 30 px, no inset.
        AreaCase{
            "BannerNoInset", {0, 0, 1080, 2340}, 180, {180.0f / 2340, {0, 180.0f / 2340}, {1, 1}}},
        // The same banner above a 60 px inset; the top keeps its own inset.
        AreaCase{"BannerAboveInset",
                 {0, 60, 1080, 2220},
                 240,
                 {240.0f / 2340, {0, 240.0f / 2340}, {1, 2280.0f / 2340}}},
        // Banner off: the band is 0 and the area starts at the safe area's bottom.
        AreaCase{"BannerOff", {0, 60, 1080, 2220}, 0, {0, {0, 60.0f / 2340}, {1, 2280.0f / 2340}}},
        // A side cut-out narrows the area; a band lower than the inset leaves the inset.
        AreaCase{"SideCutOutAndLowBand",
                 {54, 80, 972, 2200},
                 40,
                 {40.0f / 2340, {0.05f, 80.0f / 2340}, {0.95f, 2280.0f / 2340}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WorldCameraFactorTest, GrowsOnlyForScreensNarrowerThanTheDesignAspect) {
    EXPECT_FLOAT_EQ(F::WorldCameraFactor(1080, 2340, 9, 16), 1.21875f);
    EXPECT_FLOAT_EQ(F::WorldCameraFactor(1080, 1920, 9, 16), 1.0f);
    EXPECT_FLOAT_EQ(F::WorldCameraFactor(1536, 2048, 9, 16), 1.0f) << "0.75 is raised to 1";
}

}  // namespace
