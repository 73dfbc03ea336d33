// The shared SDL drawing path: what its texture cache does when a picture is evicted.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/backend/OffscreenTarget.h"
#include "engine/backend/SdlRenderer.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

namespace {
namespace fs = std::filesystem;

// A 4x4 PNG of two colours (left red, right blue), written with SDL's own writer.
std::string WriteTwoColourPng(const fs::path& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    auto* bytes = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = bytes + y * s->pitch + x * 4;
            p[0] = x < 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 2 ? 0 : 255;
            p[3] = 255;
        }
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    return path.string();
}

// The whole 8x8 target covered by the picture.
engine::DrawList Covering(const engine::Texture& texture) {
    engine::DrawList list;
    engine::DrawQuad quad;
    quad.texture = &texture;
    quad.source = {0, 0, 4, 4};
    quad.corners = {engine::Vec2{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    list.Add(quad);
    return list;
}

// A dropped copy leaves no pixels in memory: the picture is decoded again where it is next
// drawn, once, and draws as before.
TEST(SdlRendererTest, AnEvictedPictureIsDecodedAgainWhereItIsNextDrawn) {
    const fs::path dir =
        fs::temp_directory_path() / ("sdl_renderer_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = WriteTwoColourPng(dir / "two.png");
    engine::Texture::SetDecodeAhead(false);
    std::shared_ptr<engine::Texture> texture = engine::Texture::Load(path);
    ASSERT_NE(texture, nullptr);
    engine::OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.ok());
    const engine::DrawList picture = Covering(*texture);
    target.Render(picture);
    EXPECT_FALSE(texture->pixelsReady());  // released once uploaded
    EXPECT_EQ(target.renderer()->cachedTextureCount(), 1u);

    const engine::DrawList nothing;
    for (uint64_t i = 0; i < engine::SdlRenderer::kEvictAfterFrames; ++i) target.Render(nothing);
    EXPECT_EQ(target.renderer()->cachedTextureCount(), 1u);  // not yet
    target.Render(nothing);
    EXPECT_EQ(target.renderer()->cachedTextureCount(), 0u);
    EXPECT_EQ(*texture->residency(), 0);

    const uint64_t before = engine::Texture::decodesOnCaller();
    target.Render(picture);
    EXPECT_EQ(engine::Texture::decodesOnCaller() - before, 1u);
    EXPECT_EQ(target.ReadPixel(1, 4), (engine::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(target.ReadPixel(6, 4), (engine::Rgba8{0, 0, 255, 255}));
    fs::remove_all(dir);
}

}  // namespace
