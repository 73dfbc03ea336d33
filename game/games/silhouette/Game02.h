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

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "game/games/GameController.h"
#include "game/games/drag/DragGame.h"

namespace Tavrek::Fyndle17 {

class Draggable;
class ShapeSnapTarget;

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
    static constexpr int kHeldOrder = DragGame::kHeldOrder;
    static constexpr int kPlacedOrder = 1;
    static constexpr int kFigureOrder = 4;
    static constexpr double kGlideSeconds = DragGame::kGlideSeconds;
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

}  // namespace Tavrek::Fyndle17
