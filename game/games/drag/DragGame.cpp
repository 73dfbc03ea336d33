/*
 * Supplies the shared steps of dragging a piece: start positions, grab, drop, the count of placed
 * pieces and the flash of a figure. The functions keep no state of their own; progress lives in
 * each Draggable's isCorrect, which Drop clears on a miss and CountCorrect reads. What happens on
 * a hit is left to the arrive callback.
 */
#include "game/games/drag/DragGame.h"

#include "engine/core/Random.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteTweens.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "game/games/drag/Draggable.h"
#include "game/games/drag/SnapTargets.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

void DragFlash::Play(engine::SceneObject* fig, float delay) {
    if (!fig) return;
    auto* renderer = fig->GetComponent<engine::SpriteRenderer>();
    if (!renderer) return;
    engine::Sequence flash = engine::Sequence::Create();
    // A zero-length tween instead of a direct assignment, so the white waits for the delay too.
    // With a delay of 0.2 s the figure turns white at 0.2, starts fading at 0.27 and is grey at
    // 0.67.
    flash.Append(engine::TweenColor(*renderer, engine::Color::White(), 0));
    flash.AppendInterval(kHoldSeconds);
    flash.Append(engine::TweenColor(*renderer, kRest, kFadeSeconds));
    flash.SetDelay(delay);
    flash.Play();
}

std::vector<engine::Vec3> DragGame::ShuffledLayout(
    const std::vector<engine::Ref<engine::SceneObject>>& layouts) {
    std::vector<engine::Vec3> points;
    const int index = engine::Random::Range(0, static_cast<int>(layouts.size()));
    if (layouts.empty()) return points;
    // A layout that is gone gives an empty result, so callers must allow for fewer points than
    // pieces.
    if (engine::SceneObject* layout = layouts[static_cast<std::size_t>(index)].get())
        for (const auto& child : layout->children())
            points.push_back(child->transform().position());
    engine::Random::Shuffle(points);
    return points;
}

void DragGame::ShowChild(engine::SceneObject& object, const char* name, bool shown) {
    if (engine::SceneObject* child = object.Find(name))
        if (auto* renderer = child->GetComponent<engine::SpriteRenderer>())
            renderer->SetEnabled(shown);
}

int DragGame::CountCorrect(const engine::SceneObject* parent) {
    int count = 0;
    if (!parent) return count;
    // Direct children only; pieces nested deeper are not counted.
    for (const auto& child : parent->children())
        if (const Draggable* d = child->GetComponent<Draggable>(); d && d->isCorrect) ++count;
    return count;
}

void DragGame::Grab(Draggable& draggable) {
    PlaySE("chip_grab");
    // Drop does not restore the earlier sorting order.
    if (auto* group = draggable.sceneObject().GetComponent<engine::SortingGroup>())
        group->sortingOrder = kHeldOrder;
}

void DragGame::Drop(Draggable& draggable, const std::vector<engine::Ref<ShapeSnapTarget>>& targets,
                    engine::Ref<engine::Component> owner,
                    std::function<void(ShapeSnapTarget&, Draggable&)> arrive) {
    for (const engine::Ref<ShapeSnapTarget>& ref : targets) {
        ShapeSnapTarget* target = ref.get();
        if (!target || target->type != draggable.type) continue;
        const engine::Vec3 at = draggable.transform().position();
        const engine::Vec2 here{at.x, at.y};
        if (target->NeedSnap(here)) {
            const engine::Vec2 snap = target->GetSnapPoint(here);
            // The callback runs after the glide, when the arguments of Drop may no longer exist,
            // so it holds references that can be tested and its own copy of arrive.
            engine::Ref<ShapeSnapTarget> t(target);
            engine::Ref<Draggable> d(&draggable);
            engine::TweenMove(draggable.transform(), {snap.x, snap.y, 0}, kGlideSeconds)
                .OnComplete([owner, t, d, arrive] {
                    if (owner && t && d) arrive(*t, *d);
                });
        } else {
            // Cleared at once, while a hit calls arrive only after the glide. When one drop hits
            // one target and misses another of the same type, the miss is therefore recorded
            // first, whatever their order in the list.
            draggable.isCorrect = false;
        }
    }
}

}  // namespace Tavrek::Fyndle17
