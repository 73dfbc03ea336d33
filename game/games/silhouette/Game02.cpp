/*
 * Runs a shape-matching stage on targets that already stand in the scene: each child of targetsT
 * shows its silhouette, and a copy of it showing the figure becomes the piece to drag. GameStart
 * draws the layout, then Create copies each target under itemsT and turns the original into a
 * fixed ShapeSnapTarget. Drops are handed the list of those targets and come back through DragGame
 * to Arrive, which accepts equal types and starts the closing routine once there are as many
 * correct figures as targets.
 */
#include "game/games/silhouette/Game02.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteTweens.h"
#include "engine/trace/Trace.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "game/games/drag/Draggable.h"
#include "game/games/drag/SnapTargets.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

// ---- Item02 -------------------------------------------------------------------------------------

void Item02::Awake() {
    fig = sceneObject().Find("fig");
    silhouette = sceneObject().Find("silhouette");
}

void Item02::DoFlushAnimation(float delay) {
    engine::automation::Trace::Emit("item.flash",
                                    {{"object", sceneObject().name()}, {"delay", delay}});
    DragFlash::Play(fig.get(), delay);
}

// ---- Game02 -------------------------------------------------------------------------------------

void Game02::Awake() {
    // Done before GameStart so that the targets don't show their figures, and with them the
    // answer, while the stage waits to begin.
    if (!targetsT) return;
    for (const auto& target : targetsT->children()) {
        DragGame::ShowChild(*target, "fig", false);
        DragGame::ShowChild(*target, "silhouette", true);
    }
}

void Game02::GameStart() {
    GameController::GameStart();
    const std::vector<engine::Vec3> points = Prepare();
    Create(points);
}

std::vector<engine::Vec3> Game02::Prepare() {
    return DragGame::ShuffledLayout(springPointsArray);
}

void Game02::Create(const std::vector<engine::Vec3>& points) {
    // Without itemsT the figures would land at the root of whatever scene is active, and outlive
    // the stage.
    if (!targetsT || !itemsT) {
        engine::Log::Warning("Game02: no targets or no parent for the figures");
        return;
    }
    // The clones go under itemsT, so the list of targets does not change while it is walked.
    for (std::size_t i = 0; i < targetsT->childCount(); ++i) {
        engine::SceneObject& target = *targetsT->GetChild(i);
        // The copy has to come before the changes below; taken later, it would inherit canDrag =
        // false and a ShapeSnapTarget of its own. A target without a layout point gets its figure
        // at its own position.
        CreateItem(target, i < points.size() ? points[i] : target.transform().position());
        auto* draggable = target.GetComponent<Draggable>();
        if (draggable) draggable->canDrag = false;
        DragGame::ShowChild(target, "fig", false);
        DragGame::ShowChild(target, "silhouette", true);
        auto& snap = target.AddComponent<ShapeSnapTarget>();
        // The copy carries the same Draggable type, which is what makes a figure fit its own
        // silhouette. Targets that share a type accept each other's figures.
        snap.type = draggable ? draggable->type : std::string();
        shapeSnapTargets_.emplace_back(&snap);
    }
}

void Game02::CreateItem(const engine::SceneObject& target, engine::Vec3 pos) {
    // A copy under itemsT keeping the target's world placement: the same as copying it to the
    // scene's root and moving it under itemsT.
    engine::SceneObject& clone = engine::Instantiate(target, itemsT.get(), true);
    // The target was showing its silhouette when it was copied, so the copy's two children are
    // swapped back.
    DragGame::ShowChild(clone, "silhouette", false);
    DragGame::ShowChild(clone, "fig", true);
    if (engine::SceneObject* fig = clone.Find("fig"))
        if (auto* renderer = fig->GetComponent<engine::SpriteRenderer>())
            renderer->sortingOrder = kFigureOrder;
    // Layout points are world positions here, so this replaces the place kept by the copy but
    // leaves its rotation and scale.
    clone.transform().SetPosition(pos);
    if (auto* draggable = clone.GetComponent<Draggable>()) {
        draggable->OnPointerDownCallBack.AddListener(this, &Game02::DraggablePointerDownCallBack);
        draggable->OnEndDragCallBack.AddListener(this, &Game02::DraggableEndDragCallBack);
    }
}

void Game02::DraggablePointerDownCallBack(Draggable& draggable,
                                          const engine::PointerEventData& /*pointerEventData*/) {
    DragGame::Grab(draggable);
}

void Game02::DraggableEndDragCallBack(Draggable& draggable,
                                      const engine::PointerEventData& /*pointerEventData*/) {
    DragGame::Drop(draggable, shapeSnapTargets_, engine::Ref<engine::Component>(this),
                   [this](ShapeSnapTarget& target, Draggable& piece) { Arrive(target, piece); });
}

void Game02::Arrive(ShapeSnapTarget& target, Draggable& draggable) {
    // Types are compared, not objects, so a figure over a different shape ends here without sound
    // or flash and stays uncounted.
    if (target.type != draggable.type) return;
    PlaySE("game02_correct");
    if (auto* group = draggable.sceneObject().GetComponent<engine::SortingGroup>())
        group->sortingOrder = kPlacedOrder;
    if (auto* item = draggable.sceneObject().GetComponent<Item02>()) item->DoFlushAnimation(0);
    // Has to come before the count below, or the last figure would be left out: with five targets,
    // the fifth match must give 5 >= 5.
    draggable.isCorrect = true;
    if (targetsT &&
        DragGame::CountCorrect(itemsT.get()) >= static_cast<int>(targetsT->childCount()))
        Clear();
}

void Game02::Clear() {
    StartRoutine(_Clear());
}

engine::Routine Game02::_Clear() {
    co_await engine::WaitSeconds{kCompleteWaitSeconds};
    PlaySE("game01_complete");
    PlayCompleteEffect();
    // The parent may have gone during the wait, and the loop below reads its children.
    if (!itemsT) co_return;
    // Child i starts i / kFlashRate seconds after the first, so the flash passes through the
    // figures in the order they were created.
    for (std::size_t i = 0; i < itemsT->childCount(); ++i)
        if (auto* item = itemsT->GetChild(i)->GetComponent<Item02>())
            item->DoFlushAnimation(static_cast<float>(i) / kFlashRate);
}

}  // namespace Tavrek::Fyndle17
