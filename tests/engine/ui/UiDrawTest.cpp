// The quads the UI adds to the frame: corners in screen pixels, colours, keys (canvas rank and
// hierarchy order), what is left out, and the way through the render system to pixels.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/backend/OffscreenTarget.h"
#include "engine/input/InputInstall.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiDraw.h"

namespace {
using namespace ui_test;
using engine::Color;
using engine::DrawQuad;
using engine::Vec2;

// Each test builds canvases and images and then looks at the quads that AppendCanvases produces,
// without a window or a frame. Quads collects them afresh on every call, so a test can change a
// field and compare the result before and after. The order is the one in which they were added
// unless a test sorts the list itself. The last test alone takes the longer way, through an
// offscreen target, and reads pixels back.
class UiDrawTest : public UiTest {
  protected:
    // The list is local, so the quads are returned as a copy. Their texture pointers do not own
    // anything; the sprite has to outlive the comparison.
    std::vector<DrawQuad> Quads() {
        engine::DrawList list;
        engine::AppendCanvases(list);
        return list.quads();
    }
};

TEST_F(UiDrawTest, AnImageIsOneQuadOverItsRectangle) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    auto sprite = engine::Sprite::FromTexture(engine::Texture::Solid(8, 4, 255, 0, 0), "red");
    engine::Image& image =
        MakeImage("Image", canvas.sceneObject(), BoxAt({10, 20}, {200, 100}), {0.5f, 1, 1, 0.5f});
    image.sprite = sprite;

    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    const DrawQuad& q = quads[0];
    EXPECT_EQ(q.texture, sprite->texture.get());
    EXPECT_EQ(q.source, (engine::Rect{0, 0, 8, 4}));
    // Corners run counter-clockwise from the bottom-left: 10 + 200 = 210 to the right and 20 + 100
    // = 120 at the top.
    EXPECT_TRUE(PointNear(q.corners[0], {10, 20}));
    EXPECT_TRUE(PointNear(q.corners[1], {210, 20}));
    EXPECT_TRUE(PointNear(q.corners[2], {210, 120}));
    EXPECT_TRUE(PointNear(q.corners[3], {10, 120}));
    EXPECT_EQ(q.color, (Color{0.5f, 1, 1, 0.5f}));
    EXPECT_EQ(q.key.layer, 1);
}

TEST_F(UiDrawTest, WithoutASpriteTheImageIsASolidQuad) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    MakeImage("Image", canvas.sceneObject(), RectInit{}, {0, 0, 1, 1});
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_EQ(quads[0].color, (Color{0, 0, 1, 1}));
}

TEST_F(UiDrawTest, CanvasesLayerBySortOrderAndElementsByHierarchy) {
    // The front canvas and its image are made first, so creation order alone would give the wrong
    // sequence and only the sort can put them right.
    engine::Canvas& front = MakeCanvas("Front", 5);
    engine::Canvas& back = MakeCanvas("Back", -1);
    MakeImage("FrontImage", front.sceneObject(), RectInit{}, {1, 0, 0, 1});
    engine::Image& parent = MakeImage("Parent", back.sceneObject(), RectInit{}, {0, 1, 0, 1});
    MakeImage("Child", parent.sceneObject(), RectInit{}, {0, 0, 1, 1});
    MakeImage("Sibling", back.sceneObject(), RectInit{}, {1, 1, 0, 1});

    engine::DrawList list;
    engine::AppendCanvases(list);
    list.Sort();
    std::vector<Color> drawn;
    for (const DrawQuad& q : list.quads()) drawn.push_back(q.color);
    // Back canvas first: parent, its child, then the parent's sibling; the front canvas last.
    EXPECT_EQ(drawn, (std::vector<Color>{{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}}));
    // A canvas of order -1 lands in layer 1 and one of order 5 in layer 2, while the group carries
    // the sort order itself.
    EXPECT_EQ(list.quads()[0].key.layer, 1);
    EXPECT_EQ(list.quads()[0].key.group, -1);
    EXPECT_EQ(list.quads()[3].key.layer, 2);
    EXPECT_EQ(list.quads()[3].key.group, 5);
    // Order rises along the hierarchy within one canvas. The fourth quad is left out of this
    // comparison because its layer already places it last.
    EXPECT_LT(list.quads()[0].key.order, list.quads()[1].key.order);
    EXPECT_LT(list.quads()[1].key.order, list.quads()[2].key.order);
}

// Five images stay out for four reasons: an inactive object, which also hides its child, a
// disabled component, an own alpha of 0 and a group alpha of 0.
TEST_F(UiDrawTest, HiddenThingsAddNothing) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& inactive = MakeImage("Inactive", canvas.sceneObject(), RectInit{});
    MakeImage("UnderInactive", inactive.sceneObject(), RectInit{});
    inactive.sceneObject().SetActive(false);
    MakeImage("Disabled", canvas.sceneObject(), RectInit{}).SetEnabled(false);
    MakeImage("Transparent", canvas.sceneObject(), RectInit{}, {1, 1, 1, 0});
    engine::Image& faded = MakeImage("Faded", canvas.sceneObject(), RectInit{});
    faded.sceneObject().AddComponent<engine::CanvasGroup>().alpha = 0;
    EXPECT_TRUE(Quads().empty());

    // A disabled canvas draws nothing; an enabled one again.
    MakeImage("Visible", canvas.sceneObject(), RectInit{});
    EXPECT_EQ(Quads().size(), 1u);
    canvas.SetEnabled(false);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(UiDrawTest, PreserveAspectFitsTheSpriteByThePivot) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& image = MakeImage("Image", canvas.sceneObject(), BoxAt({0, 0}, {400, 100}));
    image.sprite = engine::Sprite::FromTexture(engine::Texture::Solid(50, 50, 1, 2, 3));
    // The sprite grows by the smaller of 400 / 50 = 8 and 100 / 50 = 2, which makes it 100 x 100
    // and leaves 300 of the width over.
    image.preserveAspect = true;
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // 100x100 inside 400x100, at the left edge since the pivot is (0, 0).
    EXPECT_TRUE(PointNear(quads[0].corners[0], {0, 0}));
    EXPECT_TRUE(PointNear(quads[0].corners[2], {100, 100}));

    // Pivot and position change together so that the rectangle itself stays at 0 to 400. Only the
    // share of the spare width moves: half of 300 puts the left edge at 150.
    image.sceneObject().GetComponent<engine::UiRect>()->pivot = {0.5f, 0.5f};
    image.sceneObject().GetComponent<engine::UiRect>()->anchoredPosition = {200, 50};
    quads = Quads();
    EXPECT_TRUE(PointNear(quads[0].corners[0], {150, 0}));
    EXPECT_TRUE(PointNear(quads[0].corners[2], {250, 100}));
}

TEST_F(UiDrawTest, SetNativeSizeTakesTheSpritePixels) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& image =
        MakeImage("Image", canvas.sceneObject(),
                  {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
    image.sprite = engine::Sprite::FromTexture(engine::Texture::Solid(64, 32, 1, 2, 3));
    // The stretched anchors have to collapse first, since a size delta is added to the anchor span
    // and would not be the size itself. With both anchors at (0, 0) and a centred pivot, half of
    // 64 x 32 lies below and left of the corner.
    image.SetNativeSize();
    engine::UiRect& rect = *image.sceneObject().GetComponent<engine::UiRect>();
    EXPECT_EQ(rect.anchorMax, rect.anchorMin);
    EXPECT_EQ(rect.sizeDelta, (Vec2{64, 32}));
    EXPECT_TRUE(RectNear(rect.screenRect(), {-32, -16, 64, 32}));
}

TEST_F(UiDrawTest, APressedButtonTintsItsGraphicWithoutTouchingItsColour) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& image = MakeImage("Button", canvas.sceneObject(), RectInit{}, {1, 0.5f, 1, 1});
    auto& button = image.sceneObject().AddComponent<engine::Button>();
    button.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    engine::PointerEventData press{.button = engine::PointerEventData::Primary};
    button.OnPointerDown(press);
    // The tint multiplies channel by channel: 1 * 0.5, 0.5 * 0.5 = 0.25 and 1 * 0.5. It is applied
    // to the quad only, so the release has nothing to restore in the image.
    EXPECT_EQ(Quads().at(0).color, (Color{0.5f, 0.25f, 0.5f, 1}));
    EXPECT_EQ(image.color, (Color{1, 0.5f, 1, 1}));
    button.OnPointerUp(press);
    EXPECT_EQ(Quads().at(0).color, (Color{1, 0.5f, 1, 1}));
}

TEST_F(UiDrawTest, InstalledCanvasesReachThePixels) {
    // The screen gets the same size as the target, so one canvas unit is one pixel that can be
    // read back.
    SetScreen(64, 64);
    engine::InstallInput(eng());
    engine::Canvas& canvas = MakeCanvas("Canvas");
    MakeImage("Red", canvas.sceneObject(), BoxAt({8, 8}, {16, 16}), {1, 0, 0, 1});
    engine::OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.ok());
    target.RenderCurrentFrame();
    // The square spans 8 to 24 on both axes, so (16, 16) lies in its middle and (30, 30) outside
    // it, on the opaque black background.
    EXPECT_EQ(target.ReadPixel(16, 16), (engine::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.ReadPixel(30, 30), (engine::Rgba8{0, 0, 0, 255}));
}

}  // namespace
