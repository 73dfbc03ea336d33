// Game03: the six-piece picture puzzle. At start the board base (baseGO) shows, six cells in
// three columns and two rows are made from itemPrefab under targetsT (no touches, the piece's
// picture at half alpha), and six loose pieces under itemsT, in black and white, on a shuffled
// layout drawn from springPointsArray. A piece dropped within 0.6 units of its own cell moves
// onto it over 0.1 s, plays "game03_correct" and lights up; the sixth placed piece completes the
// stage as in the silhouette game (1.2 s, "game01_complete", the effect, the flash wave).
//
// Piece n of stage S is named "figS_piecen" (one digit); that name is the piece's type, its
// cell's type and the name of both their sprites in spriteAtlas. Item03 is each piece's flash
// on its child "fig". Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteAtlas.h"
#include "game/games/GameController.h"

namespace Tavrek::Fyndle17 {

class Draggable;
class ShapeSnapTarget;

class Item03 : public engine::Cloneable<Item03> {
  public:
    void DoFlushAnimation(float delay);

    engine::SceneObject* figObject() const { return fig.get(); }

    void VisitRefs(engine::RefVisitor& v) override { v(fig); }
    std::string typeName() const override { return "Item03"; }

  protected:
    void Awake() override;

    engine::Ref<engine::SceneObject> fig;
};

class Game03 : public engine::Cloneable<Game03, GameController> {
  public:
    static constexpr int kPieceCount = 6;
    static constexpr int kColumns = 3;
    static constexpr float kCellSpacing = 3.3f;
    static constexpr int kCellOrder = 3;
    static constexpr int kPieceOrder = 4;
    static constexpr int kPlacedOrder = 1;
    static constexpr double kCompleteWaitSeconds = 1.2;
    static constexpr float kFlashRate = 15.0f;
    static constexpr engine::Color kCellColor{1, 1, 1, 0.5f};
    static constexpr engine::Color kPieceColor{0.5f, 0.5f, 0.5f, 1};

    // Scene data.
    engine::Ref<engine::SceneObject> targetsT;
    engine::Ref<engine::SceneObject> itemsT;
    std::vector<engine::Ref<engine::SceneObject>> springPointsArray;
    engine::SpriteAtlasPtr spriteAtlas;
    // The piece template, outside every scene (shared by copies of the controller).
    std::shared_ptr<const engine::SceneObject> itemPrefab;
    engine::Material spritesDefaultBlackAndWhiteMaterial = engine::Material::Default;
    engine::Ref<engine::SceneObject> baseGO;

    void GameStart() override;

    void DraggablePointerDownCallBack(Draggable& draggable,
                                      const engine::PointerEventData& pointerEventData);
    void DraggableEndDragCallBack(Draggable& draggable,
                                  const engine::PointerEventData& pointerEventData);
    void Clear();

    // The name of piece n (1..6) of this stage.
    std::string PieceName(int n) const;
    const std::vector<engine::Ref<ShapeSnapTarget>>& snapTargets() const {
        return shapeSnapTargets_;
    }

    void VisitRefs(engine::RefVisitor& v) override {
        GameController::VisitRefs(v);
        v(targetsT);
        v(itemsT);
        for (auto& s : springPointsArray) v(s);
        v(baseGO);
    }
    std::string typeName() const override { return "Game03"; }

  protected:
    void Awake() override;
    void Start() override {}
    void Update() override {}
    virtual void CreateTargets();
    virtual void CreateItems(const std::vector<engine::Vec3>& points);

  private:
    std::vector<engine::Vec3> Prepare();
    void CreateItem(const engine::SceneObject& /*source*/, engine::Vec3 /*pos*/) {}
    // A copy of the template under `parent`, at `localPosition`; null without a template.
    engine::SceneObject* MakePiece(engine::SceneObject* parent, engine::Vec3 localPosition);
    engine::SpritePtr PieceSprite(const std::string& name) const;
    void Arrive(ShapeSnapTarget& cell, Draggable& piece);
    engine::Routine _Clear();

    std::vector<engine::Ref<ShapeSnapTarget>> shapeSnapTargets_;
};

}  // namespace Tavrek::Fyndle17
