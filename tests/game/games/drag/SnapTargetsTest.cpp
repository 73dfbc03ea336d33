// Snap targets: the capture radius, the grid's cells, the rectangle's border band.
#include <gtest/gtest.h>

#include <vector>

#include "DragTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "game/games/drag/SnapTargets.h"

namespace drag_test {
namespace {

// An object at `at` whose sprite is drawn `w` x `h` units.
engine::SceneObject& Sized(const char* name, engine::Vec3 at, int w, int h) {
    engine::SceneObject& o = engine::SceneObject::Create(name);
    o.transform().SetPosition(at);
    // A scale of 1 makes one texel one unit. The renderer is added here, before callers add their
    // target, because the grid fixes its area from the drawn size when it wakes.
    o.AddComponent<engine::SpriteRenderer>(
        engine::Sprite::FromTexture(engine::Texture::Solid(w, h, 255, 255, 255), name, 1.0f));
    return o;
}

F::Draggable& PieceAt(engine::Vec3 at) {
    engine::SceneObject& o = engine::SceneObject::Create("Piece");
    o.transform().SetPosition(at);
    return o.AddComponent<F::Draggable>();
}

class SnapTargetsTest : public DragTest {};

TEST_F(SnapTargetsTest, ShapeTargetCapturesUpToExactlyItsRadius) {
    engine::SceneObject& o = engine::SceneObject::Create("Target");
    o.transform().SetPosition({0, 0, 3});
    auto& target = o.AddComponent<F::ShapeSnapTarget>();
    EXPECT_FLOAT_EQ(target.snapDistance(), 0.6f);
    struct Case {
        engine::Vec2 point;
        bool snaps;
    };
    // The distance is measured in the plane, so the target's depth of 3 does not count, and
    // exactly 0.6 still snaps. On the diagonal, (0.42, 0.42) is about 0.594 away and snaps, while
    // (0.43, 0.43) is about 0.608 away and does not.
    for (const Case& c : {Case{{0.6f, 0}, true}, Case{{0, -0.6f}, true}, Case{{0.6001f, 0}, false},
                          Case{{0, 0.61f}, false}, Case{{0.42f, 0.42f}, true},
                          Case{{0.43f, 0.43f}, false}, Case{{0, 0}, true}}) {
        EXPECT_EQ(target.NeedSnap(c.point), c.snaps) << c.point.x << "," << c.point.y;
    }
    // The target follows its object: the radius is now measured from the new position, 0.5 away
    // from the point tested next.
    o.transform().SetPosition({1.5f, -2, 3});
    EXPECT_TRUE(target.NeedSnap({1.5f, -1.5f}));
    // GetSnapPoint gives the centre for a point at any distance, so NeedSnap has to be asked
    // first.
    EXPECT_EQ(target.GetSnapPoint({9, 9}), (engine::Vec2{1.5f, -2}));
    EXPECT_EQ(target.GetSnapPoint({1.4f, -2.1f}), (engine::Vec2{1.5f, -2}));
}

TEST_F(SnapTargetsTest, GridTargetFillsEachCellOnceAndLetsPiecesGo) {
    auto& grid = Sized("Grid", {0, 0, 0}, 10, 5).AddComponent<F::GridSnapTarget>();
    ASSERT_EQ(grid.area(), (engine::Rect{-5, -2.5f, 10, 5}));
    F::Draggable& first = PieceAt({-4.9f, -2.4f, 0});
    F::GridSnapTarget::SnapResult r = grid.GetSnapPoint(first);
    // Cells are one unit wide and counted from the lower left corner (-5, -2.5). The piece lies
    // 0.1 in from both edges, so it gets column 0, row 0, with its centre half a unit further in.
    EXPECT_EQ(r.point, (engine::Vec2{-4.5f, -2}));
    EXPECT_TRUE(r.placed);
    EXPECT_FALSE(r.taken);
    EXPECT_EQ(grid.include[0][0].get(), &first);

    F::Draggable& second = PieceAt({-4.1f, -1.6f, 0});
    r = grid.GetSnapPoint(second);
    // A full cell still answers with its centre. The point alone does not tell whether the piece
    // got the cell; that takes the placed and taken flags.
    EXPECT_EQ(r.point, (engine::Vec2{-4.5f, -2}));
    EXPECT_FALSE(r.placed);
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(grid.include[0][0].get(), &first);

    // The upper edges lie outside: the piece keeps its own point.
    for (const engine::Vec3 outside :
         {engine::Vec3{5, 0, 0}, engine::Vec3{0, 2.5f, 0}, engine::Vec3{-5.01f, 0, 0}}) {
        F::Draggable& away = PieceAt(outside);
        r = grid.GetSnapPoint(away);
        EXPECT_EQ(r.point, Flat(outside));
        EXPECT_FALSE(r.placed);
        EXPECT_FALSE(r.taken);
    }
    // The far corner cell and its centre.
    F::Draggable& corner = PieceAt({4.99f, 2.49f, 0});
    r = grid.GetSnapPoint(corner);
    // 4.99 + 5 = 9.99 gives column 9 and 2.49 + 2.5 = 4.99 gives row 4, the last cell of the 10 x
    // 5 grid.
    EXPECT_EQ(r.point, (engine::Vec2{4.5f, 2}));
    EXPECT_EQ(grid.include[9][4].get(), &corner);

    // A piece placed twice without removal holds two cells; removal empties both.
    first.transform().SetPosition({0.2f, 0.2f, 0});
    // Placing does not look for a cell the piece already holds. Here 5.2 and 2.7 from the corner
    // give column 5, row 2, and cell 0, 0 stays filled until RemoveDraggable.
    EXPECT_TRUE(grid.GetSnapPoint(first).placed);
    EXPECT_EQ(grid.include[5][2].get(), &first);
    grid.RemoveDraggable(first);
    EXPECT_FALSE(grid.include[0][0]);
    EXPECT_FALSE(grid.include[5][2]);
    EXPECT_EQ(grid.include[9][4].get(), &corner);
    second.transform().SetPosition({-4.9f, -2.4f, 0});
    // The piece refused earlier now gets the freed cell, so removal really opens it for others.
    EXPECT_TRUE(grid.GetSnapPoint(second).placed);

    // The area was fixed when the grid woke.
    grid.transform().SetPosition({100, 100, 0});
    EXPECT_EQ(grid.area(), (engine::Rect{-5, -2.5f, 10, 5}));
}

TEST_F(SnapTargetsTest, RectTargetPullsPointsOfItsBorderBandInside) {
    auto& rect = Sized("Rect", {1, 0, 0}, 10, 5).AddComponent<F::RectSnapTarget>();
    // The border band is 0.66 wide: 5 - 0.66 = 4.34 and 2.5 - 0.66 = 1.84 are the half sizes left
    // inside. Around the centre (1, 0) the inner area runs from x -3.34 to 5.34.
    const engine::Rect inner = rect.inner();
    EXPECT_NEAR(inner.x, 1 - 4.34f, 1e-5f);
    EXPECT_NEAR(inner.width, 8.68f, 1e-5f);
    EXPECT_NEAR(inner.y, -1.84f, 1e-5f);
    EXPECT_NEAR(inner.height, 3.68f, 1e-5f);
    struct Case {
        engine::Vec2 point;
        bool contains, snaps;
        engine::Vec2 result;
    };
    const float left = inner.x, right = inner.x + inner.width, bottom = inner.y,
                top = inner.y + inner.height;
    const std::vector<Case> cases{
        {{1, 0}, true, false, {1, 0}},                 // inside the inner area: unchanged
        {{5.8f, 0.5f}, true, true, {right, 0.5f}},     // right band
        {{-3.9f, -2.4f}, true, true, {left, bottom}},  // bottom left corner band
        {{2, 2.3f}, true, true, {2, top}},             // top band
        {{-4, 0}, true, true, {left, 0}},              // the lower edge belongs to the area
        {{6, 0}, false, false, {6, 0}},                // the upper edge does not
        {{20, -9}, false, false, {20, -9}},            // far outside: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        // Contains covers the whole rectangle, band included, while NeedSnap is true in the band
        // only.
        EXPECT_EQ(rect.Contains(c.point), c.contains);
        EXPECT_EQ(rect.NeedSnap(c.point), c.snaps);
        // This is not a plain clamp to the inner area: (20, -9) comes back unchanged and not as
        // (5.34, -1.84). In the band each axis is pulled in by itself, so a side changes one
        // coordinate and a corner both.
        const engine::Vec2 got = rect.GetSnapPoint(c.point);
        EXPECT_NEAR(got.x, c.result.x, 1e-5f);
        EXPECT_NEAR(got.y, c.result.y, 1e-5f);
    }
}

}  // namespace
}  // namespace drag_test
