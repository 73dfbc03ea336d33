// Where sprites land on the screen: pivot, pixels per unit, scale, rotation, flips, atlas
// regions, and the camera's mapping between world and screen.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "engine/render/SpriteAtlas.h"

namespace {
using namespace render_test;

class PlacementTest : public RenderTest {
  protected:
    // The covered pixel box of the frame: min x, min y, max x, max y (inclusive), from a scan.
    std::array<int, 4> CoveredBox() {
        std::array<int, 4> box{kScreen, kScreen, -1, -1};
        for (int y = 0; y < kScreen; ++y)
            for (int x = 0; x < kScreen; ++x)
                if (Pixel(x, y).r > 128) {
                    box[0] = std::min(box[0], x);
                    box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x);
                    box[3] = std::max(box[3], y);
                }
        return box;
    }
};

struct PivotCase {
    const char* name;
    engine::Vec2 pivot;
    float ppu;
    std::array<int, 4> box;  // covered pixels, inclusive
};

class PivotTest : public PlacementTest, public ::testing::WithParamInterface<PivotCase> {};

TEST_P(PivotTest, PivotSitsOnTheObjectAndPpuSetsTheSize) {
    const PivotCase& c = GetParam();
    auto sprite =
        engine::Sprite::FromTexture(engine::Texture::Solid(20, 10, 255, 0, 0), "r", c.ppu, c.pivot);
    AddSprite("sprite", sprite, {0, 0, 0});
    Draw();
    EXPECT_EQ(CoveredBox(), c.box);
}

// The world origin is screen pixel (32, 32); 10 pixels per unit.
INSTANTIATE_TEST_SUITE_P(Pivots, PivotTest,
                         ::testing::Values(PivotCase{"BottomLeft", {0, 0}, 10, {32, 32, 51, 41}},
                                           PivotCase{"TopRight", {1, 1}, 10, {12, 22, 31, 31}},
                                           PivotCase{"Centre", {0.5f, 0.5f}, 10, {22, 27, 41, 36}},
                                           // 20 pixels per unit: half the size.
                                           PivotCase{"HalfSize", {0, 0}, 20, {32, 32, 41, 36}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PlacementTest, ScaleAndRotationApplyAroundThePivot) {
    auto sprite =
        engine::Sprite::FromTexture(engine::Texture::Solid(20, 10, 255, 0, 0), "r", 10, {0, 0});
    engine::SpriteRenderer& r = AddSprite("sprite", sprite, {1, 1, 0});
    r.transform().SetLocalScale({0.5f, 2, 1});
    Draw();
    EXPECT_EQ(CoveredBox(), (std::array<int, 4>{42, 42, 51, 61}));

    r.transform().SetLocalScale({1, 1, 1});
    r.transform().SetLocalEulerAngles({0, 0, 90});  // x axis now points up
    Draw();
    EXPECT_EQ(CoveredBox(), (std::array<int, 4>{32, 42, 41, 61}));
}

// 20x10 texels, pivot at the centre: the left half yellow above and red below, the right half
// green.
engine::SpritePtr Quarters() {
    std::vector<uint8_t> px(20 * 10 * 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = &px[static_cast<std::size_t>((y * 20 + x) * 4)];
            const bool left = x < 10, top = y < 5;  // rows run top to bottom in memory
            p[0] = left ? 255 : 0;
            p[1] = !left || top ? 255 : 0;
            p[3] = 255;
        }
    return engine::Sprite::FromTexture(std::make_shared<engine::Texture>(20, 10, std::move(px)),
                                       "quarters", 10);
}

TEST_F(PlacementTest, TurnedSpritesKeepTheirSidesMirrorAndTint) {
    // Turned by 30 degrees anticlockwise around the screen centre. Points of the sprite's own
    // frame, (5, 2.5) right-top, (-5, 2.5) left-top, (-5, -2.5) left-bottom, (5, -2.5)
    // right-bottom, land on these pixels.
    const int rightTop[2] = {35, 36}, leftTop[2] = {26, 31}, leftBottom[2] = {28, 27},
              rightBottom[2] = {37, 32};
    auto at = [&](const int(&p)[2]) { return Pixel(p[0], p[1]); };
    engine::SpriteRenderer& r = AddSprite("sprite", Quarters(), {0, 0, 0});
    r.transform().SetLocalEulerAngles({0, 0, 30});
    Draw();
    EXPECT_TRUE(Near(at(rightTop), kGreen));
    EXPECT_TRUE(Near(at(leftTop), kYellow));
    EXPECT_TRUE(Near(at(leftBottom), kRed));
    EXPECT_TRUE(Near(at(rightBottom), kGreen));
    EXPECT_TRUE(Near(Pixel(32 + 9, 32 - 5), kBlack));  // a corner of the unturned box: empty

    // Mirrored left to right, not turned half a turn: the left half's top now at the right top.
    r.flipX = true;
    Draw();
    EXPECT_TRUE(Near(at(rightTop), kYellow));
    EXPECT_TRUE(Near(at(rightBottom), kRed));
    EXPECT_TRUE(Near(at(leftTop), kGreen));

    // A tint reaches the turned sprite only, not an upright one of the same texture after it.
    r.flipX = false;
    r.color = {1, 1, 1, 0.5f};
    AddSprite("upright", r.sprite, {0, -2, 0}, 1);
    Draw();
    EXPECT_TRUE(Near(at(rightTop), {0, 128, 0, 255}, 2));
    EXPECT_TRUE(Near(Pixel(37, 12), kGreen));
    EXPECT_TRUE(Near(Pixel(27, 14), kYellow));
    EXPECT_TRUE(Near(Pixel(27, 9), kRed));
}

TEST_F(PlacementTest, ParentsPlaceTheirChildren) {
    engine::SceneObject& parent = engine::SceneObject::Create("parent");
    parent.transform().SetPosition({-1, -1, 0});
    parent.transform().SetLocalScale({2, 2, 1});
    engine::SceneObject& child = engine::SceneObject::Create("child", &parent);
    child.transform().SetLocalPosition({0.5f, 0.5f, 0});
    child.AddComponent<engine::SpriteRenderer>(SolidSprite(255, 0, 0, 10, 10, {0, 0}));
    Draw();
    // Child at world (0, 0), two units square.
    EXPECT_EQ(CoveredBox(), (std::array<int, 4>{32, 32, 51, 51}));
}

TEST_F(PlacementTest, FlipsMirrorTheImage) {
    // Left half red, right half green; bottom row blue on the red side.
    std::vector<uint8_t> px(20 * 10 * 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = &px[static_cast<std::size_t>((y * 20 + x) * 4)];
            bool left = x < 10;
            bool bottomRow = y == 9;  // rows run top to bottom in memory
            p[0] = left && !bottomRow ? 255 : 0;
            p[1] = left ? 0 : 255;
            p[2] = left && bottomRow ? 255 : 0;
            p[3] = 255;
        }
    auto sprite = engine::Sprite::FromTexture(
        std::make_shared<engine::Texture>(20, 10, std::move(px)), "halves", 10, {0.5f, 0.5f});
    engine::SpriteRenderer& r = AddSprite("sprite", sprite, {0, 0, 0});
    Draw();
    EXPECT_TRUE(Near(Pixel(25, 33), kRed));
    EXPECT_TRUE(Near(Pixel(38, 33), kGreen));
    EXPECT_TRUE(Near(Pixel(25, 27), kBlue));

    r.flipX = true;
    Draw();
    EXPECT_TRUE(Near(Pixel(25, 33), kGreen));
    EXPECT_TRUE(Near(Pixel(38, 33), kRed));
    EXPECT_TRUE(Near(Pixel(38, 27), kBlue));

    r.flipX = false;
    r.flipY = true;
    Draw();
    EXPECT_TRUE(Near(Pixel(25, 36), kBlue));
    EXPECT_TRUE(Near(Pixel(25, 28), kRed));
}

TEST_F(PlacementTest, AtlasRegionsDrawTheirPartOfTheTexture) {
    // 20x20: top-left quadrant red, top-right green, bottom-left blue, bottom-right yellow.
    std::vector<uint8_t> px(20 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = &px[static_cast<std::size_t>((y * 20 + x) * 4)];
            bool top = y < 10, left = x < 10;
            engine::Rgba8 c = top ? (left ? kRed : kGreen) : (left ? kBlue : kYellow);
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    auto texture = std::make_shared<engine::Texture>(20, 20, std::move(px), "quadrants");
    // Engine rectangles count rows from the bottom: the top-left quadrant starts at y 10.
    auto atlas =
        engine::SpriteAtlas::FromRects("q", texture,
                                       {{"topLeft", {0, 10, 10, 10}, {0.5f, 0.5f}, 10},
                                        {"bottomRight", {10, 0, 10, 10}, {0.5f, 0.5f}, 10}});
    engine::SpriteRenderer& r = AddSprite("sprite", atlas->GetSprite("topLeft"), {0, 0, 0});
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kRed));
    EXPECT_TRUE(Near(Pixel(28, 28), kRed));
    EXPECT_TRUE(Near(Pixel(20, 32), kBlack));  // only the region is drawn
    r.sprite = atlas->GetSprite("bottomRight");
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kYellow));
}

TEST_F(PlacementTest, CameraViewportClipsItsWorld) {
    camera->viewport = {0.5f, 0, 0.5f, 1};  // right half of the screen
    camera->orthographicSize = 3.2f;
    AddSprite("wide", SolidSprite(255, 0, 0, 60, 10), {0, 0, 0});
    Draw();
    // The viewport's centre is (48, 32); the sprite spans 6 units = 60 px across it.
    EXPECT_TRUE(Near(Pixel(48, 32), kRed));
    EXPECT_TRUE(Near(Pixel(33, 32), kRed));
    EXPECT_TRUE(Near(Pixel(31, 32), kBlack));
    EXPECT_TRUE(Near(Pixel(10, 32), kBlack));
}

TEST_F(PlacementTest, CamerasDrawInDepthOrder) {
    engine::SceneObject& second = engine::SceneObject::Create("Overlay Camera");
    second.transform().SetPosition({100, 0, -10});
    auto& overlay = second.AddComponent<engine::Camera>();
    overlay.orthographicSize = 3.2f;
    overlay.viewport = {0, 0, 0.5f, 1};
    overlay.clearBackground = false;
    overlay.depth = 1;
    AddSprite("seen by the main camera", SolidSprite(255, 0, 0, 64, 64), {0, 0, 0});
    AddSprite("seen by the overlay camera", SolidSprite(0, 255, 0), {100, 0, 0});
    Draw();
    EXPECT_TRUE(Near(Pixel(16, 32), kGreen));  // the overlay camera draws later, over the left half
    EXPECT_TRUE(Near(Pixel(48, 32), kRed));

    overlay.drawsWorld = false;  // a canvas-only camera leaves what the main camera drew
    Draw();
    EXPECT_TRUE(Near(Pixel(16, 32), kRed));

    overlay.drawsWorld = true;
    overlay.depth = -1;  // now it draws first and the main camera's clear covers it
    Draw();
    EXPECT_TRUE(Near(Pixel(16, 32), kRed));
}

TEST_F(PlacementTest, CameraScreenWorldRoundTrip) {
    EXPECT_EQ(camera->WorldToScreenPoint({0, 0, 0}), (engine::Vec3{32, 32, 10}));
    EXPECT_EQ(camera->WorldToScreenPoint({1, -2, 0}), (engine::Vec3{42, 12, 10}));
    const engine::Vec3 cameraPlaces[] = {{0, 0, -10}, {3.5f, -2.25f, -10}, {-100, 40, -5}};
    const float sizes[] = {3.2f, 5, 0.75f};
    const engine::Vec3 points[] = {{0, 0, 0}, {1.25f, -3, 0}, {-7, 2.5f, 0}, {0.1f, 0.2f, 0}};
    for (engine::Vec3 place : cameraPlaces)
        for (float size : sizes) {
            camera->transform().SetPosition(place);
            camera->orthographicSize = size;
            for (engine::Vec3 p : points) {
                engine::Vec3 world = place + p;
                world.z = 0;
                engine::Vec3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(world));
                EXPECT_NEAR(back.x, world.x, 1e-3f * (1 + std::abs(world.x)));
                EXPECT_NEAR(back.y, world.y, 1e-3f * (1 + std::abs(world.y)));
            }
            // The screen's corners are orthographicSize above and below the camera.
            engine::Vec3 top = camera->ScreenToWorldPoint({32, 64, 0});
            EXPECT_NEAR(top.y, place.y + size, 1e-4f * (1 + std::abs(top.y)));
        }
}

}  // namespace
