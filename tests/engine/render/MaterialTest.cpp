// What a renderer's material, colour and alpha do to its pixels.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/Material.h"

namespace {
using namespace render_test;

// Draws one or two sprites, or just the camera background, and reads pixels back to check
// material, tint and alpha. Each test changes a renderer's or the camera's public fields between
// Draw calls, so a change must show in the next picture. The target is 64 pixels wide and high,
// and a sprite at the origin covers pixel (32, 32).
class MaterialTest : public RenderTest {};

TEST_F(MaterialTest, GreyscaleDrawsLuminance) {
    engine::SpriteRenderer& r = AddSprite("red", SolidSprite(255, 0, 0), {0, 0, 0});
    r.material = engine::Material::Greyscale;
    Draw();
    // 0.299 * 255 = 76.2
    EXPECT_TRUE(Near(Pixel(32, 32), {76, 76, 76, 255}));

    r.material = engine::Material::Default;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kRed));
}

TEST_F(MaterialTest, GreyscaleFollowsTextureChangesAndTakesTheTint) {
    auto sprite = SolidSprite(0, 255, 0);
    engine::SpriteRenderer& r = AddSprite("green", sprite, {0, 0, 0});
    r.material = engine::Material::Greyscale;
    r.color = {0.5f, 0.5f, 0.5f, 1};
    Draw();
    // 0.587 * 255 = 149.7 -> 150, times one half.
    EXPECT_TRUE(Near(Pixel(32, 32), {75, 75, 75, 255}));

    // New pixels: a new version, re-uploaded and re-greyed.
    auto& pixels = sprite->texture->MutablePixels();
    // Four bytes per pixel; the fourth, alpha, is left as it was. White has luminance 255, and the
    // tint of one half still applies, giving 127.5, read as 128.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = 255, pixels[i + 1] = 255, pixels[i + 2] = 255;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), {128, 128, 128, 255}));
}

TEST_F(MaterialTest, ColourMultipliesTheTexels) {
    engine::SpriteRenderer& r = AddSprite("white", SolidSprite(255, 255, 255), {0, 0, 0});
    // Per channel 255 * 0.2 = 51, 255 * 0.4 = 102 and 255 * 0.6 = 153.
    r.color = {0.2f, 0.4f, 0.6f, 1};
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), {51, 102, 153, 255}));
}

TEST_F(MaterialTest, AlphaBlendsOverWhatLiesBelow) {
    AddSprite("blue below", SolidSprite(0, 0, 255, 20, 20), {0, 0, 0}, 0);
    engine::SpriteRenderer& top = AddSprite("red above", SolidSprite(255, 0, 0), {0, 0, 0}, 1);
    top.color = {1, 1, 1, 0.5f};
    Draw();
    // Half of red over half of blue is 127.5 each, so the tolerance of 2 absorbs rounding either
    // way.
    EXPECT_TRUE(Near(Pixel(32, 32), {128, 0, 127, 255}, 2));
    EXPECT_TRUE(Near(Pixel(24, 32), kBlue));  // outside the red square

    // Texture alpha and colour alpha multiply: 0.5 * 0.5.
    top.sprite = SolidSprite(255, 0, 0, 10, 10, {0.5f, 0.5f}, 128);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), {64, 0, 191, 255}, 2));

    // With alpha 0 the sprite adds nothing, although it is still enabled and on top.
    top.color.a = 0;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlue));
}

TEST_F(MaterialTest, CameraBackgroundFillsItsViewport) {
    camera->background = {0, 0, 1, 1};
    Draw();
    EXPECT_TRUE(Near(Pixel(0, 0), kBlue));
    EXPECT_TRUE(Near(Pixel(63, 63), kBlue));
    // Without its clear the camera leaves the target as it found it, so the blue of the previous
    // Draw must not remain.
    camera->clearBackground = false;
    Draw();
    EXPECT_TRUE(Near(Pixel(5, 5), kBlack));  // the renderer's own clear
}

}  // namespace
