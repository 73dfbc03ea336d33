// The draw pass as a whole: overlay producers over the world, their registrations, and the
// quads the world produces in screen pixels.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"

namespace {
using namespace render_test;

// Looks at a frame from both ends: some tests register overlay producers and read the drawn pixels
// back, while others call BuildFrame on their own DrawList and inspect the quads without drawing.
// The fixture's camera, 10 pixels per unit with the origin at (32, 32), fixes the expected
// positions. A producer takes part in frames only while its registration handle lives, so the
// tests keep that handle in a local variable.
class RenderSystemTest : public RenderTest {};

engine::DrawQuad ScreenQuad(engine::Rect r, engine::Color c, int layer) {
    engine::DrawQuad q;
    q.corners = {engine::Vec2{r.x, r.y}, engine::Vec2{r.x + r.width, r.y},
                 engine::Vec2{r.x + r.width, r.y + r.height}, engine::Vec2{r.x, r.y + r.height}};
    q.color = c;
    q.key.layer = layer;
    return q;
}

TEST_F(RenderSystemTest, OverlaysLieOverTheWorldUntilTheirHandleGoes) {
    // Sorting order 1000 still loses to an overlay on layer 1, because world quads carry layer 0
    // and the layer is compared first.
    AddSprite("world", SolidSprite(255, 0, 0, 64, 64), {0, 0, 0}, 1000);
    {
        auto registration = engine::RenderSystem::AddOverlayProducer([](engine::DrawList& list) {
            list.Add(ScreenQuad({0, 0, 16, 16}, {0, 1, 0, 1}, 1));
        });
        EXPECT_EQ(engine::RenderSystem::overlayCount(), 1u);
        Draw();
        EXPECT_TRUE(Near(Pixel(8, 8), kGreen));
        EXPECT_TRUE(Near(Pixel(40, 40), kRed));

        // A move hands the registration on without ending it: the old handle tests false, and the
        // count drops only when the new one leaves this scope.
        engine::OverlayRegistration moved = std::move(registration);
        EXPECT_FALSE(registration);
        Draw();
        EXPECT_TRUE(Near(Pixel(8, 8), kGreen));
    }
    EXPECT_EQ(engine::RenderSystem::overlayCount(), 0u);
    Draw();
    EXPECT_TRUE(Near(Pixel(8, 8), kRed));
}

TEST_F(RenderSystemTest, HigherLayersDrawLaterWhateverTheirOrder) {
    // Despite its name this producer uses the higher layer, 2. It registers first, so drawing in
    // registration order would leave green on top.
    auto low = engine::RenderSystem::AddOverlayProducer([](engine::DrawList& list) {
        list.Add(ScreenQuad({0, 0, 32, 32}, {0, 0, 1, 1}, 2));
    });
    auto high = engine::RenderSystem::AddOverlayProducer([](engine::DrawList& list) {
        list.Add(ScreenQuad({0, 0, 32, 32}, {0, 1, 0, 1}, 1));
    });
    Draw();
    EXPECT_TRUE(Near(Pixel(10, 10), kBlue));
}

TEST_F(RenderSystemTest, WorldQuadsComeInScreenPixelsWithTheirKeys) {
    engine::SpriteRenderer& r =
        AddSprite("one", SolidSprite(255, 0, 0, 20, 10, {0, 0}), {1, 1, 3}, 7);
    r.color = {1, 0.5f, 1, 1};
    engine::DrawList list;
    engine::RenderSystem::BuildFrame(list);
    ASSERT_EQ(list.size(), 2u);  // the camera's background, then the sprite
    const engine::DrawQuad& q = list.quads()[1];
    EXPECT_EQ(q.texture, r.sprite->texture.get());
    // The pivot is the lower left corner: 32 + 1 * 10 = 42. The 20x10 texels cover as many pixels,
    // which puts the opposite corner at (62, 52).
    EXPECT_EQ(q.corners[0], (engine::Vec2{42, 42}));
    EXPECT_EQ(q.corners[2], (engine::Vec2{62, 52}));
    EXPECT_EQ(q.color, r.color);
    EXPECT_EQ(q.key.group, 7);
    EXPECT_EQ(q.key.order, 7);
    EXPECT_EQ(q.key.depth, 3);
    EXPECT_EQ(q.key.layer, 0);
    EXPECT_EQ(q.clip, (engine::Rect{0, 0, 64, 64}));
    EXPECT_EQ(r.SortKey().group, 7);

    r.transform().SetPosition({100, 0, 0});  // off screen: skipped
    // The list still holds two quads, so a size of 1 also shows that BuildFrame starts it afresh.
    engine::RenderSystem::BuildFrame(list);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(RenderSystemTest, NoCameraNoWorld) {
    AddSprite("one", SolidSprite(255, 0, 0), {0, 0, 0});
    camera->SetEnabled(false);
    engine::DrawList list;
    engine::RenderSystem::BuildFrame(list);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(RenderSystemTest, BuildFrameInsideAProducerAsserts) {
    engine::ThrowOnAssert throwing;
    bool asserted = false;
    auto registration = engine::RenderSystem::AddOverlayProducer([&](engine::DrawList&) {
        engine::DrawList inner;
        // Caught inside the producer, so the exception does not unwind through the outer
        // BuildFrame.
        try {
            engine::RenderSystem::BuildFrame(inner);
        } catch (const engine::AssertionError&) {
            asserted = true;
        }
    });
    engine::DrawList list;
    engine::RenderSystem::BuildFrame(list);
    EXPECT_TRUE(asserted);
}

}  // namespace
