// Canvas groups: alpha multiplies down the tree; interactable and blocks-rays need every
// group above to agree; ignoreParentGroups cuts the chain.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/DrawList.h"
#include "engine/ui/UiDraw.h"

namespace {
using namespace ui_test;

// Each level of a three-deep tree carries one group, and the tests set fields on outer, middle and
// inner before asking what reaches the leaf. The answer is read three ways: the per-object query
// behind Leaf, the alpha of the quad that DrawnAlpha collects, and the node handed out by
// ForEachUiNode. No frame is stepped between a write and a query, so group state has to be worked
// out from the current fields each time.
class CanvasGroupTest : public UiTest {
  protected:
    // Canvas (group A) > Panel (group B) > Leaf (group C, image).
    void SetUp() override {
        UiTest::SetUp();
        engine::Canvas& canvas = MakeCanvas("Canvas");
        outer = &canvas.sceneObject().AddComponent<engine::CanvasGroup>();
        engine::SceneObject& panel =
            MakeElement("Panel", canvas.sceneObject(),
                        {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}});
        middle = &panel.AddComponent<engine::CanvasGroup>();
        image = &MakeImage("Leaf", panel, RectInit{});
        inner = &image->sceneObject().AddComponent<engine::CanvasGroup>();
    }
    engine::GroupState Leaf() const { return engine::CanvasGroup::Effective(image->sceneObject()); }
    // The leaf is the one image in the tree, so the last quad is its quad. An image faded out
    // entirely adds no quad, and the empty list then reads as alpha 0.
    float DrawnAlpha() const {
        engine::DrawList list;
        engine::AppendCanvases(list);
        return list.quads().empty() ? 0.0f : list.quads().back().color.a;
    }

    engine::CanvasGroup* outer = nullptr;
    engine::CanvasGroup* middle = nullptr;
    engine::CanvasGroup* inner = nullptr;
    engine::Image* image = nullptr;
};

TEST_F(CanvasGroupTest, AlphaMultipliesDownTheTreeIntoTheDrawnColour) {
    outer->alpha = 0.5f;
    middle->alpha = 0.5f;
    inner->alpha = 0.8f;
    image->color = {1, 1, 1, 0.5f};
    // 0.5 * 0.5 * 0.8 = 0.2 for the groups; the image's own alpha of 0.5 comes in only at drawing,
    // which gives 0.1.
    EXPECT_FLOAT_EQ(Leaf().alpha, 0.2f);
    EXPECT_FLOAT_EQ(DrawnAlpha(), 0.1f);
}

TEST_F(CanvasGroupTest, IgnoreParentGroupsCutsTheChain) {
    outer->alpha = 0.5f;
    outer->interactable = false;
    outer->blocksRaycasts = false;
    middle->alpha = 0.5f;
    // The cut lies above this group, not at it: its own 0.5 still multiplies with the inner 0.5 to
    // give 0.25, while the outer alpha and both false flags stop here.
    middle->ignoreParentGroups = true;
    inner->alpha = 0.5f;
    engine::GroupState s = Leaf();
    EXPECT_FLOAT_EQ(s.alpha, 0.25f);
    EXPECT_TRUE(s.interactable);
    EXPECT_TRUE(s.blocksRaycasts);
    EXPECT_FLOAT_EQ(DrawnAlpha(), 0.25f);
}

TEST_F(CanvasGroupTest, ADisabledGroupHasNoSay) {
    middle->alpha = 0;
    middle->interactable = false;
    middle->SetEnabled(false);
    EXPECT_FLOAT_EQ(Leaf().alpha, 1);
    EXPECT_TRUE(Leaf().interactable);
}

struct FlagCase {
    bool outer, middle, inner, expected;
};

class GroupFlags : public CanvasGroupTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(GroupFlags, InteractableAndBlocksOnlyWhenEveryGroupAboveIs) {
    const FlagCase& c = GetParam();
    outer->interactable = c.outer;
    middle->interactable = c.middle;
    inner->interactable = c.inner;
    EXPECT_EQ(Leaf().interactable, c.expected);
    EXPECT_TRUE(Leaf().blocksRaycasts);  // the other flag is independent

    // Interactable goes back to true everywhere, so the second half shows that blocksRaycasts
    // alone decides its result.
    outer->interactable = middle->interactable = inner->interactable = true;
    outer->blocksRaycasts = c.outer;
    middle->blocksRaycasts = c.middle;
    inner->blocksRaycasts = c.inner;
    EXPECT_EQ(Leaf().blocksRaycasts, c.expected);
    EXPECT_TRUE(Leaf().interactable);
    // The walk over the canvas (drawing, raycasts) agrees with the per-object query.
    bool walked = false;
    engine::ForEachUiNode(*outer->sceneObject().GetComponent<engine::Canvas>(),
                          [&](const engine::UiNode& node) {
                              if (node.object == &image->sceneObject())
                                  walked = node.group.blocksRaycasts;
                          });
    EXPECT_EQ(walked, c.expected);
}

// Each level is switched off alone once, so a walk that skips one level fails the row for it.
INSTANTIATE_TEST_SUITE_P(Cases, GroupFlags,
                         ::testing::Values(FlagCase{true, true, true, true},
                                           FlagCase{false, true, true, false},
                                           FlagCase{true, false, true, false},
                                           FlagCase{true, true, false, false},
                                           FlagCase{false, false, false, false}));

}  // namespace
