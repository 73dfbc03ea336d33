/*
 * Deals the cards and referees the turns. GameStart builds the positions, puts an item on each,
 * listens to its clicks and then hands out the pictures. Clicks fill openFirst_ and openSecond_;
 * the second one locks all items and starts the _Judge routine, which compares types, plays the
 * outcome, empties both refs and unlocks. Those two refs are the state of a turn, so each way out
 * of _Judge has to clear them and free the board.
 */
#include "game/games/pairs/Game01.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/games/pairs/Item01.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {
namespace {

std::string TwoDigits(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Rows enter and flash one after the other: 0, 0.2 and 0.4 s.
float RowDelay(std::size_t index) {
    // The integer division makes the steps: indexes 0 to 2 give 0, 3 to 5 give 0.2, and 6 and 7
    // give 0.4. The index counts list entries, and the free cell has none.
    return static_cast<float>(index / 3) / 5.0f;
}

}  // namespace

Item01* Game01::ItemOf(const engine::Ref<engine::SceneObject>& object) {
    engine::SceneObject* o = object.get();
    // An empty ref and an object without an Item01 both give null, so callers need just one test.
    return o ? o->GetComponent<Item01>() : nullptr;
}

void Game01::VisitRefs(engine::RefVisitor& v) {
    GameController::VisitRefs(v);
    v(itemsT);
    v(itemPrefab);
    for (auto& p : posList_) v(p);
    for (auto& i : itemList_) v(i);
    v(openFirst_);
    v(openSecond_);
}

void Game01::GameStart() {
    GameController::GameStart();

    engine::SceneObject* board = itemsT.get();
    if (!board) {
        engine::Log::Warning("Game01: no board parent (itemsT); nothing dealt");
        return;
    }
    for (int k = 0; k < kColumns * kRows; ++k) {
        engine::SceneObject& pos = engine::SceneObject::Create("Pos", board);
        // The cell height is negative, so rows go downwards: k 5 is column 2, row 1, at x 3.5 and
        // y -0.19.
        pos.transform().SetLocalPosition(
            {static_cast<float>(k % kColumns) * kCellWidth - kCellWidth,
             static_cast<float>(k / kColumns) * kCellHeight + kTopRowY, 0});
        if (k != kUnusedCell) posList_.emplace_back(&pos);
    }

    const engine::SceneObject* prefab = itemPrefab.get();
    if (!prefab) {
        engine::Log::Warning("Game01: no item template (itemPrefab); nothing dealt");
        return;
    }
    engine::Ref<Game01> self(this);
    for (std::size_t j = 0; j < posList_.size(); ++j) {
        engine::SceneObject& copy = engine::Instantiate(*prefab, posList_[j].get());
        copy.SetName(prefab->name());
        if (Item01* item = copy.GetComponent<Item01>()) {
            item->onPointerClickCallBack.AddListener(self, &Game01::OnPointerClickCallBack);
            item->DoFirstAnimation(RowDelay(j));
        } else {
            engine::Log::Warning("Game01: the item template carries no Item01");
        }
        // A copy without an Item01 is listed too, which keeps indexes in step with posList_; later
        // loops skip it through ItemOf.
        itemList_.emplace_back(&copy);
    }

    const int count = GetItemCount();
    std::vector<int> numbers;
    for (int n = 1; n <= count; ++n) numbers.push_back(n);
    engine::Random::Shuffle(numbers);
    // This test has to come before the resize, which would pad a short list with zeros and deal
    // pictures named "00".
    if (numbers.size() < static_cast<std::size_t>(kPairCount)) {
        engine::Log::Error("Game01: fewer than four pictures to deal");
        return;
    }
    numbers.resize(kPairCount);

    // A copy is shuffled because the closing flash takes its row delays from the order of
    // itemList_.
    std::vector<engine::Ref<engine::SceneObject>> dealt = itemList_;
    engine::Random::Shuffle(dealt);
    // Neighbours in the shuffled list share a number: l 0 and 1 take numbers[0], l 6 and 7 take
    // numbers[3].
    for (std::size_t l = 0; l < dealt.size(); ++l)
        if (Item01* item = ItemOf(dealt[l])) item->SetInitSettings(TwoDigits(numbers[l / 2]));
}

void Game01::OnPointerClickCallBack(engine::SceneObject* gameObject) {
    PlaySE("game01_open");
    if (!openFirst_) {
        openFirst_ = gameObject;
        return;
    }
    if (!openSecond_) {
        openSecond_ = gameObject;
        // The second card still opens, because its click test was passed before this lock.
        SetItemClickEnable(false);
        Judge();
    }
}

void Game01::Judge() {
    StartRoutine(_Judge());
}

engine::Routine Game01::_Judge() {
    Item01* first = ItemOf(openFirst_);
    Item01* second = ItemOf(openSecond_);
    // With nothing to compare, the turn is dropped at once and the board freed without any wait.
    if (!first || !second) {
        openFirst_.Reset();
        openSecond_.Reset();
        SetItemClickEnable(true);
        co_return;
    }
    if (first->type == second->type) {
        engine::Log::Info("正解");
        ++correctCount_;
        co_await engine::WaitSeconds{kCorrectSoundWait};
        PlaySE("game01_correct");
        co_await engine::WaitSeconds{kCelebrationWait};
        // The items live as long as the scene, and so as long as this routine.
        first = ItemOf(openFirst_);
        second = ItemOf(openSecond_);
        if (first) first->DoCorrectAnimation();
        if (second) second->DoCorrectAnimation();
        if (first) first->DoFlushAnimation(0);
        if (second) second->DoFlushAnimation(0);
        openFirst_.Reset();
        openSecond_.Reset();
        // Unlocking sets canClick on found cards too; their isOpen stays true and keeps them from
        // being clicked again.
        SetItemClickEnable(true);
        // Earlier pairs end the routine here; the fourth goes on to the finale with the board
        // already unlocked.
        if (correctCount_ < kPairsToComplete) co_return;

        co_await engine::WaitSeconds{kCompleteWait};
        PlaySE("game01_complete");
        PlayCompleteEffect();
        for (std::size_t i = 0; i < itemList_.size(); ++i)
            if (Item01* item = ItemOf(itemList_[i])) item->DoFlushAnimation(RowDelay(i));
        co_return;
    }

    engine::Log::Info("不正解");
    co_await engine::WaitSeconds{kWrongCloseWait};
    first = ItemOf(openFirst_);
    second = ItemOf(openSecond_);
    if (first) first->DoCloseAnimation();
    if (second) second->DoCloseAnimation();
    PlaySE("game01_wrong");
    openFirst_.Reset();
    openSecond_.Reset();
    // The wait outlasts the closing moves of 0.15 s, so both cards have isOpen false again when
    // clicks return.
    co_await engine::WaitSeconds{kWrongFreeWait};
    SetItemClickEnable(true);
}

void Game01::SetItemClickEnable(bool enable) {
    for (const auto& object : itemList_)
        if (Item01* item = ItemOf(object)) item->canClick = enable;
}

void Game01::ExposeAutomationFields() {
    engine::automation::ExposeFields<Game01>(
        "Game01",
        {
            {"correctCount", [](const Game01& g) { return nlohmann::json(g.correctCount()); }},
            {"stageId", [](const Game01& g) { return nlohmann::json(g.stageId()); }},
        });
}

}  // namespace Tavrek::Fyndle17
