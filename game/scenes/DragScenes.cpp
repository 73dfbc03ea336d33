/*
 * Builds the drag-game scenes from code and registers a builder for each under its scene name, so
 * nothing is built until that scene is requested. Both kinds of stage follow one path: pick the
 * controller class from the stage id, lay down a background, create the target and item parents,
 * then hand those objects, the start layouts and the finishing effect to the controller's fields.
 * Silhouette stages place finished figures under their target parent, while puzzle stages leave
 * both parents empty and supply a cut picture and a piece template instead. Art is shared between
 * builds through copies that the registered builders hold, and cut puzzles stay in a static cache.
 */
#include "game/scenes/DragScenes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/games/drag/DragStages.h"
#include "game/games/drag/Draggable.h"
#include "game/games/drag/SnapTargets.h"

namespace Tavrek::Fyndle17::Scenes {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

// Figures are drawn 320 px at 100 px per unit and shown at 0.8 of that.
constexpr float kFigureUnits = 3.2f;
// A figure is therefore 3.2 x 0.8 = 2.56 units wide, reaching 1.28 units from its centre; the
// places and layouts below depend on that size.
constexpr float kFigureScale = 0.8f;
constexpr Color kSilhouetteColor{0.13f, 0.12f, 0.2f, 0.85f};
constexpr int kBackgroundOrder = -10;
constexpr int kBoardOrder = -5;
constexpr int kEffectOrder = 20;

// ---- Common parts -------------------------------------------------------------------------------

GameController& AddController(SceneObject& object, std::string_view id) {
    // Callers static_cast the result to Game02 or Game03, so the id must select a class of the
    // family the caller expects. An unlisted id gets a plain Game03 if it starts with "03" and a
    // plain Game02 otherwise, with a warning in both cases.
    if (id == "0204") return object.AddComponent<Game0204>();
    if (id == "0206") return object.AddComponent<Game0206>();
    if (id == "0207") return object.AddComponent<Game0207>();
    if (id == "0208") return object.AddComponent<Game0208>();
    if (id == "0209") return object.AddComponent<Game0209>();
    if (id == "0304") return object.AddComponent<Game0304>();
    if (id == "0305") return object.AddComponent<Game0305>();
    if (id == "0306") return object.AddComponent<Game0306>();
    if (id == "0307") return object.AddComponent<Game0307>();
    if (id == "0309") return object.AddComponent<Game0309>();
    engine::Log::Warning("DragScenes: no stage class for \"" + std::string(id) + "\"");
    if (id.starts_with("03")) return object.AddComponent<Game03>();
    return object.AddComponent<Game02>();
}

// The stage's picture behind everything, scaled to cover any screen shape the camera shows
// (9:16 at least 11.25 x 20 units; tablets are wider, tall phones taller). A missing picture
// leaves a plain colour of the stage's kind.
void AddBackground(engine::Scene& scene, GameArt& art, std::string_view stage, Color fallback) {
    SceneObject& object = scene.CreateObject("Background");
    engine::SpritePtr sprite = art.Get("bg" + std::string(stage));
    if (!sprite) {
        // Channels are truncated to bytes, so 0.78 becomes 198. One pixel at one pixel per unit
        // gives a sprite one unit square, which the cover scale below then stretches like any
        // picture: a 16 x 30 view gives a scale of 30.
        sprite = engine::Sprite::FromTexture(
            engine::Texture::Solid(1, 1, static_cast<uint8_t>(fallback.r * 255),
                                   static_cast<uint8_t>(fallback.g * 255),
                                   static_cast<uint8_t>(fallback.b * 255), 255, "bg_plain"),
            "bg_plain", 1.0f);
    }
    constexpr float kCoverWidth = 16, kCoverHeight = 30;
    // Measured once, from the main camera as it is while the scene is being built; a later camera
    // change does not resize the background.
    const BackdropCover cover = CoverView(sprite->worldSize(), {kCoverWidth, kCoverHeight});
    object.transform().SetLocalScale({cover.scale, cover.scale, 1});
    object.transform().SetLocalPosition({cover.centre.x, cover.centre.y, 1});
    auto& renderer = object.AddComponent<engine::SpriteRenderer>(sprite);
    renderer.sortingOrder = kBackgroundOrder;
}

// Only sets up the effect and returns it for the controller to hold; nothing here starts it. The
// three bursts of 80 make 240 particles, and the high sorting order keeps them above the board and
// background.
engine::ParticleEffect& AddCompleteEffect(engine::Scene& scene, Vec3 at) {
    SceneObject& object = scene.CreateObject("CompleteEffect");
    object.transform().SetLocalPosition(at);
    auto& effect = object.AddComponent<engine::ParticleEffect>();
    effect.burstCount = 80;
    effect.bursts = 3;
    effect.burstInterval = 0.35;
    effect.emitExtents = {3.5f, 0.5f};
    effect.directionAngle = 90;
    effect.spreadAngle = 55;
    effect.speedMin = 5;
    effect.speedMax = 11;
    effect.sizeMin = 0.2f;
    effect.sizeMax = 0.4f;
    effect.sortingOrder = kEffectOrder;
    return effect;
}

// Layouts of start positions: one object per layout, one child per position.
std::vector<engine::Ref<SceneObject>> AddLayouts(
    engine::Scene& scene, const std::vector<std::vector<engine::Vec2>>& layouts) {
    // Points keep the coordinates of the tables because neither the root nor the layout objects
    // are moved. The returned references follow the order of the tables.
    SceneObject& root = scene.CreateObject("SpringPoints");
    std::vector<engine::Ref<SceneObject>> out;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        SceneObject& layout = SceneObject::Create("Layout" + std::to_string(i + 1), &root);
        for (std::size_t j = 0; j < layouts[i].size(); ++j) {
            SceneObject& point = SceneObject::Create("Point" + std::to_string(j + 1), &layout);
            point.transform().SetLocalPosition({layouts[i][j].x, layouts[i][j].y, 0});
        }
        out.emplace_back(&layout);
    }
    return out;
}

// ---- Silhouette stages --------------------------------------------------------------------------

// Where the figures stand in the picture: two rows in the upper part, a little staggered.
std::vector<engine::Vec2> PicturePlaces(int figures) {
    // Neighbours in a row are at least 3.3 units apart and the rows at least 2.7, so figures 2.56
    // units wide do not overlap. The highest centre, 5.4, puts a top edge at 6.68, below the
    // button strip at 7. Counts other than 4 and 5 get the six-place table, so a stage may have at
    // most six figures.
    switch (figures) {
        case 4:
            return {{-1.7f, 5.2f}, {1.8f, 5.0f}, {-1.9f, 2.3f}, {1.7f, 2.1f}};
        case 5:
            return {{-3.4f, 5.1f}, {0.0f, 5.4f}, {3.4f, 5.0f}, {-1.8f, 2.2f}, {1.8f, 2.0f}};
        default:
            return {{-3.4f, 5.1f}, {0.0f, 5.4f}, {3.4f, 5.0f},
                    {-3.3f, 2.2f}, {0.1f, 1.9f}, {3.4f, 2.3f}};
    }
}

// Start positions below the picture (y -0.9 at the highest figure edge), six per layout.
const std::vector<std::vector<engine::Vec2>>& SilhouetteLayouts() {
    // Each layout has six points even though some stages have four or five figures, so points can
    // be left over. The outermost centres set the limits: x 3.75 + 1.28 = 5.03 stays inside 5.3,
    // and y -7.7 - 1.28 = -8.98 stays just above -9.
    static const std::vector<std::vector<engine::Vec2>> layouts{
        {{-3.4f, -2.3f},
         {0.0f, -2.6f},
         {3.4f, -2.3f},
         {-3.4f, -5.7f},
         {0.0f, -6.0f},
         {3.4f, -5.7f}},
        {{-3.6f, -2.4f},
         {-0.6f, -3.2f},
         {2.9f, -2.2f},
         {-2.2f, -6.1f},
         {1.1f, -6.6f},
         {3.7f, -5.0f}},
        {{-2.0f, -2.3f},
         {2.0f, -2.4f},
         {-3.75f, -5.0f},
         {0.0f, -5.1f},
         {3.7f, -5.2f},
         {-1.9f, -7.7f}},
    };
    return layouts;
}

// Makes one complete figure: the draggable parts sit on the parent, and two child objects show the
// same sprite, once in colour and once as the silhouette. A null sprite still leaves both children
// and the collider in place.
void AddFigure(SceneObject& targets, GameArt& art, const std::string& name, engine::Vec2 at) {
    SceneObject& figure = SceneObject::Create(name, &targets);
    figure.transform().SetLocalPosition({at.x, at.y, 0});
    figure.transform().SetLocalScale({kFigureScale, kFigureScale, 1});
    auto& draggable = figure.AddComponent<Draggable>();
    // The name, such as "fig0204_01", is different for each figure of a stage, so it also serves
    // as the figure's type.
    draggable.type = name;
    figure.AddComponent<Item02>();
    figure.AddComponent<engine::SortingGroup>();
    // Given in unscaled units, since the figure's own scale of 0.8 brings it to the drawn size. It
    // does not depend on the sprite, so a figure without a picture keeps its full area.
    figure.AddComponent<engine::BoxCollider2D>().size = {kFigureUnits, kFigureUnits};
    const engine::SpritePtr sprite = art.Get(name);
    SceneObject::Create("fig", &figure).AddComponent<engine::SpriteRenderer>(sprite);
    auto& shadow =
        SceneObject::Create("silhouette", &figure).AddComponent<engine::SpriteRenderer>(sprite);
    shadow.color = kSilhouetteColor;
}

// ---- Puzzle stages ------------------------------------------------------------------------------

constexpr float kPieceUnits = Game03::kCellSpacing;
constexpr Vec3 kBoardCentre{0, -0.4f, 0};

// Loose pieces: a row above the board (centres y 4.75..5.35) and a row below it (y -7.35..-5.65),
// off the board's frame and on screen, columns 3.45 or more apart so no piece hides another;
// the layouts differ in how the rows are staggered.
const std::vector<std::vector<engine::Vec2>>& PuzzleLayouts() {
    // Six points per layout, one for each piece. With 1.65 units from centre to edge, the extremes
    // are x 3.6 + 1.65 = 5.25, y 5.35 + 1.65 = 7.0 and y -7.3 - 1.65 = -8.95, all within the play
    // area but with little room to spare.
    static const std::vector<std::vector<engine::Vec2>> layouts{
        {{-3.5f, 5.2f}, {0.0f, 5.25f}, {3.5f, 5.2f}, {-3.5f, -5.9f}, {0.0f, -6.0f}, {3.5f, -5.9f}},
        {{-3.6f, 5.3f},
         {-0.05f, 4.85f},
         {3.5f, 5.35f},
         {-3.45f, -5.75f},
         {0.05f, -7.2f},
         {3.6f, -6.1f}},
        {{-3.5f, 4.9f},
         {0.1f, 5.35f},
         {3.55f, 5.0f},
         {-3.55f, -7.0f},
         {-0.05f, -5.75f},
         {3.5f, -7.3f}},
    };
    return layouts;
}

// The stage's pieces, cut once per stage and kept.
engine::SpriteAtlasPtr CutPuzzle(GameArt& art, std::string_view stage) {
    // Keyed by image name alone, so the first GameArt to ask for a stage decides its pieces for
    // the rest of the run. The empty atlas of a missing picture is kept as well, and later builds
    // do not try again.
    static std::map<std::string, engine::SpriteAtlasPtr, std::less<>> cut;
    const std::string image = "puzzle" + std::string(stage);
    if (auto known = cut.find(image); known != cut.end()) return known->second;
    engine::SpriteAtlasPtr atlas = CutPuzzlePicture(art.Get(image), stage);
    cut.emplace(image, atlas);
    return atlas;
}

// The template every cell and loose piece is copied from.
std::shared_ptr<const SceneObject> MakePieceTemplate() {
    // Created detached, so the template belongs to no scene and lives as long as someone holds the
    // shared pointer. Its renderer has no sprite yet, because the template is the same for all six
    // pieces.
    std::unique_ptr<SceneObject> piece = SceneObject::CreateDetached("Piece");
    piece->AddComponent<Draggable>();
    piece->AddComponent<engine::BoxCollider2D>().size = {kPieceUnits, kPieceUnits};
    piece->AddComponent<Item03>();
    piece->AddComponent<engine::SortingGroup>();
    SceneObject::Create("fig", piece.get()).AddComponent<engine::SpriteRenderer>();
    return std::shared_ptr<const SceneObject>(std::move(piece));
}

// A faint frame behind the cells, a little larger than the picture.
engine::SpritePtr BoardSprite() {
    static engine::SpritePtr sprite = [] {
        // At 10 pixels per unit this is 10.4 x 7.0 units. Three by two cells of 3.3 units take 9.9
        // x 6.6, which leaves a margin of 0.25 units at the sides and 0.2 above and below. A
        // change of cell spacing needs new numbers here.
        constexpr int kW = 104, kH = 70, kBorder = 2;
        std::vector<uint8_t> pixels(static_cast<std::size_t>(kW * kH * 4));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool edge =
                    x < kBorder || y < kBorder || x >= kW - kBorder || y >= kH - kBorder;
                // Four bytes per pixel, row by row: pixel x 5, y 1 starts at (104 + 5) * 4 = 436.
                uint8_t* p = &pixels[static_cast<std::size_t>((y * kW + x) * 4)];
                p[0] = edge ? 150 : 255;
                p[1] = edge ? 120 : 255;
                p[2] = edge ? 90 : 255;
                // The border is nearly solid, while the inside is a thin white veil that lets the
                // background show through.
                p[3] = edge ? 200 : 90;
            }
        auto texture = std::make_shared<engine::Texture>(kW, kH, std::move(pixels), "puzzle_board");
        return engine::Sprite::FromTexture(texture, "puzzle_board", 10.0f);
    }();
    return sprite;
}

// One GameArt per silhouette stage, loaded when its scene is first built.
struct StageArt {
    // Used here only for its asset folder; the pictures come from the per-stage entries below.
    GameArt images;
    std::map<std::string, std::shared_ptr<GameArt>, std::less<>> atlases;

    // The returned reference stays valid while this object lives, as entries are held by shared
    // pointer and not removed. An entry is kept even if its atlas failed to load, so a later build
    // of the scene does not read the file again.
    GameArt& For(std::string_view stage) {
        const std::string atlas = "game" + std::string(stage);
        auto known = atlases.find(atlas);
        if (known == atlases.end())
            known = atlases
                        .emplace(atlas, std::make_shared<GameArt>(images.assets(),
                                                                  std::vector<std::string>{atlas}))
                        .first;
        return *known->second;
    }
};

}  // namespace

// Describes the pieces as regions of the picture's texture, numbered row by row from the top left.
// For a 600 x 400 picture each region is 200 x 200, and piece 5 gets column 1 and row 1, so it
// starts 200 to the right of the picture's left edge, at its bottom.
engine::SpriteAtlasPtr CutPuzzlePicture(const engine::SpritePtr& picture, std::string_view stage) {
    auto atlas = std::make_shared<engine::SpriteAtlas>("puzzle" + std::string(stage));
    if (!picture || !picture->texture) return atlas;
    const float w = picture->rect.width / static_cast<float>(Game03::kColumns);
    // The two rows are fixed here and in the flip below, so the piece count must stay at twice the
    // number of columns.
    const float h = picture->rect.height / 2.0f;
    for (int n = 1; n <= Game03::kPieceCount; ++n) {
        const int column = (n - 1) % Game03::kColumns;
        const int row = (n - 1) / Game03::kColumns;  // 0 is the top row
        engine::SpriteAtlas::Region region;
        region.name = "fig" + std::string(stage) + "_piece" + std::to_string(n);
        // Texture rectangles count from the bottom: the top row is the upper half.
        region.rect = {picture->rect.x + static_cast<float>(column) * w,
                       picture->rect.y + static_cast<float>(1 - row) * h, w, h};
        // Taken from the width alone: 200 pixels over 3.3 units is about 60.6. The height also
        // comes to 3.3 units only when the regions are square, that is, for a picture in 3:2
        // proportion.
        region.pixelsPerUnit = w / kPieceUnits;
        atlas->Add(picture->texture, region);
    }
    return atlas;
}

// Expects art that already has the stage's atlas loaded, as StageArt::For provides. The controller
// is created first but wired last, once the objects it points to exist.
void BuildSilhouetteStage(engine::Scene& scene, GameArt& stageArt, const SilhouetteStage& stage) {
    auto& controller =
        static_cast<Game02&>(AddController(scene.CreateObject("GameController"), stage.id));
    AddBackground(scene, stageArt, stage.id, {0.78f, 0.93f, 0.8f, 1});
    SceneObject& targets = scene.CreateObject("Targets");
    const std::vector<engine::Vec2> places = PicturePlaces(stage.figures);
    for (int i = 0; i < stage.figures; ++i) {
        // Two digits, to match the sprite names: index 0 gives "01" and index 9 would give "10".
        const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        AddFigure(targets, stageArt, "fig" + std::string(stage.id) + "_" + number,
                  places[static_cast<std::size_t>(i)]);
    }
    SceneObject& items = scene.CreateObject("Items");
    controller.targetsT = &targets;
    controller.itemsT = &items;
    controller.springPointsArray = AddLayouts(scene, SilhouetteLayouts());
    controller.completeEffectPS = &AddCompleteEffect(scene, {0, 3.5f, 0});
}

// Works from a single image rather than an atlas. "Cells" is moved to the board's centre, so
// positions under it are relative to the board, while "Pieces" stays at the origin and shares the
// coordinates of the start layouts.
void BuildPuzzleStage(engine::Scene& scene, GameArt& art, std::string_view stage) {
    auto& controller =
        static_cast<Game03&>(AddController(scene.CreateObject("GameController"), stage));
    AddBackground(scene, art, stage, {1.0f, 0.88f, 0.76f, 1});
    SceneObject& board = scene.CreateObject("Board");
    board.transform().SetLocalPosition({kBoardCentre.x, kBoardCentre.y, 0.5f});
    board.AddComponent<engine::SpriteRenderer>(BoardSprite()).sortingOrder = kBoardOrder;
    SceneObject& cells = scene.CreateObject("Cells");
    cells.transform().SetLocalPosition(kBoardCentre);
    SceneObject& pieces = scene.CreateObject("Pieces");
    controller.targetsT = &cells;
    controller.itemsT = &pieces;
    controller.springPointsArray = AddLayouts(scene, PuzzleLayouts());
    controller.spriteAtlas = CutPuzzle(art, stage);
    controller.itemPrefab = MakePieceTemplate();
    controller.spritesDefaultBlackAndWhiteMaterial = engine::Material::Greyscale;
    controller.baseGO = &board;
    controller.completeEffectPS = &AddCompleteEffect(scene, {0, 2.0f, 0});
}

void RegisterSilhouetteStages(GameArt& art) {
    Draggable::ExposeAutomationFields();
    ShapeSnapTarget::ExposeAutomationFields();
    // Every builder below holds this pointer, so the copied art and the loaded stages last as long
    // as the registrations do. Atlases are read when a scene is built, not here.
    auto shared = std::make_shared<StageArt>(StageArt{art, {}});
    for (const SilhouetteStage& stage : kSilhouetteStages) {
        // The stage is captured by value; its id is a view of a string literal, so it remains
        // valid whenever the builder runs.
        engine::SceneRegistry::Register(
            "Game" + std::string(stage.id), [shared, stage](engine::Scene& scene) {
                BuildSilhouetteStage(scene, shared->For(stage.id), stage);
            });
    }
}

void RegisterPuzzleStages(GameArt& art) {
    Draggable::ExposeAutomationFields();
    ShapeSnapTarget::ExposeAutomationFields();
    // One copy serves all the puzzle stages, so they share a single image cache, unlike the
    // silhouette stages with one GameArt each.
    auto shared = std::make_shared<GameArt>(art);
    for (std::string_view stage : kPuzzleStages) {
        engine::SceneRegistry::Register(
            "Game" + std::string(stage),
            [shared, stage](engine::Scene& scene) { BuildPuzzleStage(scene, *shared, stage); });
    }
}

}  // namespace Tavrek::Fyndle17::Scenes
