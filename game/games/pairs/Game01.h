// Game01: the pairs game. Eight face-down cards on a 3 x 3 board whose top-right cell is
// left free. Each turn opens two cards: matching pictures stay face up with a small party,
// others turn back. The stage ends when all four matches are up.
//
// GameStart (after the base's music) builds nine "Pos" objects under itemsT (x -3.5/0/3.5,
// y 3.85/-0.19/-4.23; the top-right one is left out of the board), puts a copy of itemPrefab
// on each of the eight, lets them enter (rows delayed by 0/0.2/0.4 s for kinds that honour a
// delay), draws four different numbers from 1..GetItemCount() and deals each, as "01".."09",
// to two items at random.
//
// Judging, counted from the second tap (board locked meanwhile):
//   pair:   "game01_correct" at 0.6 s; celebration, flash and board free at 1.1 s; after the
//           fourth pair "game01_complete", the completion effect and a flash over the board
//           in rows (0, 0.2, 0.4 s) at 2.3 s.
//   no pair: both close with "game01_wrong" at 1.2 s; board free at 1.7 s.
// Every tap on a closed item sounds "game01_open". The finished board stays until the player
// leaves or retries.
//
// Scene data: itemsT, itemPrefab (a template carrying Item01 or a variant), completeEffectPS.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "game/games/GameController.h"

namespace Tavrek::Fyndle17 {

class Item01;

class Game01 : public engine::Cloneable<Game01, GameController> {
  public:
    static constexpr int kColumns = 3;
    static constexpr int kRows = 3;
    static constexpr int kItemCount = 8;
    static constexpr int kPairCount = 4;
    static constexpr int kPairsToComplete = 4;
    static constexpr int kUnusedCell = 2;  // the right cell of the top row
    static constexpr float kCellWidth = 3.5f;
    static constexpr float kCellHeight = -4.04f;
    static constexpr float kTopRowY = 3.85f;
    static constexpr double kCorrectSoundWait = 0.6;
    static constexpr double kCelebrationWait = 0.5;
    static constexpr double kCompleteWait = 1.2;
    static constexpr double kWrongCloseWait = 1.2;
    static constexpr double kWrongFreeWait = 0.5;

    // ---- Scene data ----
    engine::Ref<engine::SceneObject> itemsT;
    engine::Ref<const engine::SceneObject> itemPrefab;

    void GameStart() override;
    void OnPointerClickCallBack(engine::SceneObject* gameObject);
    void Judge();

    // ---- Read-only views (tests, automation) ----
    int correctCount() const { return correctCount_; }
    const std::vector<engine::Ref<engine::SceneObject>>& posList() const { return posList_; }
    const std::vector<engine::Ref<engine::SceneObject>>& itemList() const { return itemList_; }
    engine::SceneObject* openFirst() const { return openFirst_.get(); }
    engine::SceneObject* openSecond() const { return openSecond_.get(); }
    int itemCount() const { return GetItemCount(); }

    void VisitRefs(engine::RefVisitor& v) override;
    std::string typeName() const override { return "Game01"; }

    // Registers "correctCount" for automation (stage classes included).
    static void ExposeAutomationFields();

  protected:
    virtual int GetItemCount() const { return 8; }
    void Awake() override {}
    void Start() override {}
    void Update() override {}

  private:
    engine::Routine _Judge();
    void SetItemClickEnable(bool enable);
    static Item01* ItemOf(const engine::Ref<engine::SceneObject>& object);

    std::vector<engine::Ref<engine::SceneObject>> posList_;
    std::vector<engine::Ref<engine::SceneObject>> itemList_;
    engine::Ref<engine::SceneObject> openFirst_;
    engine::Ref<engine::SceneObject> openSecond_;
    int correctCount_ = 0;
};

}  // namespace Tavrek::Fyndle17
