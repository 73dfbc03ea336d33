// Drawing order of world renderers: sorting order, sorting groups as units, z last, and the
// registry that decides what is drawn at all.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingGroup.h"

namespace {
using namespace render_test;
using engine::DrawKey;

class DrawOrderTest : public RenderTest {};

struct OrderCase {
    const char* name;
    int firstOrder;   // red, created first
    int secondOrder;  // green, created second
    engine::Rgba8 expected;
};

class SortingOrderTest : public RenderTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SortingOrderTest, HigherSortingOrderDrawsOnTop) {
    const OrderCase& c = GetParam();
    AddSprite("red", SolidSprite(255, 0, 0), {0, 0, 0}, c.firstOrder);
    AddSprite("green", SolidSprite(0, 255, 0), {0.5f, 0, 0}, c.secondOrder);
    Draw();
    // Overlap is x 32..37; red alone at x 28, green alone at x 40.
    EXPECT_TRUE(Near(Pixel(34, 32), c.expected));
    EXPECT_TRUE(Near(Pixel(28, 32), kRed));
    EXPECT_TRUE(Near(Pixel(40, 32), kGreen));
}

INSTANTIATE_TEST_SUITE_P(Orders, SortingOrderTest,
                         ::testing::Values(OrderCase{"FirstHigher", 2, 1, kRed},
                                           OrderCase{"SecondHigher", 1, 2, kGreen},
                                           OrderCase{"Negative", -1, -5, kRed},
                                           // Equal keys: the one enabled later lies on top.
                                           OrderCase{"EqualKeepsEnableOrder", 3, 3, kGreen}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DrawOrderTest, SortingGroupOrderOverridesChildrensOrders) {
    engine::SceneObject& group = engine::SceneObject::Create("group");
    group.AddComponent<engine::SortingGroup>().sortingOrder = 2;
    AddSprite("red in group", SolidSprite(255, 0, 0), {0, 0, 0}, -100, &group);
    AddSprite("blue alone", SolidSprite(0, 0, 255), {0, 0, 0}, 1);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kRed));

    group.GetComponent<engine::SortingGroup>()->sortingOrder = 0;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlue));

    // Without its group the child's own order counts again.
    group.GetComponent<engine::SortingGroup>()->SetEnabled(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlue));
}

TEST_F(DrawOrderTest, AGroupDrawsAsOneUnit) {
    // Group A: red (order 0) under yellow (order 10). Group B, same group order but nearer,
    // holds green (order 5). Ordered renderer by renderer, green would fall between red and
    // yellow; as units, all of B lies over all of A.
    engine::SceneObject& a = engine::SceneObject::Create("A");
    a.AddComponent<engine::SortingGroup>();
    engine::SceneObject& b = engine::SceneObject::Create("B");
    b.transform().SetPosition({0, 0, -1});
    b.AddComponent<engine::SortingGroup>();
    AddSprite("red", SolidSprite(255, 0, 0), {0, 0, 0}, 0, &a);
    AddSprite("yellow", SolidSprite(255, 255, 0), {0, 0, 0}, 10, &a);
    AddSprite("green", SolidSprite(0, 255, 0), {0, 0, 0}, 5, &b);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kGreen));

    // Inside a unit the renderers' own orders still count.
    b.SetActive(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kYellow));
}

TEST_F(DrawOrderTest, ZDecidesLastFartherFirst) {
    // Created near-first so that insertion order alone would put the far one on top.
    AddSprite("near red", SolidSprite(255, 0, 0), {0, 0, -1}, 4);
    AddSprite("far green", SolidSprite(0, 255, 0), {0, 0, 2}, 4);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kRed));

    // The sorting order still comes before z.
    engine::SceneObject::FindActive("far green")
        ->GetComponent<engine::SpriteRenderer>()
        ->sortingOrder = 5;
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kGreen));
}

TEST_F(DrawOrderTest, OnlyEnabledRenderersOnActiveObjectsDraw) {
    engine::SpriteRenderer& red = AddSprite("red", SolidSprite(255, 0, 0), {0, 0, 0});
    const std::size_t base = engine::RenderSystem::registeredCount();
    red.SetEnabled(false);
    EXPECT_EQ(engine::RenderSystem::registeredCount(), base - 1);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlack));

    red.SetEnabled(true);
    red.sceneObject().SetActive(false);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlack));

    red.sceneObject().SetActive(true);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kRed));

    engine::Destroy(red.sceneObject());
    Step();
    EXPECT_EQ(engine::RenderSystem::registeredCount(), base - 1);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlack));
}

TEST_F(DrawOrderTest, ObjectsOutsideEveryLoadedSceneNeverDraw) {
    auto detached = engine::SceneObject::CreateDetached("template");
    detached->AddComponent<engine::SpriteRenderer>(SolidSprite(255, 0, 0));
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 32), kBlack));
}

TEST(DrawKeyTest, ComparesFieldsInOrder) {
    struct Case {
        DrawKey before, after;
    };
    const Case cases[] = {
        {{.layer = 0, .group = 99}, {.layer = 1, .group = -99}},  // layer first
        {{.group = 9, .pass = 0}, {.group = -9, .pass = 1}},      // then the camera
        {{.group = 1, .order = 9}, {.group = 2, .order = -9}},    // then the group
        {{.order = 9, .unitDepth = 5},
         {.order = -9, .unitDepth = 1}},                        // then the unit's z, far first
        {{.order = 9, .unit = 1}, {.order = -9, .unit = 2}},    // then the unit
        {{.order = 1, .depth = -5}, {.order = 2, .depth = 5}},  // then the order
        {{.depth = 3}, {.depth = 2}},                           // then z, far first
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(engine::DrawnBefore(c.before, c.after));
        EXPECT_FALSE(engine::DrawnBefore(c.after, c.before));
    }
    EXPECT_FALSE(engine::DrawnBefore(DrawKey{}, DrawKey{}));
}

TEST(DrawListTest, SortKeepsInsertionOrderForEqualKeys) {
    engine::DrawList list;
    for (int i = 0; i < 5; ++i) {
        engine::DrawQuad q;
        q.key.order = i % 2;  // 0 1 0 1 0
        list.Add(q);
    }
    list.Sort();
    std::vector<uint32_t> sequence;
    for (const auto& q : list.quads()) sequence.push_back(q.sequence);
    EXPECT_EQ(sequence, (std::vector<uint32_t>{0, 2, 4, 1, 3}));
}

}  // namespace
