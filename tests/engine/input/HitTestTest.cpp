// Which object a press reaches: UI before the world, canvas groups and raycasters deciding
// what the UI takes, and the world's colliders ordered as they are drawn.
#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

namespace {
using namespace input_test;

// A UI button over a world collider, both under the screen centre.
struct UiOverWorldCase {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    bool groupInteractable;
    bool groupBlocksRaycasts;
    bool raycasterEnabled;
    bool raycastTarget;
    // Not simply the opposite of expectWorld: a button in a non-interactable group stops the tap
    // without clicking.
    bool expectButtonClick;
    bool expectWorld;  // the world object got the press and the click
};

// The parameter comes in through WithParamInterface because InputTest already supplies the gtest
// fixture base.
class UiOverWorld : public InputTest, public ::testing::WithParamInterface<UiOverWorldCase> {};

TEST_P(UiOverWorld, DecidesWhoTakesTheTap) {
    const UiOverWorldCase& c = GetParam();
    // The default box of 2x2 units covers 200x200 pixels around the centre, the same area as the
    // image above it. What takes the tap therefore depends on the flags and not on the point.
    WorldBox("Piece", {0, 0, 0}).AddComponent<ClickRecorder>(&calls, "world");
    engine::Canvas& canvas = MakeCanvas("Canvas");
    auto& group = canvas.sceneObject().AddComponent<engine::CanvasGroup>();
    group.interactable = c.groupInteractable;
    group.blocksRaycasts = c.groupBlocksRaycasts;
    canvas.sceneObject().GetComponent<engine::PointerRaycaster>()->SetEnabled(c.raycasterEnabled);
    engine::Image& image = CentreImage("Button", canvas.sceneObject());
    image.raycastTarget = c.raycastTarget;
    int clicks = 0;
    image.sceneObject().AddComponent<engine::Button>().onClick.AddListener([&] { ++clicks; });

    Tap(kCentre);
    EXPECT_EQ(clicks, c.expectButtonClick ? 1 : 0);
    // The world object gets the whole tap or none of it. Tap has already stepped a frame, so the
    // calls are complete here.
    EXPECT_EQ(calls, c.expectWorld ? (Calls{"world.Down", "world.Up", "world.Click"}) : Calls{});
    // The query has to agree with the delivery: whenever the world got nothing, the hit was a UI
    // element, even one that does not react.
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).isUi(), !c.expectWorld);
}

// The first case has every flag on. Each of the others turns off a single flag, so a failing case
// points at the rule that broke. With blocksRaycasts off, for example, the image is passed over,
// the ray goes on to the box, and the world records Down, Up and Click while the button counts 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiOverWorld,
    ::testing::Values(UiOverWorldCase{"UiBlocksTheWorld", true, true, true, true, true, false},
                      // The button stays the target: it blocks the world but does not react.
                      UiOverWorldCase{"GroupNotInteractable", false, true, true, true, false,
                                      false},
                      UiOverWorldCase{"GroupLetsRaysThrough", true, false, true, true, false, true},
                      UiOverWorldCase{"RaycasterOff", true, true, false, true, false, true},
                      UiOverWorldCase{"NotARaycastTarget", true, true, true, false, false, true}),
    [](const auto& param) { return std::string(param.param.name); });

class HitTestTest : public InputTest {};

TEST_F(HitTestTest, TheFrontCanvasAndTheLastDrawnElementWin) {
    engine::Canvas& back = MakeCanvas("Back", 0);
    engine::Canvas& front = MakeCanvas("Front", 3);
    engine::Image& underneath = CentreImage("Underneath", front.sceneObject());
    engine::Image& onTop = CentreImage("OnTop", front.sceneObject());
    // Created last, yet it must lose: the canvas order, 3 against 0, outranks creation order.
    CentreImage("BackImage", back.sceneObject());
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get(), &onTop.sceneObject());
    // A disabled image drops out of the hit test at once, with no frame in between, and the
    // sibling drawn before it is next in line.
    onTop.SetEnabled(false);
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get(), &underneath.sceneObject());
    // At -1 the front canvas falls behind the back one at 0, so BackImage wins although Underneath
    // is still enabled.
    front.sortOrder = -1;
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get()->name(), "BackImage");
    // Outside every element: nothing (no camera hit either, no colliders).
    EXPECT_FALSE(engine::EventSystem::Raycast({10, 10}));
}

TEST_F(HitTestTest, ATurnedElementIsHitInsideItsTurnedRectangle) {
    engine::Canvas& canvas = MakeCanvas("Canvas");
    engine::Image& image = CentreImage("Bar", canvas.sceneObject());
    // The bar spans x 340 to 740 and y 950 to 970. The point (700, 960) is inside it, and (540,
    // 1100) is 130 pixels above its edge.
    image.sceneObject().GetComponent<engine::UiRect>()->sizeDelta = {400, 20};
    EXPECT_TRUE(engine::EventSystem::Raycast({700, 960}));
    EXPECT_FALSE(engine::EventSystem::Raycast({540, 1100}));
    // After a quarter turn the bar spans x 530 to 550 and y 760 to 1160, so the two answers swap.
    // A test against the unturned rectangle would keep the old ones.
    image.sceneObject().transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_FALSE(engine::EventSystem::Raycast({700, 960}));
    EXPECT_TRUE(engine::EventSystem::Raycast({540, 1100}));
}

engine::SpritePtr Square() {
    // Made on the first call and shared afterwards, so the pieces differ in their sorting keys and
    // not in their pictures.
    static engine::SpritePtr sprite =
        engine::Sprite::FromTexture(engine::Texture::Solid(100, 100, 255, 255, 255));
    return sprite;
}

struct WorldOrderCase {
    const char* name;
    int firstOrder, secondOrder;  // sorting orders of the two pieces' renderers
    float firstZ, secondZ;
    // Name of the object the ray should report, "first" or "second".
    const char* expected;
};

class WorldOrder : public InputTest, public ::testing::WithParamInterface<WorldOrderCase> {};

TEST_P(WorldOrder, TheFrontMostColliderAsDrawn) {
    const WorldOrderCase& c = GetParam();
    engine::SceneObject& first = WorldBox("first", {0, 0, c.firstZ});
    first.AddComponent<engine::SpriteRenderer>(Square()).sortingOrder = c.firstOrder;
    // Shifted by half a unit, so it spans x -0.5 to 1.5 while the first spans -1 to 1. Both cover
    // the screen centre, which leaves the choice to the sorting keys.
    engine::SceneObject& second = WorldBox("second", {0.5f, 0, c.secondZ});
    second.AddComponent<engine::SpriteRenderer>(Square()).sortingOrder = c.secondOrder;
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get()->name(), c.expected);
    EXPECT_FALSE(engine::EventSystem::Raycast(kCentre).isUi());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldOrder,
    ::testing::Values(WorldOrderCase{"HigherOrderFirst", 2, 1, 0, 0, "first"},
                      WorldOrderCase{"HigherOrderSecond", 1, 2, 0, 0, "second"},
                      // Order beats z.
                      WorldOrderCase{"OrderBeatsZ", 2, 1, 0, -5, "first"},
                      // Same order: nearer the camera (smaller z) is in front.
                      WorldOrderCase{"NearerZ", 0, 0, -1, 0, "first"},
                      WorldOrderCase{"NearerZSecond", 0, 0, 0, -1, "second"},
                      // Equal in everything: the one enabled last lies on top.
                      WorldOrderCase{"EqualKeysLastEnabled", 0, 0, 0, 0, "second"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HitTestTest, PiecesWhosePicturesAreChildrenSortByThemAndTheirGroup) {
    // Two pieces as the games build them: a collider and a sorting group on the piece, the
    // pictures on children.
    auto makePiece = [&](const std::string& name, float x, int groupOrder) -> engine::SceneObject& {
        engine::SceneObject& piece = WorldBox(name, {x, 0, 0});
        // Both figures use order 4 inside their group, so the group's order decides between
        // pieces: 2 beats 0.
        piece.AddComponent<engine::SortingGroup>().sortingOrder = groupOrder;
        engine::SceneObject& fig = engine::SceneObject::Create("fig", &piece);
        fig.AddComponent<engine::SpriteRenderer>(Square()).sortingOrder = 4;
        return piece;
    };
    engine::SceneObject& held = makePiece("held", 0, 2);
    makePiece("resting", 0.5f, 0);
    // The hit names the piece that carries the collider, not the child that carries the picture.
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get(), &held);
    // Changed between two queries without a frame step; the next ray must already see -1 below 0.
    held.GetComponent<engine::SortingGroup>()->sortingOrder = -1;
    EXPECT_EQ(engine::EventSystem::Raycast(kCentre).object.get()->name(), "resting");
}

TEST_F(HitTestTest, TheWorldIsSeenOnlyThroughTheMainCameraViewport) {
    WorldBox("Piece", {0, 0, 0});
    EXPECT_TRUE(engine::EventSystem::Raycast(kCentre));
    // The point (0, 0) now lies at the centre of the upper half of the screen.
    camera->viewport = {0, 0.5f, 1, 0.5f};
    // Half the view height in units: 9.6 units over the 960 pixels of the half screen keeps 100
    // pixels per unit. The box then covers y 1340 to 1540 around (540, 1440), and the old centre
    // at y 960 lies on the viewport's lower edge, 4.8 units below the origin.
    camera->orthographicSize = 4.8f;
    EXPECT_FALSE(engine::EventSystem::Raycast(kCentre));
    EXPECT_TRUE(engine::EventSystem::Raycast({540, 1440}));
    EXPECT_FALSE(engine::EventSystem::Raycast({540, 400}));
    // Without a main camera there is no ray into the world, so a point that just hit now misses.
    camera->isMain = false;
    EXPECT_FALSE(engine::EventSystem::Raycast({540, 1440}));
}

TEST_F(HitTestTest, DisabledCollidersAndInactiveObjectsAreNotHit) {
    engine::SceneObject& piece = WorldBox("Piece", {0, 0, 0});
    // The collider and the object are switched separately; either one being off hides the piece.
    // No step is needed for the change to count.
    piece.GetComponent<engine::BoxCollider2D>()->SetEnabled(false);
    EXPECT_FALSE(engine::EventSystem::Raycast(kCentre));
    piece.GetComponent<engine::BoxCollider2D>()->SetEnabled(true);
    piece.SetActive(false);
    EXPECT_FALSE(engine::EventSystem::Raycast(kCentre));
    piece.SetActive(true);
    EXPECT_TRUE(engine::EventSystem::Raycast(kCentre));
}

}  // namespace
