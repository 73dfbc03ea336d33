// Shared fixture of the render tests: an engine with a "Main" scene, a 64x64 screen and one
// main camera that shows 10 screen pixels per world unit with the world origin at the screen
// centre (32, 32); sprites made of one colour at 10 pixels per unit, so a texel is a pixel.
// Frames are drawn off screen and read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EngineFixture.h"
#include "engine/backend/OffscreenTarget.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace render_test {

inline constexpr int kScreen = 64;

inline engine::SpritePtr SolidSprite(uint8_t r, uint8_t g, uint8_t b, int w = 10, int h = 10,
                                     engine::Vec2 pivot = {0.5f, 0.5f}, uint8_t a = 255) {
    return engine::Sprite::FromTexture(engine::Texture::Solid(w, h, r, g, b, a), "solid", 10.0f,
                                       pivot);
}

// Pixel comparison with a tolerance per channel (rasteriser and blending round).
inline ::testing::AssertionResult Near(engine::Rgba8 actual, engine::Rgba8 expected,
                                       int tolerance = 1) {
    auto off = [&](uint8_t a, uint8_t e) { return std::abs(int(a) - int(e)) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure()
               << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
               << ", " << int(actual.a) << ") expected (" << int(expected.r) << ", "
               << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ") +-"
               << tolerance;
    return ::testing::AssertionSuccess();
}

inline constexpr engine::Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255};

class RenderTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = kScreen, .screenHeight = kScreen});
        engine::SceneObject& cam = engine::SceneObject::Create("Main Camera");
        cam.transform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<engine::Camera>();
        camera->isMain = true;
        camera->orthographicSize = 3.2f;
        camera->background = engine::Color::Black();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
    }

    engine::SpriteRenderer& AddSprite(const std::string& name, engine::SpritePtr sprite,
                                      engine::Vec3 position, int sortingOrder = 0,
                                      engine::SceneObject* parent = nullptr) {
        engine::SceneObject& o = engine::SceneObject::Create(name, parent);
        o.transform().SetPosition(position);
        auto& r = o.AddComponent<engine::SpriteRenderer>(std::move(sprite));
        r.sortingOrder = sortingOrder;
        return r;
    }

    // Draws the current frame and keeps it for Pixel().
    void Draw() { target.RenderCurrentFrame(); }
    engine::Rgba8 Pixel(int x, int y) const { return target.ReadPixel(x, y); }

    engine::Camera* camera = nullptr;
    engine::OffscreenTarget target{kScreen, kScreen};
};

}  // namespace render_test
