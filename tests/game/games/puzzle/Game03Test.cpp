// Game03: names, cells and loose pieces built from the template, the drop rules and the
// completion of the six-piece board.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../drag/DragTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"
#include "game/games/drag/DragStages.h"
#include "game/games/drag/SnapTargets.h"
#include "game/games/puzzle/Game03.h"

namespace drag_test {
namespace {

// Builds a puzzle scene in code, starts its controller and checks the board that results. Build
// wires the parents, spawn layouts, sprite atlas and piece template into a controller of the
// chosen kind, and GameStart then fills the cell and piece parents from them. Tests move pieces
// with Drop and advance time with Run or Step, so glides, sounds and flashes are seen after the
// frames they need. PieceOf and CellOf use numbers from 1 and read the parents' children, so they
// work only after GameStart has filled them.
const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Follows the layout shared by cells and pieces, a child called "fig" that carries the renderer.
// The result of Find is dereferenced unchecked, so the object passed in must have that child.
engine::SpriteRenderer* Fig(engine::SceneObject& o) {
    return o.Find("fig")->GetComponent<engine::SpriteRenderer>();
}

class Game03Test : public DragTest {
  protected:
    // The controller type is a template parameter because the stage belongs to the class, while
    // `stage` only shapes the sprite names. The two must agree, as in Game0305 with "0305", or the
    // names the controller asks for will not be in the atlas.
    template <class Controller>
    void Build(const std::string& stage) {
        engine::SceneObject& controllerObject = engine::SceneObject::Create("GameController");
        // The component is added to an inactive object and switched on as the last step of Build,
        // so activation finds its parents, atlas, template and effect already assigned.
        controllerObject.SetActive(false);
        game = &controllerObject.AddComponent<Controller>();
        targets = &engine::SceneObject::Create("Cells");
        // The parent is shifted on purpose: cell positions are compared as local coordinates and
        // drops use world coordinates, so mixing up the two shows as an error of 0.5 in y.
        targets->transform().SetPosition({0, -0.5f, 0});
        items = &engine::SceneObject::Create("Pieces");
        base = &engine::SceneObject::Create("Board");
        engine::SceneObject& springs = engine::SceneObject::Create("SpringPoints");
        // Two layouts of six points each. Within a layout x grows by 1.4 and y by 0.1 per point,
        // so point 3 of the first lies at (0.7, 5.3). The slope gives every point its own height
        // and still lets a test work back to the layout's base.
        for (float y : {5.0f, -6.0f}) {
            engine::SceneObject& layout = engine::SceneObject::Create("Layout", &springs);
            for (int i = 0; i < 6; ++i)
                engine::SceneObject::Create("Point", &layout)
                    .transform()
                    .SetPosition({-3.5f + 1.4f * static_cast<float>(i),
                                  y + 0.1f * static_cast<float>(i), 0});
            game->springPointsArray.emplace_back(&layout);
        }
        auto texture = engine::Texture::Solid(60, 40, 120, 200, 80);
        std::vector<engine::SpriteAtlas::Region> regions;
        // Cuts the 60 x 40 texture into 20-pixel tiles, three to a row. Piece 1 gets the tile at
        // (0, 20) and piece 4 the one at (0, 0). At 20 / 3.3 pixels per unit a tile is 3.3 units
        // wide, the same as the collider below and the spacing of the cells.
        for (int n = 1; n <= 6; ++n)
            regions.push_back({"fig" + stage + "_piece" + std::to_string(n),
                               {static_cast<float>((n - 1) % 3) * 20,
                                static_cast<float>(1 - (n - 1) / 3) * 20, 20, 20},
                               {0.5f, 0.5f},
                               20.0f / 3.3f});
        game->spriteAtlas = engine::SpriteAtlas::FromRects("test", texture, regions);
        // The template is built outside the scene, so it does not count among the scene's objects.
        // Its "fig" child has to be attached before the move further down, which leaves this
        // pointer empty.
        std::unique_ptr<engine::SceneObject> prefab = engine::SceneObject::CreateDetached("Piece");
        prefab->AddComponent<F::Draggable>();
        prefab->AddComponent<engine::BoxCollider2D>().size = {3.3f, 3.3f};
        prefab->AddComponent<F::Item03>();
        prefab->AddComponent<engine::SortingGroup>();
        engine::SceneObject::Create("fig", prefab.get()).AddComponent<engine::SpriteRenderer>();
        game->itemPrefab = std::shared_ptr<const engine::SceneObject>(std::move(prefab));
        game->spritesDefaultBlackAndWhiteMaterial = engine::Material::Greyscale;
        effect = &engine::SceneObject::Create("Effect").AddComponent<engine::ParticleEffect>();
        game->targetsT = targets;
        game->itemsT = items;
        game->baseGO = base;
        game->completeEffectPS = effect;
        controllerObject.SetActive(true);
    }
    // Turns a piece number from 1 to 6 into a child index. It relies on the pieces being created
    // in number order, which the first test confirms through their types; 0 would wrap round to a
    // huge index.
    F::Draggable& PieceOf(int n) {
        return *items->GetChild(static_cast<std::size_t>(n - 1))->GetComponent<F::Draggable>();
    }
    engine::Vec3 CellOf(int n) {
        return targets->GetChild(static_cast<std::size_t>(n - 1))->transform().position();
    }
    static int Order(const F::Draggable& d) {
        return d.sceneObject().GetComponent<engine::SortingGroup>()->sortingOrder;
    }
    // Calls the piece's handlers directly, without the input system. The position is set between
    // press and release because no drag events are sent that would move the piece.
    void Drop(F::Draggable& piece, engine::Vec3 at) {
        piece.OnPointerDown(At(at));
        piece.transform().SetPosition(at);
        piece.OnEndDrag(At(at));
    }

    F::Game03* game = nullptr;
    engine::SceneObject* targets = nullptr;
    engine::SceneObject* items = nullptr;
    engine::SceneObject* base = nullptr;
    engine::ParticleEffect* effect = nullptr;
};

TEST_F(Game03Test, StartBuildsSixCellsAndSixBlackAndWhitePiecesNamedAfterTheStage) {
    Build<F::Game0305>("0305");
    EXPECT_FALSE(base->activeSelf());
    game->GameStart();
    EXPECT_TRUE(base->activeSelf());
    ASSERT_EQ(targets->childCount(), 6u);
    ASSERT_EQ(items->childCount(), 6u);
    const std::vector<engine::Vec3> cells{{-3.3f, 1.65f, 0},  {0, 1.65f, 0},  {3.3f, 1.65f, 0},
                                          {-3.3f, -1.65f, 0}, {0, -1.65f, 0}, {3.3f, -1.65f, 0}};
    // Collects positions as pairs, so two pieces on the same point would collapse into one entry
    // and the size would fall below six.
    std::set<std::pair<float, float>> starts;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::string name = "fig0305_piece" + std::to_string(n);
        engine::SceneObject& cell = *targets->GetChild(static_cast<std::size_t>(n - 1));
        const engine::Vec3 local = cell.transform().localPosition();
        EXPECT_NEAR(local.x, cells[static_cast<std::size_t>(n - 1)].x, 1e-5f);
        EXPECT_NEAR(local.y, cells[static_cast<std::size_t>(n - 1)].y, 1e-5f);
        EXPECT_FALSE(cell.GetComponent<engine::BoxCollider2D>()->enabled());
        EXPECT_FALSE(cell.GetComponent<F::Draggable>()->canDrag);
        EXPECT_EQ(cell.GetComponent<F::Draggable>()->type, name);
        EXPECT_EQ(cell.GetComponent<F::ShapeSnapTarget>()->type, name);
        // Snap targets must be listed in cell order and be the cells' own components, not copies.
        EXPECT_EQ(game->snapTargets()[static_cast<std::size_t>(n - 1)].get(),
                  cell.GetComponent<F::ShapeSnapTarget>());
        ASSERT_NE(Fig(cell)->sprite, nullptr);
        EXPECT_EQ(Fig(cell)->sprite->name, name);
        EXPECT_EQ(Fig(cell)->sortingOrder, 3);
        EXPECT_EQ(Fig(cell)->color, (engine::Color{1, 1, 1, 0.5f}));
        EXPECT_EQ(Fig(cell)->material, engine::Material::Default);

        engine::SceneObject& piece = *items->GetChild(static_cast<std::size_t>(n - 1));
        EXPECT_TRUE(piece.GetComponent<engine::BoxCollider2D>()->enabled());
        EXPECT_TRUE(piece.GetComponent<F::Draggable>()->canDrag);
        EXPECT_EQ(piece.GetComponent<F::Draggable>()->type, name);
        EXPECT_EQ(piece.GetComponent<F::ShapeSnapTarget>(), nullptr);
        EXPECT_EQ(Fig(piece)->sprite->name, name);
        EXPECT_EQ(Fig(piece)->sortingOrder, 4);
        EXPECT_EQ(Fig(piece)->color, kGrey);
        EXPECT_EQ(Fig(piece)->material, engine::Material::Greyscale);
        starts.insert({piece.transform().localPosition().x, piece.transform().localPosition().y});
    }
    // All six points of one layout.
    std::set<float> ys;
    // Takes the slope out of each height to recover the base of its layout. For (0.7, 5.3) the
    // slope part is 0.1 * 4.2 / 1.4 = 0.3, which leaves 5. Rounding to a tenth hides float noise,
    // so a single value in the set means a single layout.
    for (const auto& [x, y] : starts)
        ys.insert(std::round((y - 0.1f * (x + 3.5f) / 1.4f) * 10) / 10);
    EXPECT_EQ(starts.size(), 6u);
    EXPECT_EQ(ys.size(), 1u);
}

TEST_F(Game03Test, ABareKindNamesItsPiecesWithAnEmptyStage) {
    Build<F::Game03>("");
    game->GameStart();
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(game->PieceName(n), "fig_piece" + std::to_string(n));
        EXPECT_EQ(PieceOf(n).type, "fig_piece" + std::to_string(n));
    }
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"bgm:neutral"});
}

TEST_F(Game03Test, WithoutItsPieceParentTheBoardMakesNoPiecesAnywhere) {
    Build<F::Game0304>("0304");
    game->itemsT = nullptr;
    // Counted after Build and before GameStart, so the fixture's own objects are in the figure and
    // a difference can only come from the start itself.
    const std::size_t roots = main->GetRootObjects().size();
    game->GameStart();
    EXPECT_EQ(targets->childCount(), 6u);
    EXPECT_EQ(main->GetRootObjects().size(), roots)
        << "no piece lands at the root of the active scene";
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no parent"));
}

TEST_F(Game03Test, APieceGlidesOnlyOntoItsOwnCell) {
    Build<F::Game0304>("0304");
    game->GameStart();
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"bgm:west"});
    F::Draggable& two = PieceOf(2);
    // About 0.14 from the centre of cell 3, far closer than the drop accepted below, so it is the
    // type and not the distance that keeps piece 2 from gliding.
    const engine::Vec3 onThree = CellOf(3) + engine::Vec3{0.1f, 0.1f, 0};
    Drop(two, onThree);
    Run(0.3);
    EXPECT_EQ(two.transform().position(), onThree);
    EXPECT_FALSE(two.isCorrect);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"se:chip_grab"});
    // The order of 2 given on pick-up stays after a failed drop; a piece that has arrived goes
    // down to 1, beneath the loose ones.
    EXPECT_EQ(Order(two), 2);

    // The diagonal offset is 0.42 * sqrt(2), about 0.594 from the centre, and must still be
    // accepted.
    Drop(two, CellOf(2) + engine::Vec3{-0.42f, 0.42f, 0});
    Run(0.1);
    Step();
    EXPECT_NEAR(two.transform().position().x, CellOf(2).x, 1e-5f);
    EXPECT_NEAR(two.transform().position().y, CellOf(2).y, 1e-5f);
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"se:chip_grab", "se:game03_correct"}));
    EXPECT_TRUE(two.isCorrect);
    EXPECT_EQ(Order(two), 1);
    // The flash shows one frame after the arrival, so this extra step is needed before white can
    // be seen.
    Step();
    EXPECT_EQ(Fig(two.sceneObject())->color, engine::Color::White());
    Run(0.6);
    EXPECT_EQ(Fig(two.sceneObject())->color, kGrey);
    EXPECT_EQ(Fig(two.sceneObject())->material, engine::Material::Greyscale);
}

TEST_F(Game03Test, TheSixthPieceCompletesTheBoard) {
    Build<F::Game0305>("0305");
    game->GameStart();
    for (int n = 1; n <= 6; ++n) {
        Drop(PieceOf(n), CellOf(n) + engine::Vec3{0.2f, -0.2f, 0});
        Run(0.2);
    }
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(PieceOf(n).isCorrect) << n;
    // The loop overwrites the time at each match and so ends with the sixth arrival, from which
    // the fanfare's delay is measured.
    double lastCorrect = -1;
    for (const Heard& h : heard)
        if (h.what == "se:game03_correct") lastCorrect = h.at;
    std::vector<int> whiteFrame(6, -1);
    int fanfareFrame = -1;
    // 120 frames are two seconds at 60 per second, enough for the 1.2 s delay and the flash wave
    // after it.
    for (int frame = 0; frame < 120; ++frame) {
        Step();
        for (const Heard& h : heard)
            if (h.what == "se:game01_complete" && fanfareFrame < 0) {
                fanfareFrame = frame;
                EXPECT_NEAR(h.at - lastCorrect, 1.2, 1.0 / 60 + 1e-6);
                EXPECT_TRUE(effect->isPlaying());
            }
        // Records the first white frame of each piece, and only from the fanfare on; otherwise a
        // flash from the piece's own arrival could be taken for the wave.
        for (int n = 1; n <= 6; ++n)
            if (whiteFrame[static_cast<std::size_t>(n - 1)] < 0 && fanfareFrame >= 0 &&
                Fig(PieceOf(n).sceneObject())->color == engine::Color::White())
                whiteFrame[static_cast<std::size_t>(n - 1)] = frame;
    }
    // Needed before the next check: with no fanfare both values would still be -1 and would
    // compare equal.
    ASSERT_GE(fanfareFrame, 0);
    EXPECT_EQ(whiteFrame[0], fanfareFrame);
    // The wave moves on by 4 frames per piece, so piece 6 turns white about 20 frames after piece
    // 1, give or take one frame of rounding.
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_NEAR(whiteFrame[i] - whiteFrame[0], 4.0 * static_cast<double>(i), 1.0) << i;
}

}  // namespace
}  // namespace drag_test
