// Layout of UI rectangles: anchors, pivots, nesting, element transforms and canvas scaling.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/Camera.h"

namespace {
using namespace ui_test;
using engine::Rect;
using engine::Vec2;

// Rectangles are laid out on a 1080x1920 screen unless a test sets another, and compared in screen
// pixels with y pointing up. A rectangle takes its place from its parent's rectangle, then the
// transforms of its object and of those above it are applied, then the canvas scale. Tests write
// fields directly and query straight away, so layout is computed on demand and needs no frame. Two
// tables carry most of the cases: one for anchors and pivots, one for the canvas scale.
struct LayoutCase {
    const char* name;
    RectInit layout;
    Rect expected;  // screen pixels on a 1080x1920 canvas at scale 1
};

class UiRectLayout : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

// The canvas has scale 1 and nothing is scaled or rotated, so the screen and canvas rectangles
// have to be equal here.
TEST_P(UiRectLayout, PlacesTheRectangleInItsCanvas) {
    const LayoutCase& c = GetParam();
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::UiRect& rect =
        *MakeElement("Element", canvas.sceneObject(), c.layout).GetComponent<engine::UiRect>();
    EXPECT_TRUE(RectNear(rect.screenRect(), c.expected));
    EXPECT_TRUE(RectNear(rect.canvasRect(), c.expected));
}

// Per axis, size = anchor span * parent size + sizeDelta, and the lower edge = anchor point at the
// pivot + anchoredPosition - pivot * size. For HorizontalStretchFixedHeight: width 1080 - 100 =
// 980, x = 540 - 490 = 50, y = 1920 - 8 - 300 = 1612. For PivotMovesAnchoredPosition: x = 540 + 30
// - 200 = 370, y = 960 - 40 = 920.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiRectLayout,
    ::testing::Values(
        LayoutCase{"CentredDefault", RectInit{}, {490, 910, 100, 100}},
        LayoutCase{"StretchFills",
                   {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}},
                   {0, 0, 1080, 1920}},
        // Negative size delta is an inset on both sides, split by the pivot.
        LayoutCase{"StretchInset",
                   {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-40, -100}},
                   {20, 50, 1040, 1820}},
        LayoutCase{
            "StretchInsetPivotLowerLeft",
            {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-40, -100}, .pivot = {0, 0}},
            {0, 0, 1040, 1820}},
        LayoutCase{"BottomLeftCorner", BoxAt({10, 20}, {200, 100}), {10, 20, 200, 100}},
        LayoutCase{"TopRightCorner",
                   {.anchorMin = {1, 1},
                    .anchorMax = {1, 1},
                    .anchoredPosition = {-10, -20},
                    .sizeDelta = {200, 100},
                    .pivot = {1, 1}},
                   {870, 1800, 200, 100}},
        LayoutCase{"PivotTopLeftAtCentre",
                   {.sizeDelta = {200, 100}, .pivot = {0, 1}},
                   {540, 860, 200, 100}},
        LayoutCase{"PivotMovesAnchoredPosition",
                   {.anchoredPosition = {30, -40}, .sizeDelta = {200, 100}, .pivot = {1, 0}},
                   {370, 920, 200, 100}},
        // A bottom band as a banner area: full width, a tenth of the height.
        LayoutCase{"BottomBand",
                   {.anchorMin = {0, 0}, .anchorMax = {1, 0.1f}, .sizeDelta = {0, 0}},
                   {0, 0, 1080, 192}},
        LayoutCase{"HorizontalStretchFixedHeight",
                   {.anchorMin = {0, 1},
                    .anchorMax = {1, 1},
                    .anchoredPosition = {0, -8},
                    .sizeDelta = {-100, 300},
                    .pivot = {0.5f, 1}},
                   {50, 1612, 980, 300}}),
    [](const auto& param) { return std::string(param.param.name); });

class UiRectTest : public UiTest {};

TEST_F(UiRectTest, NestedRectanglesLayOutInsideTheirParent) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::SceneObject& panel =
        MakeElement("Panel", canvas.sceneObject(), BoxAt({100, 200}, {400, 300}));
    // Right half of the panel, inset by 10 on every side.
    engine::SceneObject& half = MakeElement(
        "Half", panel, {.anchorMin = {0.5f, 0}, .anchorMax = {1, 1}, .sizeDelta = {-20, -20}});
    // A 50x50 box hanging from the half's top-left corner, 5 in from both edges.
    engine::SceneObject& corner = MakeElement("Corner", half,
                                              {.anchorMin = {0, 1},
                                               .anchorMax = {0, 1},
                                               .anchoredPosition = {5, -5},
                                               .sizeDelta = {50, 50},
                                               .pivot = {0, 1}});

    // The panel spans x 100 to 500 and y 200 to 500. Its right half starts at 300, and the -20
    // split by the centred pivot gives 310, 210 and 180 x 280. The half's top-left is (310, 490),
    // so the corner box hangs from (315, 485) and its lower edge is at 485 - 50 = 435.
    EXPECT_TRUE(RectNear(half.GetComponent<engine::UiRect>()->screenRect(), {310, 210, 180, 280}));
    EXPECT_TRUE(RectNear(corner.GetComponent<engine::UiRect>()->screenRect(), {315, 435, 50, 50}));
}

TEST_F(UiRectTest, AnObjectWithoutRectFillsItsParent) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::SceneObject& panel =
        MakeElement("Panel", canvas.sceneObject(), BoxAt({100, 200}, {400, 300}));
    // The group has no UiRect of its own. Layout has to pass the panel's rectangle through it;
    // ending the chain here would stretch the child over something other than the panel.
    engine::SceneObject& group = engine::SceneObject::Create("Group", &panel);
    engine::SceneObject& child = MakeElement(
        "Child", group, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
    EXPECT_TRUE(RectNear(child.GetComponent<engine::UiRect>()->screenRect(), {100, 200, 400, 300}));
}

TEST_F(UiRectTest, ChangesShowAtOnce) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::UiRect& rect =
        *MakeElement("E", canvas.sceneObject(), RectInit{}).GetComponent<engine::UiRect>();
    // This is a plain field write with no setter to mark anything as changed, so a stored
    // rectangle would go stale. 910 + 150 = 1060.
    rect.anchoredPosition.y = 150;
    EXPECT_TRUE(RectNear(rect.screenRect(), {490, 1060, 100, 100}));
}

TEST_F(UiRectTest, SetSizeWithCurrentAnchorsKeepsTheAnchors) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::UiRect& rect =
        *MakeElement(
             "E", canvas.sceneObject(),
             {.anchorMin = {0, 0}, .anchorMax = {0.5f, 1}, .sizeDelta = {0, 0}, .pivot = {0, 0}})
             .GetComponent<engine::UiRect>();
    // The anchors span 540 x 1920, and the delta is what is missing from the wanted size: 300 -
    // 540 = -240 and 500 - 1920 = -1420. A later change of the parent's size would therefore still
    // resize the element.
    rect.SetSizeWithCurrentAnchors(engine::UiRect::Axis::Horizontal, 300);
    rect.SetSizeWithCurrentAnchors(engine::UiRect::Axis::Vertical, 500);
    EXPECT_FLOAT_EQ(rect.sizeDelta.x, -240);
    EXPECT_FLOAT_EQ(rect.sizeDelta.y, -1420);
    EXPECT_EQ(rect.anchorMax, (Vec2{0.5f, 1}));
    EXPECT_TRUE(RectNear(rect.screenRect(), {0, 0, 300, 500}));
}

TEST_F(UiRectTest, TransformScaleAndRotationActAroundThePivotAndCarryToChildren) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::SceneObject& button = MakeElement("Button", canvas.sceneObject(), RectInit{});
    engine::SceneObject& label = MakeElement("Label", button, BoxAt({0, 0}, {10, 10}));
    // The pivot sits at the centre (540, 960), so 200 x 50 starts at 440, 935. The label lies in
    // the button's bottom-left corner and takes on the same scale, from 10 x 10 to 20 x 5,
    // although its own transform is untouched.
    button.transform().SetLocalScale({2, 0.5f, 1});
    EXPECT_TRUE(RectNear(button.GetComponent<engine::UiRect>()->screenRect(), {440, 935, 200, 50}));
    EXPECT_TRUE(RectNear(label.GetComponent<engine::UiRect>()->screenRect(), {440, 935, 20, 5}));
    // The layout itself is untouched by the transform.
    EXPECT_TRUE(
        RectNear(button.GetComponent<engine::UiRect>()->canvasRect(), {490, 910, 100, 100}));

    // The scale goes back to one first, so that the corners below show the rotation alone.
    button.transform().SetLocalScale({1, 1, 1});
    button.transform().SetLocalEulerAngles({0, 0, 90});
    auto corners = button.GetComponent<engine::UiRect>()->screenCorners();
    // A quarter turn to the left about the centre (540, 960): bottom-left goes to bottom-right.
    EXPECT_TRUE(PointNear(corners[0], {590, 910}, 0.05f));
    // Corners keep their index when the element turns, so corner 0 is no longer the lowest left
    // one. Its offset (-50, -50) from the pivot becomes (50, -50). The wider tolerance covers the
    // rounding of the rotation.
    EXPECT_TRUE(PointNear(corners[1], {590, 1010}, 0.05f));
    EXPECT_TRUE(PointNear(corners[2], {490, 1010}, 0.05f));
    EXPECT_TRUE(PointNear(corners[3], {490, 910}, 0.05f));
}

// Reference and match count only for ScaleWithScreenSize, and constantFactor only for
// ConstantPixelSize. The rows fill in the unused ones too: ConstantOne has a reference of 800 x
// 600 that must not change its scale of 1. The expected size is the screen divided by the scale.
struct ScaleCase {
    const char* name;
    int screenW, screenH;
    engine::Canvas::ScaleMode mode;
    Vec2 reference;
    float match;
    float constantFactor;
    float expectedScale;
    Vec2 expectedSize;  // canvas units
};

class CanvasScaling : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaling, ScaleFactorAndSizeFollowTheScreen) {
    const ScaleCase& c = GetParam();
    SetScreen(c.screenW, c.screenH);
    engine::Canvas& canvas = MakeCanvas("Canvas");
    // The fields are set after the canvas was made, and the scale is asked for only once all of
    // them are in place.
    canvas.scaleMode = c.mode;
    canvas.referenceResolution = c.reference;
    canvas.matchWidthOrHeight = c.match;
    canvas.scaleFactor = c.constantFactor;
    EXPECT_NEAR(canvas.ComputedScaleFactor(), c.expectedScale, 1e-4);
    EXPECT_NEAR(canvas.size().x, c.expectedSize.x, 0.05);
    EXPECT_NEAR(canvas.size().y, c.expectedSize.y, 0.05);

    // A stretched element always covers the whole screen; a fixed-size one scales.
    engine::UiRect& full =
        *MakeElement("Full", canvas.sceneObject(),
                     {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}})
             .GetComponent<engine::UiRect>();
    // Canvas size times scale gives the screen again, whatever the mode, so a stretched element
    // cannot show a wrong scale. The box below can, since its position and size are both
    // multiplied by it.
    EXPECT_TRUE(RectNear(full.screenRect(), {0, 0, float(c.screenW), float(c.screenH)}, 0.05f));
    engine::UiRect& box = *MakeElement("Box", canvas.sceneObject(), BoxAt({10, 20}, {100, 50}))
                               .GetComponent<engine::UiRect>();
    float s = c.expectedScale;
    EXPECT_TRUE(RectNear(box.screenRect(), {10 * s, 20 * s, 100 * s, 50 * s}, 0.05f));
}

using Mode = engine::Canvas::ScaleMode;
// The scale is (width ratio)^(1 - match) * (height ratio)^match. For TallMatchHalf the ratios are
// 1080 / 1080 = 1 and 2340 / 1920 = 1.21875, whose product has the root 1.10397, and 1080 /
// 1.10397 = 978.29 units of width. TabletMatchWidth uses the width alone: 1536 / 1080 = 1.4222,
// which leaves 2048 / 1.4222 = 1440 units of height.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasScaling,
    ::testing::Values(
        ScaleCase{
            "ConstantOne", 1080, 1920, Mode::ConstantPixelSize, {800, 600}, 0, 1, 1, {1080, 1920}},
        ScaleCase{
            "ConstantTwo", 1080, 1920, Mode::ConstantPixelSize, {800, 600}, 0, 2, 2, {540, 960}},
        ScaleCase{"HalfReference",
                  1080,
                  1920,
                  Mode::ScaleWithScreenSize,
                  {540, 960},
                  0.5f,
                  1,
                  2,
                  {540, 960}},
        // A taller phone: matching width keeps the width, matching height keeps the height.
        ScaleCase{"TallMatchWidth",
                  1080,
                  2340,
                  Mode::ScaleWithScreenSize,
                  {1080, 1920},
                  0,
                  1,
                  1,
                  {1080, 2340}},
        ScaleCase{"TallMatchHeight",
                  1080,
                  2340,
                  Mode::ScaleWithScreenSize,
                  {1080, 1920},
                  1,
                  1,
                  1.21875f,
                  {886.154f, 1920}},
        // Half way blends on a logarithmic scale: the geometric mean of 1 and 1.21875.
        ScaleCase{"TallMatchHalf",
                  1080,
                  2340,
                  Mode::ScaleWithScreenSize,
                  {1080, 1920},
                  0.5f,
                  1,
                  1.103970f,
                  {978.288f, 2119.61f}},
        ScaleCase{"TabletMatchWidth",
                  1536,
                  2048,
                  Mode::ScaleWithScreenSize,
                  {1080, 1920},
                  0,
                  1,
                  1.422222f,
                  {1080, 1440}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UiRectTest, CameraCanvasCoversTheCameraViewport) {
    engine::SceneObject& camObject = engine::SceneObject::Create("Camera");
    auto& camera = camObject.AddComponent<engine::Camera>();
    // The viewport is given in fractions of the screen from the bottom-left, so this is the upper
    // half: y from 0.5 * 1920 = 960, 960 high.
    camera.viewport = {0, 0.5f, 1, 0.5f};
    engine::Canvas& canvas = MakeCanvas("Canvas");
    canvas.renderMode = engine::Canvas::RenderMode::ScreenSpaceCamera;
    canvas.worldCamera = &camera;
    engine::UiRect& full =
        *MakeElement("Full", canvas.sceneObject(),
                     {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}})
             .GetComponent<engine::UiRect>();
    EXPECT_TRUE(RectNear(full.screenRect(), {0, 960, 1080, 960}));
    // Without its camera the canvas falls back to the whole screen.
    engine::Destroy(camObject);
    // Destroying is deferred, so a step has to pass before the camera is gone. The test does not
    // clear worldCamera; the canvas itself has to notice that the camera no longer exists.
    Step();
    EXPECT_TRUE(RectNear(full.screenRect(), {0, 0, 1080, 1920}));
}

TEST_F(UiRectTest, CanvasAssertsOnANonPositiveReference) {
    // While this object lives, a failed engine assertion throws, which is what lets the test catch
    // it. It has to be declared before the call that asserts.
    engine::ThrowOnAssert throwing;
    engine::Canvas& canvas = MakeCanvas("Canvas");
    canvas.scaleMode = engine::Canvas::ScaleMode::ScaleWithScreenSize;
    // One bad axis is enough. The assignment itself checks nothing; the assertion comes when the
    // scale is computed, where a width of 0 would be divided by.
    canvas.referenceResolution = {0, 1920};
    EXPECT_THROW(canvas.ComputedScaleFactor(), engine::AssertionError);
}

}  // namespace
