/*
 * Checks how local position, rotation and scale turn into world values and back: composition
 * through a parent, angle wrapping, reparenting with either placement kept, and sibling order with
 * path lookup. Each test builds a small hierarchy with SceneObject::Create, changes one object and
 * reads the effect on it or its relatives. Values that pass through a parent are compared with a
 * tolerance, angles read straight back are compared exactly.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"

using namespace engine;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public testing_support::EngineTest {};

TEST_F(TransformTest, WorldPlacementComposesThroughParents) {
    SceneObject& parent = SceneObject::Create("P");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 0, 90});
    parent.transform().SetLocalScale({2, 2, 2});
    SceneObject& child = SceneObject::Create("C", &parent);
    child.transform().SetLocalPosition({1, 0, 0});
    // The parent's scale applies first, then its rotation, then its position: (1,0,0) becomes
    // (2,0,0), then (0,2,0), then (10,2,0).
    ExpectNear(child.transform().position(), {10, 2, 0});
    ExpectNear(child.transform().eulerAngles(), {0, 0, 90});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});

    child.transform().SetPosition({10, 4, 0});
    // The inverse path: (10,4,0) less the parent's position is (0,4,0), turned back 90 degrees it
    // is (4,0,0), halved it is (2,0,0).
    ExpectNear(child.transform().localPosition(), {2, 0, 0});
    ExpectNear(child.transform().InverseTransformPoint({10, 4, 0}), {0, 0, 0});
}

TEST_F(TransformTest, EulerAnglesReadBackNormalisedAndExact) {
    SceneObject& o = SceneObject::Create("O");
    o.transform().SetLocalEulerAngles({0, 0, -10});
    EXPECT_EQ(o.transform().localEulerAngles(), (Vec3{0, 0, 350}));
    o.transform().SetLocalEulerAngles({0, 0, 1080});
    EXPECT_EQ(o.transform().localEulerAngles(), (Vec3{0, 0, 0}));
    o.transform().SetLocalEulerAngles({0, 0, 10});
    EXPECT_EQ(o.transform().localEulerAngles().z, 10.0f);
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPlacement) {
    SceneObject& a = SceneObject::Create("A");
    a.transform().SetLocalPosition({5, 5, 0});
    a.transform().SetLocalScale({2, 2, 1});
    SceneObject& b = SceneObject::Create("B");
    b.transform().SetLocalPosition({1, 1, 0});

    b.SetParent(&a, true);
    ExpectNear(b.transform().position(), {1, 1, 0});
    // World (1,1) less A's (5,5) is (-4,-4), divided by A's scale 2 gives (-2,-2).
    ExpectNear(b.transform().localPosition(), {-2, -2, 0});
    ExpectNear(b.transform().localScale(), {0.5f, 0.5f, 1});

    // With false the local values stay, so local (-2,-2,0) becomes the world position.
    b.SetParent(nullptr, false);
    ExpectNear(b.transform().position(), {-2, -2, 0});
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(main->rootCount(), 2u);
}

TEST_F(TransformTest, ChildrenKeepSiblingOrderAndPathsFindInactive) {
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& a = SceneObject::Create("A", &root);
    SceneObject::Create("B", &root);
    SceneObject& c = SceneObject::Create("C", &a);
    // Switched off before the lookups, so Find has to walk through an inactive object.
    a.SetActive(false);
    EXPECT_EQ(root.Find("A/C"), &c);
    EXPECT_EQ(root.Find("A/Missing"), nullptr);
    EXPECT_EQ(root.Find(""), nullptr);
    EXPECT_EQ(root.GetChild(1)->name(), "B");
    a.SetSiblingIndex(1);
    EXPECT_EQ(root.GetChild(0)->name(), "B");
    EXPECT_EQ(a.siblingIndex(), 1u);
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(c.activeSelf());
}

}  // namespace
