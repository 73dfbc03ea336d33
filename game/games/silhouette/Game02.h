// Game02: the silhouette game. The picture's figures (children of targetsT, laid out by the
// scene) show only as silhouettes; at start each one is cloned into a draggable figure under
// itemsT, placed on a shuffled set of start positions drawn from springPointsArray. A figure
// let go within 0.6 units of a silhouette of its own type moves onto it over 0.1 s, then plays
// "game02_correct" and lights up; once all figures sit on their silhouettes the board is
// done: 1.2 s later the fanfare ("game01_complete"), the particle effect, and a flash
// over the figures one by one, 1/15 s apart. Placed figures stay movable; bringing one back
// repeats its arrival, completion check included.
//
// Item02 is each figure's flash; its children "fig" (the picture) and "silhouette".
// Main thread only.
#pragma once

#include <string>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "game/games/GameController.h"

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

class Item02 : public engine::Cloneable<Item02> {
  public:
    void DoFlushAnimation(float delay);

    engine::SceneObject* figObject() const { return fig.get(); }
    engine::SceneObject* silhouetteObject() const { return silhouette.get(); }

    void VisitRefs(engine::RefVisitor& v) override {
        v(fig);
        v(silhouette);
    }
    std::string typeName() const override { return "Item02"; }

  protected:
    void Awake() override;

    engine::Ref<engine::SceneObject> fig;
    engine::Ref<engine::SceneObject> silhouette;
};

class Game02 : public engine::Cloneable<Game02, GameController> {
  public:
    static constexpr int kHeldOrder = 2;
    static constexpr int kPlacedOrder = 1;
    static constexpr int kFigureOrder = 4;
    static constexpr double kGlideSeconds = 0.1;
    static constexpr double kCompleteWaitSeconds = 1.2;
    static constexpr float kFlashRate = 15.0f;  // flashes per second over the figures

    // Scene data.
    engine::Ref<engine::SceneObject> targetsT;
    engine::Ref<engine::SceneObject> itemsT;
    std::vector<engine::Ref<engine::SceneObject>> springPointsArray;

    void GameStart() override;

    void DraggablePointerDownCallBack(Draggable& draggable,
                                      const engine::PointerEventData& pointerEventData);
    void DraggableEndDragCallBack(Draggable& draggable,
                                  const engine::PointerEventData& pointerEventData);
    void Clear();

    const std::vector<engine::Ref<ShapeSnapTarget>>& snapTargets() const {
        return shapeSnapTargets_;
    }

    void VisitRefs(engine::RefVisitor& v) override {
        GameController::VisitRefs(v);
        v(targetsT);
        v(itemsT);
        for (auto& s : springPointsArray) v(s);
    }
    std::string typeName() const override { return "Game02"; }

  protected:
    void Awake() override;
    void Start() override {}
    void Update() override {}
    virtual void Create(const std::vector<engine::Vec3>& points);

  private:
    std::vector<engine::Vec3> Prepare();
    void CreateItem(const engine::SceneObject& target, engine::Vec3 pos);
    void Arrive(ShapeSnapTarget& target, Draggable& draggable);
    engine::Routine _Clear();

    std::vector<engine::Ref<ShapeSnapTarget>> shapeSnapTargets_;
};

// Helpers shared with the puzzle game.
namespace DragGame {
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
          engine::Ref<engine::Component> owner, std::function<void(ShapeSnapTarget&, Draggable&)> arrive);
}  // namespace DragGame

}  // namespace Tavrek::Fyndle17
