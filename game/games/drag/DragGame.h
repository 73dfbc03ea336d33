// DragFlash and DragGame: the pieces of play that the silhouette game (Game02) and the puzzle
// game (Game03) share: the flash of a placed figure, the shuffled start positions, the grab
// and the drop onto a snap target, and the count of pieces in place. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace Tavrek::Fyndle17 {

class Draggable;
class ShapeSnapTarget;

namespace DragFlash {
inline constexpr double kHoldSeconds = 0.07;
inline constexpr double kFadeSeconds = 0.4;
inline constexpr engine::Color kRest{0.5f, 0.5f, 0.5f, 1};
// The flash on the sprite renderer of `fig`: white at once, then back to half grey.
void Play(engine::SceneObject* fig, float delay);
}  // namespace DragFlash

namespace DragGame {
// The held piece's sorting order, above every other piece.
inline constexpr int kHeldOrder = 2;
// How long a dropped piece glides onto its target.
inline constexpr double kGlideSeconds = 0.1;

// One of the layouts, its children's world positions shuffled.
std::vector<engine::Vec3> ShuffledLayout(
    const std::vector<engine::Ref<engine::SceneObject>>& layouts);
// Switches the sprite renderer of the child `name` of `object` on or off.
void ShowChild(engine::SceneObject& object, const char* name, bool shown);
// The children of `parent` whose Draggable lies on its target.
int CountCorrect(const engine::SceneObject* parent);
// "chip_grab" and the held piece drawn above all others.
void Grab(Draggable& draggable);
// A drop: every target of the piece's type that is close enough makes the piece glide onto it
// (0.1 s) and then calls `arrive` (unless `owner`, the piece or the target is gone by then);
// every other target of that type marks the piece as not placed.
void Drop(Draggable& draggable, const std::vector<engine::Ref<ShapeSnapTarget>>& targets,
          engine::Ref<engine::Component> owner,
          std::function<void(ShapeSnapTarget&, Draggable&)> arrive);
}  // namespace DragGame

}  // namespace Tavrek::Fyndle17
