// The ten real stage scenes of the drag games, built by their registered builders from the
// rendered assets: wiring, layout on the world the camera shows, and a full play of each
// stage by dragging every piece onto its target through the input system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../games/drag/DragTestSupport.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Texture.h"
#include "game/games/drag/DragStages.h"
#include "game/games/drag/SnapTargets.h"
#include "game/scenes/DragScenes.h"
#include "game/scenes/GameArt.h"

namespace drag_test {
namespace {

namespace S = Tavrek::Fyndle17::Scenes;

struct Stage {
    std::string id;
    const char* music;
    bool puzzle;
    std::size_t pieces;
};

const std::vector<Stage> kStages{{"0204", "neutral", false, 5}, {"0206", "east", false, 5},
                                 {"0207", "neutral", false, 6}, {"0208", "west", false, 4},
                                 {"0209", "west", false, 5},    {"0304", "west", true, 6},
                                 {"0305", "east", true, 6},     {"0306", "neutral", true, 6},
                                 {"0307", "west", true, 6},     {"0309", "neutral", true, 6}};

// The world every screen shows at least, and the part the stages may use.
constexpr float kHalfWidth = 5.3f, kBottom = -9.0f, kTop = 7.0f;

class StageScenesTest : public DragTest {
  protected:
    // Where a piece's collider reaches.
    static void ExpectInside(const engine::SceneObject& o, const std::string& what) {
        const auto* box = o.GetComponent<engine::BoxCollider2D>();
        ASSERT_NE(box, nullptr) << what;
        const engine::Vec3 p = o.transform().position();
        const engine::Vec3 s = o.transform().lossyScale();
        const float hw = box->size.x * s.x / 2, hh = box->size.y * s.y / 2;
        EXPECT_GE(p.x - hw, -kHalfWidth) << what;
        EXPECT_LE(p.x + hw, kHalfWidth) << what;
        EXPECT_GE(p.y - hh, kBottom) << what;
        EXPECT_LE(p.y + hh, kTop) << what;
    }
};

TEST_F(StageScenesTest, EveryStageIsWiredLaidOutAndCanBeCompletedByDragging) {
    Tavrek::Fyndle17::GameArt art(FYNDLE_ASSETS_DIR, {});
    S::RegisterSilhouetteStages(art);
    S::RegisterPuzzleStages(art);
    for (const Stage& stage : kStages) {
        SCOPED_TRACE("Game" + stage.id);
        const std::string name = "Game" + stage.id;
        ASSERT_TRUE(engine::SceneRegistry::Contains(name));
        engine::SceneManager::LoadAsync(name);
        Frames(2);
        engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
        ASSERT_NE(scene, nullptr);
        engine::SceneObject* root = scene->Find("GameController");
        ASSERT_NE(root, nullptr);
        auto* controller = root->GetComponent<F::GameController>();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->stageId(), stage.id);
        EXPECT_EQ(stage.puzzle, dynamic_cast<F::Game03*>(controller) != nullptr);
        ASSERT_NE(controller->completeEffectPS.get(), nullptr);

        // The background covers the whole visible world (tall phones and tablets included).
        engine::SceneObject* bg = scene->Find("Background");
        ASSERT_NE(bg, nullptr);
        auto* bgRenderer = bg->GetComponent<engine::SpriteRenderer>();
        ASSERT_NE(bgRenderer, nullptr);
        EXPECT_EQ(bgRenderer->sortingOrder, -10);
        const auto corners = bgRenderer->WorldCorners();
        EXPECT_LE(corners[0].x, -7.5f);
        EXPECT_LE(corners[0].y, -13.0f);
        EXPECT_GE(corners[2].x, 7.5f);
        EXPECT_GE(corners[2].y, 13.0f);

        gm->stopBGM();  // the previous stage's music would not restart
        heard.clear();
        controller->GameStart();
        EXPECT_EQ(TakeSounds(), std::vector<std::string>{"bgm:" + std::string(stage.music)});
        Step();

        // Targets (fixed) and pieces (loose), found by their components alone.
        std::map<std::string, engine::Vec3> targets;
        std::vector<F::Draggable*> pieces;
        std::vector<engine::SceneObject*> targetObjects;
        engine::SceneObject::ForEachActiveObject([&](engine::SceneObject& o) {
            if (o.scene() != scene) return false;
            if (auto* t = o.GetComponent<F::ShapeSnapTarget>()) {
                targets[t->type] = o.transform().position();
                targetObjects.push_back(&o);
            } else if (auto* d = o.GetComponent<F::Draggable>(); d && d->canDrag) {
                pieces.push_back(d);
            }
            return false;
        });
        ASSERT_EQ(targets.size(), stage.pieces);
        ASSERT_EQ(pieces.size(), stage.pieces);
        for (engine::SceneObject* t : targetObjects) ExpectInside(*t, t->name());

        // Pictures: the figures and their silhouettes share one sprite; the puzzle's pieces are
        // cut to 3.3 units when the stage's picture has been rendered.
        for (F::Draggable* piece : pieces) {
            ExpectInside(piece->sceneObject(), piece->type);
            for (const auto& [type, at] : targets)
                EXPECT_GT(Distance(piece->transform().position(), at), 0.6f)
                    << piece->type << " starts on " << type;
            engine::SceneObject* fig = piece->sceneObject().Find("fig");
            ASSERT_NE(fig, nullptr);
            const auto* figRenderer = fig->GetComponent<engine::SpriteRenderer>();
            if (!stage.puzzle) {
                const auto* shadow =
                    piece->sceneObject().Find("silhouette")->GetComponent<engine::SpriteRenderer>();
                EXPECT_EQ(figRenderer->sprite, shadow->sprite);
                EXPECT_FALSE(shadow->enabled());
            } else if (std::filesystem::exists(std::filesystem::path(FYNDLE_ASSETS_DIR) / "art" /
                                               ("puzzle" + stage.id + ".png"))) {
                ASSERT_NE(figRenderer->sprite, nullptr) << piece->type;
                EXPECT_EQ(figRenderer->sprite->name, piece->type);
                EXPECT_NEAR(figRenderer->sprite->worldSize().x, 3.3f, 1e-4f);
                EXPECT_NEAR(figRenderer->sprite->worldSize().y, 3.3f, 1e-4f);
            }
        }

        // Every prepared layout has a place for each piece, on screen and off the targets.
        engine::SceneObject* springs = scene->Find("SpringPoints");
        ASSERT_NE(springs, nullptr);
        EXPECT_GE(springs->childCount(), 2u);
        const auto* pieceBox = pieces.front()->sceneObject().GetComponent<engine::BoxCollider2D>();
        const float halfPiece = pieceBox->size.x * pieces.front()->transform().lossyScale().x / 2;
        for (const auto& layout : springs->children()) {
            EXPECT_GE(layout->childCount(), stage.pieces);
            // No piece hides another, whichever layout was drawn.
            for (const auto& a : layout->children())
                for (const auto& b : layout->children()) {
                    if (a == b) continue;
                    const engine::Vec3 d = a->transform().position() - b->transform().position();
                    EXPECT_GE(std::max(std::abs(d.x), std::abs(d.y)), 2 * halfPiece - 1e-4f)
                        << layout->name();
                }
            for (const auto& point : layout->children()) {
                const engine::Vec3 p = point->transform().position();
                EXPECT_LE(std::abs(p.x) + halfPiece, kHalfWidth);
                EXPECT_GE(p.y - halfPiece, kBottom);
                EXPECT_LE(p.y + halfPiece, kTop);
                // Off the picture or the board: no start position covers a target.
                for (const auto& [type, at] : targets) {
                    EXPECT_GT(Distance(p, at), 0.6f);
                    EXPECT_GE(std::max(std::abs(p.x - at.x), std::abs(p.y - at.y)),
                              2 * halfPiece - 1e-4f)
                        << type;
                }
            }
        }

        // Play: each piece onto the target of its type, through the input system.
        for (F::Draggable* piece : pieces) {
            ASSERT_EQ(targets.count(piece->type), 1u) << piece->type;
            DragThroughInput(piece->transform().position(), targets[piece->type]);
            Run(0.2);
            EXPECT_TRUE(piece->isCorrect) << piece->type;
        }
        int fanfares = 0;
        for (int frame = 0; frame < 90; ++frame) {
            Step();
            for (const Heard& h : heard) fanfares += h.what == "se:game01_complete" ? 1 : 0;
            heard.erase(
                std::remove_if(heard.begin(), heard.end(),
                               [](const Heard& h) { return h.what == "se:game01_complete"; }),
                heard.end());
        }
        EXPECT_EQ(fanfares, 1);
        EXPECT_TRUE(controller->completeEffectPS->isPlaying() ||
                    controller->completeEffectPS->time() > 0);

        engine::SceneManager::UnloadAsync(name);
        Frames(2);
        EXPECT_EQ(engine::SceneManager::GetSceneByName(name), nullptr);
    }
}

TEST_F(StageScenesTest, APuzzlePictureIsCutIntoSixSquaresFromTheTopLeft) {
    // 990 x 660 pixels; the square of piece n (rows counted from the top) carries red n * 40.
    constexpr int kW = 990, kH = 660, kSide = 330;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kW * kH * 4), 255);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels[static_cast<std::size_t>((y * kW + x) * 4)] =
                static_cast<uint8_t>(((y / kSide) * 3 + x / kSide + 1) * 40);
    auto texture = std::make_shared<engine::Texture>(kW, kH, std::move(pixels), "puzzle0305");
    const engine::SpriteAtlasPtr atlas =
        S::CutPuzzlePicture(engine::Sprite::FromTexture(texture, "puzzle0305"), "0305");
    ASSERT_EQ(atlas->spriteCount(), 6u);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const engine::SpritePtr piece = atlas->GetSprite("fig0305_piece" + std::to_string(n));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->rect.width, 330.0f);
        EXPECT_EQ(piece->rect.height, 330.0f);
        EXPECT_NEAR(piece->worldSize().x, 3.3f, 1e-5f);
        EXPECT_NEAR(piece->worldSize().y, 3.3f, 1e-5f);
        // The rectangle counts from the bottom; the image's rows from the top.
        const int cx = static_cast<int>(piece->rect.x + piece->rect.width / 2);
        const int row = kH - 1 - static_cast<int>(piece->rect.y + piece->rect.height / 2);
        EXPECT_EQ(texture->pixels()[static_cast<std::size_t>((row * kW + cx) * 4)], n * 40);
    }
    EXPECT_EQ(S::CutPuzzlePicture(nullptr, "0305")->spriteCount(), 0u);
}

}  // namespace
}  // namespace drag_test
