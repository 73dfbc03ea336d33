// Shapes of colliders: the exact overlap and containment tests, and how a collider's shape
// follows its transform.
#include <gtest/gtest.h>

#include <numbers>

#include "EngineFixture.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Shape2D.h"

namespace {
using engine::Shape2D;
using engine::Vec2;

// 45 degrees in radians. A box with half extents 1 turned by this reaches sqrt(2), about 1.414,
// along each axis, while its sides stay 1 from the centre.
constexpr float kQuarter = std::numbers::pi_v<float> / 4;

// One pair of shapes and the expected answer. The name becomes the suffix of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct OverlapCase {
    const char* name;
    Shape2D a, b;
    bool overlaps;
};

class ShapeOverlap : public ::testing::TestWithParam<OverlapCase> {};

// Asks in both argument orders, so an answer that depends on which shape comes first fails, also
// for a box against a circle.
TEST_P(ShapeOverlap, IsSymmetricAndExact) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(engine::Overlaps(c.a, c.b), c.overlaps);
    EXPECT_EQ(engine::Overlaps(c.b, c.a), c.overlaps);
}

// Boxes take a centre and half extents, so two unit boxes 2 apart just touch, and touching counts.
// The turned box at (2.3, 2.3) has its near side 3.25 - 1 = 2.25 along the diagonal, beyond the
// other's corner at 1.414; at (2.3, 0) its corner reaches 2.3 - 1.414 = 0.886, inside the edge at
// 1. The circle at (1.8, 1.8) is 1.13 from the corner, more than its radius.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeOverlap,
    ::testing::Values(OverlapCase{"BoxesApart", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Box({2.5f, 0}, {1, 1}), false},
                      OverlapCase{"BoxesOverlap", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Box({1.5f, 0.5f}, {1, 1}), true},
                      OverlapCase{"BoxesTouchingEdges", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Box({2, 0}, {1, 1}), true},
                      // Axis-aligned bounds would overlap; the turned box's corner points away.
                      OverlapCase{"TurnedBoxMissesTheCornerGap", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Box({2.3f, 2.3f}, {1, 1}, kQuarter), false},
                      OverlapCase{"TurnedBoxReaches", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Box({2.3f, 0}, {1, 1}, kQuarter), true},
                      OverlapCase{"CirclesApart", Shape2D::Circle({0, 0}, 1),
                                  Shape2D::Circle({2.01f, 0}, 1), false},
                      OverlapCase{"CirclesTouching", Shape2D::Circle({0, 0}, 1),
                                  Shape2D::Circle({2, 0}, 1), true},
                      OverlapCase{"CircleNearBoxCornerMisses", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Circle({1.8f, 1.8f}, 1), false},
                      OverlapCase{"CircleOnBoxEdge", Shape2D::Box({0, 0}, {1, 1}),
                                  Shape2D::Circle({1.9f, 0}, 1), true},
                      OverlapCase{"CircleInsideBox", Shape2D::Box({0, 0}, {3, 3}),
                                  Shape2D::Circle({0.5f, 0}, 0.5f), true},
                      OverlapCase{"CircleAndTurnedBox", Shape2D::Box({0, 0}, {1, 1}, kQuarter),
                                  Shape2D::Circle({1.9f, 0}, 0.5f), true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ShapeContains, EdgesCountAsInside) {
    // Spans x 0 to 2 and y 0.5 to 1.5, so the first point is exactly the top right corner.
    Shape2D box = Shape2D::Box({1, 1}, {1, 0.5f});
    EXPECT_TRUE(box.Contains({2, 1.5f}));
    EXPECT_FALSE(box.Contains({2.01f, 1}));
    // Inside means |x| + |y| up to 1.414: 1.4 fits, while 0.9 + 0.9 = 1.8 does not, though the
    // unturned box would hold that point.
    Shape2D turned = Shape2D::Box({0, 0}, {1, 1}, kQuarter);
    EXPECT_TRUE(turned.Contains({1.4f, 0}));
    EXPECT_FALSE(turned.Contains({0.9f, 0.9f}));
    Shape2D circle = Shape2D::Circle({0, 0}, 1);
    EXPECT_TRUE(circle.Contains({0, 1}));
    // The point lies in the circle's bounding square, but 0.5625 + 0.5625 = 1.125 exceeds the
    // squared radius 1.
    EXPECT_FALSE(circle.Contains({0.75f, 0.75f}));
}

class ColliderShapeTest : public testing_support::EngineTest {};

// The piece's world scale is (2 * 1, 2 * 0.5) = (2, 1) and its world x is 10 + 2 * 1 = 12. The
// size (2, 4) is a full size, so the half extents are 2 * 2 / 2 = 2 and 4 * 1 / 2 = 2.
TEST_F(ColliderShapeTest, TheShapeFollowsPositionScaleRotationAndOffset) {
    engine::SceneObject& parent = engine::SceneObject::Create("Parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 1});
    engine::SceneObject& o = engine::SceneObject::Create("Piece", &parent);
    o.transform().SetLocalPosition({1, 0, 0});
    o.transform().SetLocalScale({1, 0.5f, 1});
    auto& box = o.AddComponent<engine::BoxCollider2D>();
    box.size = {2, 4};
    box.offset = {0, 1};
    Shape2D s = box.worldShape();
    EXPECT_FLOAT_EQ(s.center.x, 12);
    EXPECT_FLOAT_EQ(s.center.y, 1);  // offset 1 times the world y scale 1
    EXPECT_FLOAT_EQ(s.halfExtents.x, 2);
    EXPECT_FLOAT_EQ(s.halfExtents.y, 2);

    // Angles are set in degrees and come back in radians. The offset (0, 1) turns to (-1, 0),
    // which moves the centre from (12, 1) to (11, 0).
    o.transform().SetLocalEulerAngles({0, 0, 90});
    s = box.worldShape();
    EXPECT_NEAR(s.angle, std::numbers::pi_v<float> / 2, 1e-5);
    EXPECT_NEAR(s.center.x, 11, 1e-5);  // the offset turns with the object
    EXPECT_NEAR(s.center.y, 0, 1e-5);

    auto& circle = o.AddComponent<engine::CircleCollider2D>();
    circle.radius = 0.5f;
    EXPECT_FLOAT_EQ(circle.worldShape().radius, 1);  // the larger scale, 2
}

TEST_F(ColliderShapeTest, OverlapPointFindsActiveEnabledCollidersOnly) {
    // The box keeps its default size, which has to let the boxes at 0 and 0.5 both cover x 0.25.
    auto makeAt = [](const char* name, float x) -> engine::BoxCollider2D& {
        engine::SceneObject& o = engine::SceneObject::Create(name);
        o.transform().SetPosition({x, 0, 0});
        return o.AddComponent<engine::BoxCollider2D>();
    };
    auto& a = makeAt("a", 0);
    auto& b = makeAt("b", 0.5f);
    makeAt("far", 5);
    // Comparing vectors pins the order of the hits as well: a was created before b.
    EXPECT_EQ(engine::Physics2D::OverlapPoint({0.25f, 0}),
              (std::vector<engine::Collider2D*>{&a, &b}));
    // Each collider is taken out by a different switch: a by its component, b by its whole object.
    a.SetEnabled(false);
    EXPECT_EQ(engine::Physics2D::OverlapPoint({0.25f, 0}), (std::vector<engine::Collider2D*>{&b}));
    b.sceneObject().SetActive(false);
    EXPECT_TRUE(engine::Physics2D::OverlapPoint({0.25f, 0}).empty());
    // A collider outside every loaded scene is not part of the world.
    auto detached = engine::SceneObject::CreateDetached("template");
    detached->AddComponent<engine::BoxCollider2D>();
    EXPECT_TRUE(engine::Physics2D::OverlapPoint({0, 0}).empty());
}

}  // namespace
