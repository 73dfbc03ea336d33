/*
 * Builds a board of target cells and a matching set of loose pieces from one template, then judges
 * drops until the board is full. GameStart draws the layout, then makes the cells and the pieces;
 * CreateTargets also fills shapeSnapTargets_, the list that each drop is handed. Cells and pieces
 * are paired only by the string PieceName gives them. A drop runs through DragGame to Arrive,
 * which marks a matching piece as correct and starts the closing routine once the count reaches
 * the number of children under targetsT.
 */
#include "game/games/puzzle/Game03.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/trace/Trace.h"
#include "engine/tween/TransformTweens.h"
#include "game/games/drag/DragGame.h"
#include "game/games/drag/Draggable.h"
#include "game/games/drag/SnapTargets.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

namespace {

// Null when the piece has no "fig" child or that child has no renderer; callers then skip the
// picture and leave the piece in place.
engine::SpriteRenderer* FigRenderer(engine::SceneObject& piece) {
    engine::SceneObject* fig = piece.Find("fig");
    return fig ? fig->GetComponent<engine::SpriteRenderer>() : nullptr;
}

// Switches only a BoxCollider2D; a collider of another kind on the template stays as it is.
void SetColliderOn(engine::SceneObject& piece, bool on) {
    if (auto* box = piece.GetComponent<engine::BoxCollider2D>()) box->SetEnabled(on);
}

}  // namespace

// ---- Item03 -------------------------------------------------------------------------------------

void Item03::Awake() {
    fig = sceneObject().Find("fig");
}

void Item03::DoFlushAnimation(float delay) {
    engine::automation::Trace::Emit("item.flash",
                                    {{"object", sceneObject().name()}, {"delay", delay}});
    DragFlash::Play(fig.get(), delay);
}

// ---- Game03 -------------------------------------------------------------------------------------

std::string Game03::PieceName(int n) const {
    return "fig" + GetStageId() + "_piece" + std::to_string(n);
}

void Game03::Awake() {
    if (baseGO) baseGO->SetActive(false);
}

void Game03::GameStart() {
    GameController::GameStart();
    const std::vector<engine::Vec3> points = Prepare();
    if (baseGO) baseGO->SetActive(true);
    CreateTargets();
    CreateItems(points);
}

std::vector<engine::Vec3> Game03::Prepare() {
    return DragGame::ShuffledLayout(springPointsArray);
}

engine::SceneObject* Game03::MakePiece(engine::SceneObject* parent, engine::Vec3 localPosition) {
    if (!itemPrefab) {
        engine::Log::Warning("Game03: no piece template");
        return nullptr;
    }
    // Without its parent a piece would land at the root of whatever scene is active, and
    // outlive the stage.
    if (!parent) {
        engine::Log::Warning("Game03: no parent for the cells or the pieces");
        return nullptr;
    }
    engine::SceneObject& piece = engine::Instantiate(*itemPrefab, parent);
    piece.transform().SetLocalPosition(localPosition);
    return &piece;
}

engine::SpritePtr Game03::PieceSprite(const std::string& name) const {
    return spriteAtlas ? spriteAtlas->GetSprite(name) : nullptr;
}

void Game03::CreateTargets() {
    for (int n = 1; n <= kPieceCount; ++n) {
        const int k = n - 1;
        const std::string name = PieceName(n);
        // Columns are centred on x 0 and rows on y 0. Piece 5 has k = 4, so column 1 and row 1: x
        // = 3.3 - 3.3 = 0 and y = 1.65 - 3.3 = -1.65.
        const engine::Vec3 at{static_cast<float>(k % kColumns) * kCellSpacing - kCellSpacing,
                              kCellSpacing / 2 - static_cast<float>(k / kColumns) * kCellSpacing,
                              0};
        engine::SceneObject* cell = MakePiece(targetsT.get(), at);
        // What stops one cell, a missing template or parent, stops them all, so the loop ends
        // after a single warning.
        if (!cell) return;
        // Cells come from the same template as the loose pieces, so touch and dragging have to be
        // turned off on each copy.
        SetColliderOn(*cell, false);
        if (auto* draggable = cell->GetComponent<Draggable>()) {
            draggable->canDrag = false;
            draggable->type = name;
        }
        if (engine::SpriteRenderer* fig = FigRenderer(*cell)) {
            fig->sprite = PieceSprite(name);
            fig->sortingOrder = kCellOrder;
            fig->color = kCellColor;
        }
        auto& snap = cell->AddComponent<ShapeSnapTarget>();
        snap.type = name;
        shapeSnapTargets_.emplace_back(&snap);
    }
}

void Game03::CreateItems(const std::vector<engine::Vec3>& points) {
    for (int n = 1; n <= kPieceCount; ++n) {
        // Pieces beyond the end of the layout start at the origin of itemsT: with four points,
        // pieces 5 and 6 both lie there.
        const auto k = static_cast<std::size_t>(n - 1);
        const std::string name = PieceName(n);
        // The layout's world points, taken as positions under itemsT.
        engine::SceneObject* piece =
            MakePiece(itemsT.get(), k < points.size() ? points[k] : engine::Vec3{});
        if (!piece) return;
        SetColliderOn(*piece, true);
        if (auto* draggable = piece->GetComponent<Draggable>()) {
            draggable->canDrag = true;
            draggable->type = name;
            // Only loose pieces get these listeners, so a cell can't start a grab or a drop in
            // this controller.
            draggable->OnPointerDownCallBack.AddListener(this,
                                                         &Game03::DraggablePointerDownCallBack);
            draggable->OnEndDragCallBack.AddListener(this, &Game03::DraggableEndDragCallBack);
        }
        if (engine::SpriteRenderer* fig = FigRenderer(*piece)) {
            fig->sprite = PieceSprite(name);
            // One above kCellOrder (4 against 3), so that a loose piece is drawn over the
            // half-transparent cells.
            fig->sortingOrder = kPieceOrder;
            fig->color = kPieceColor;
            fig->material = spritesDefaultBlackAndWhiteMaterial;
        }
    }
}

void Game03::DraggablePointerDownCallBack(Draggable& draggable,
                                          const engine::PointerEventData& /*pointerEventData*/) {
    DragGame::Grab(draggable);
}

void Game03::DraggableEndDragCallBack(Draggable& draggable,
                                      const engine::PointerEventData& /*pointerEventData*/) {
    DragGame::Drop(draggable, shapeSnapTargets_, engine::Ref<engine::Component>(this),
                   [this](ShapeSnapTarget& cell, Draggable& piece) { Arrive(cell, piece); });
}

void Game03::Arrive(ShapeSnapTarget& cell, Draggable& piece) {
    // A piece brought to another piece's cell ends here: no sound, no flash, and it doesn't count
    // as correct.
    if (cell.type != piece.type) return;
    PlaySE("game03_correct");
    // Set before the count below, which has to include this piece: the sixth match gives 6 >= 6
    // and completes the stage.
    piece.isCorrect = true;
    if (auto* group = piece.sceneObject().GetComponent<engine::SortingGroup>())
        group->sortingOrder = kPlacedOrder;
    if (auto* item = piece.sceneObject().GetComponent<Item03>()) item->DoFlushAnimation(0);
    if (targetsT &&
        DragGame::CountCorrect(itemsT.get()) >= static_cast<int>(targetsT->childCount()))
        Clear();
}

void Game03::Clear() {
    StartRoutine(_Clear());
}

engine::Routine Game03::_Clear() {
    co_await engine::WaitSeconds{kCompleteWaitSeconds};
    PlaySE("game01_complete");
    PlayCompleteEffect();
    // Checked after the wait, since the parent may be gone by then; the sound and the effect don't
    // depend on it.
    if (!itemsT) co_return;
    // The flashes run as a wave in child order, 1/15 s apart: child 0 starts at once, child 5
    // after about 0.33 s. A child without Item03 leaves a gap in the wave.
    for (std::size_t i = 0; i < itemsT->childCount(); ++i)
        if (auto* item = itemsT->GetChild(i)->GetComponent<Item03>())
            item->DoFlushAnimation(static_cast<float>(i) / kFlashRate);
}

}  // namespace Tavrek::Fyndle17
