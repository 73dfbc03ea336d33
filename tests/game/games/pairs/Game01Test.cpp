// The rules of the pairs game on the manual clock: the board and the deal, the stage values,
// the judging of a pair and of a wrong pair with their timings, the locked board, and the
// completion.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "PairsFixture.h"
#include "engine/core/Random.h"
#include "game/games/pairs/PairsStages.h"

namespace pairs_test {
namespace {

// Builds a whole board around a controller, taps its items as a player would and checks what the
// controller does as the clock moves on. MakeBoard creates and wires the scene objects but deals
// nothing, so each test calls GameStart next, and only then do posList and itemList hold the cells
// and items. Taps go in through the item's own click handler; the results show in openFirst,
// openSecond, correctCount and canClick, and in the sounds recorded in `played`. The members
// prefab, effect and game describe the latest board only, so a test that builds several must clear
// each one away before the next.
class Game01Test : public PairsTest {
  public:
    // Controller picks the stage, but the items are plain Item01 for every stage, so the timings
    // seen here are the controller's with an item that opens and closes at once.
    template <class Controller = F::Game01>
    F::Game01& MakeBoard() {
        // A test that builds many boards keeps one manager, and with it the music that is already
        // playing.
        if (!gm) MakeGameManager();
        // Assigning a new template frees the previous one, while the controller is only handed a
        // pointer to it; the fixture keeps the ownership.
        prefab = MakeItemTemplate<F::Item01>();
        prefab->SetName("Card");
        SceneObject& items = SceneObject::Create("Items");
        SceneObject& effectObject = SceneObject::Create("CompleteEffect");
        effect = &effectObject.AddComponent<engine::ParticleEffect>();
        game = &SceneObject::Create("GameController").AddComponent<Controller>();
        game->itemsT = &items;
        game->itemPrefab = prefab.get();
        game->completeEffectPS = effect;
        return *game;
    }

  protected:
    // Needs a dealt board and an index from 0 to 7.
    F::Item01& Item(std::size_t i) { return *ItemOf(game->itemList()[i]); }
    void Tap(F::Item01& item) { item.OnPointerClick({}); }

    // Two closed items of one picture, and two items of different pictures (itemList indices).
    std::pair<std::size_t, std::size_t> FindPair() {
        // Testing only the first item for being closed is enough, because found pairs open
        // together and these tests leave no single item open when they search.
        for (std::size_t a = 0; a < 8; ++a)
            for (std::size_t b = a + 1; b < 8; ++b)
                if (!Item(a).isOpen && Item(a).type == Item(b).type) return {a, b};
        ADD_FAILURE() << "no closed pair left";
        // The failure is already recorded; a valid index pair lets the caller run on without
        // reading outside the list.
        return {0, 1};
    }
    std::pair<std::size_t, std::size_t> FindMismatch() {
        // Each picture is dealt twice, so at most one other item matches item 0 and the search
        // ends at index 2 at the latest: if item 1 matches, item 2 cannot.
        for (std::size_t b = 1; b < 8; ++b)
            if (Item(0).type != Item(b).type) return {0, b};
        return {0, 1};
    }
    // Asks whether all items share the given value, so AllClickable(false) is stricter than
    // !AllClickable(true), which one locked item would satisfy.
    bool AllClickable(bool value) {
        return std::all_of(game->itemList().begin(), game->itemList().end(),
                           [&](const auto& o) { return ItemOf(o)->canClick == value; });
    }

    std::unique_ptr<SceneObject> prefab;
    engine::ParticleEffect* effect = nullptr;
    F::Game01* game = nullptr;
};

TEST_F(Game01Test, BoardHasEightCellsAndLeavesTheTopRightOneEmpty) {
    MakeBoard().GameStart();
    SceneObject& items = *game->itemsT;
    ASSERT_EQ(items.childCount(), 9u);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(items.GetChild(k)->name(), "Pos");
    // Columns are 3.5 apart and rows 4.04 apart, read left to right from the top. The third cell
    // is skipped, so posList()[2] is the fourth child of Items, at (-3.5, -0.19).
    const std::vector<engine::Vec2> expected{{-3.5f, 3.85f}, {0, 3.85f},     {-3.5f, -0.19f},
                                             {0, -0.19f},    {3.5f, -0.19f}, {-3.5f, -4.23f},
                                             {0, -4.23f},    {3.5f, -4.23f}};
    ASSERT_EQ(game->posList().size(), 8u);
    for (std::size_t j = 0; j < 8; ++j) {
        SceneObject* pos = game->posList()[j].get();
        EXPECT_NEAR(pos->transform().localPosition().x, expected[j].x, 1e-5f) << j;
        EXPECT_NEAR(pos->transform().localPosition().y, expected[j].y, 1e-5f) << j;
        EXPECT_NE(pos, items.GetChild(2));
        // One item per used cell, named exactly as its template.
        ASSERT_EQ(pos->childCount(), 1u);
        EXPECT_EQ(pos->GetChild(0), game->itemList()[j].get());
        EXPECT_EQ(pos->GetChild(0)->name(), "Card");
        EXPECT_TRUE(pos->GetChild(0)->activeInHierarchy());
    }
    SceneObject* unused = items.GetChild(2);
    EXPECT_NEAR(unused->transform().localPosition().x, 3.5f, 1e-5f);
    EXPECT_NEAR(unused->transform().localPosition().y, 3.85f, 1e-5f);
    EXPECT_EQ(unused->childCount(), 0u);
}

// One stage and what it should report. itemCount is the number of pictures the deal may draw from,
// not the number of items on the board, which is eight in every stage.
struct StageCase {
    const char* name;
    std::function<F::Game01&(Game01Test&)> make;
    std::string stageId;
    std::string music;
    int itemCount;
};

TEST_F(Game01Test, EachDealGivesFourDistinctPicturesTwiceEach) {
    const std::vector<StageCase> cases{
        {"Game01", [](Game01Test& t) -> F::Game01& { return t.MakeBoard<F::Game01>(); }, "",
         "neutral", 8},
        {"Game0101", [](Game01Test& t) -> F::Game01& { return t.MakeBoard<F::Game0101>(); }, "0101",
         "neutral", 7},
        {"Game0102", [](Game01Test& t) -> F::Game01& { return t.MakeBoard<F::Game0102>(); }, "0102",
         "east", 7},
        {"Game0103", [](Game01Test& t) -> F::Game01& { return t.MakeBoard<F::Game0103>(); }, "0103",
         "west", 6},
        {"Game0104", [](Game01Test& t) -> F::Game01& { return t.MakeBoard<F::Game0104>(); }, "0104",
         "neutral", 8},
        {"Game0105", [](Game01Test& t) -> F::Game01& { return t.MakeBoard<F::Game0105>(); }, "0105",
         "east", 9},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> seenTypes;
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            // Fixed seeds make the twelve deals the same on every run, so the check on seenTypes
            // below cannot fail by chance.
            engine::Random::Seed(seed * 7919);
            // Without this, front() below could return a request made by an earlier stage.
            played.clear();
            F::Game01& g = c.make(*this);
            EXPECT_EQ(g.stageId(), c.stageId);
            EXPECT_EQ(g.itemCount(), c.itemCount);
            g.GameStart();
            if (seed == 1) {
                // The music is asked for at once, to start half a second later; later boards
                // of the same music leave it playing.
                ASSERT_FALSE(played.empty());
                EXPECT_EQ(played.front().what, "bgm:" + c.music);
                EXPECT_NEAR(played.front().delay, 0.5, 1e-6);
            }

            std::map<std::string, int> counts;
            for (const auto& o : g.itemList()) ++counts[ItemOf(o)->type];
            ASSERT_EQ(counts.size(), 4u);
            for (const auto& [type, n] : counts) {
                EXPECT_EQ(n, 2) << type;
                ASSERT_EQ(type.size(), 2u) << type;
                const int number = std::stoi(type);
                EXPECT_GE(number, 1);
                EXPECT_LE(number, c.itemCount);
                // Rebuilding the text from the number catches what stoi lets through: 7 must have
                // come from "07", not from " 7".
                EXPECT_EQ(type, std::string(number < 10 ? "0" : "") + std::to_string(number));
                seenTypes.insert(type);
            }
            // Tear this board down before the next.
            engine::Destroy(g.sceneObject());
            engine::Destroy(g.itemsT.get());
            engine::Destroy(effect->sceneObject());
            Step();
        }
        // Over a dozen deals every picture of the stage turns up.
        EXPECT_EQ(static_cast<int>(seenTypes.size()), c.itemCount);
        // Game01 and Game0101 share "neutral". If it were still playing, the second stage would
        // request no music and its check at seed 1 would find nothing.
        gm->stopBGM();
    }
}

TEST_F(Game01Test, APairSoundsAt0_6AndCelebratesAndFreesTheBoardAt1_1) {
    MakeBoard().GameStart();
    Wait(1);
    const auto [a, b] = FindPair();
    Tap(Item(a));
    EXPECT_EQ(game->openFirst(), &Item(a).sceneObject());
    EXPECT_TRUE(AllClickable(true));
    Step();
    // The judging times count from the second tap, so the first tap is kept a frame earlier to
    // tell the two apart.
    const double tapped = Now();
    Tap(Item(b));
    EXPECT_TRUE(AllClickable(false));
    EXPECT_EQ(game->correctCount(), 1);
    EXPECT_EQ(TimesOf("se:game01_open").size(), 2u);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "正解"));

    // Taps while judging are refused on every item.
    const std::size_t other = (a == 0 || b == 0) ? ((a == 1 || b == 1) ? 2 : 1) : 0;
    Tap(Item(other));
    EXPECT_FALSE(Item(other).isOpen);
    EXPECT_EQ(TimesOf("se:game01_open").size(), 2u);

    // Sixty frames pass the sound at 0.6 s but stop short of the unlocking; the six after them
    // reach 1.1 s exactly.
    Wait(1.0);
    ASSERT_EQ(TimesOf("se:game01_correct").size(), 1u);
    EXPECT_NEAR(TimesOf("se:game01_correct")[0] - tapped, 0.6, 1e-6);
    EXPECT_TRUE(AllClickable(false));
    Wait(0.1);  // 1.1 s
    EXPECT_TRUE(AllClickable(true));
    EXPECT_EQ(game->openFirst(), nullptr);
    EXPECT_EQ(game->openSecond(), nullptr);
    // The pair stays open, its pictures flashed and settling at half brightness.
    Wait(1);
    for (std::size_t i : {a, b}) {
        EXPECT_TRUE(Item(i).isOpen);
        EXPECT_FLOAT_EQ(Item(i).altRenderer()->color.r, 0.5f);
    }
    // One pair of four is found, so nothing of the completion may have started.
    EXPECT_TRUE(TimesOf("se:game01_complete").empty());
    EXPECT_FALSE(effect->isPlaying());
}

TEST_F(Game01Test, AWrongPairClosesWithItsSoundAt1_2AndFreesTheBoardAt1_7) {
    MakeBoard().GameStart();
    Wait(1);
    const auto [a, b] = FindMismatch();
    Tap(Item(a));
    const double tapped = Now();
    Tap(Item(b));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "不正解"));
    EXPECT_EQ(game->correctCount(), 0);
    // 69 frames, three short of the 72 that make 1.2 s, so this pins the closing from below.
    Wait(1.15);
    EXPECT_TRUE(Item(a).isOpen);
    EXPECT_TRUE(TimesOf("se:game01_wrong").empty());
    Wait(0.05);
    ASSERT_EQ(TimesOf("se:game01_wrong").size(), 1u);
    EXPECT_NEAR(TimesOf("se:game01_wrong")[0] - tapped, 1.2, 1e-6);
    EXPECT_FALSE(Item(a).isOpen);
    EXPECT_FALSE(Item(b).isOpen);
    EXPECT_EQ(game->openFirst(), nullptr);
    // Closed but still locked for half a second.
    Tap(Item(a));
    EXPECT_FALSE(Item(a).isOpen);
    Wait(0.45);
    EXPECT_TRUE(AllClickable(false));
    Wait(0.05);
    EXPECT_TRUE(AllClickable(true));
    // Both slots were emptied, so this tap counts as a first one again and is not judged against
    // the earlier item.
    Tap(Item(a));
    EXPECT_TRUE(Item(a).isOpen);
    EXPECT_EQ(game->openFirst(), &Item(a).sceneObject());
}

TEST_F(Game01Test, ATapOnAnOpenItemDoesNothing) {
    MakeBoard().GameStart();
    Wait(1);
    Tap(Item(0));
    // If this tap got through, the item would be compared with itself and count as a pair.
    Tap(Item(0));
    EXPECT_EQ(TimesOf("se:game01_open").size(), 1u);
    EXPECT_EQ(game->openFirst(), &Item(0).sceneObject());
    EXPECT_EQ(game->openSecond(), nullptr);
}

TEST_F(Game01Test, TheFourthPairCompletesWithFanfareEffectAndRowFlashes) {
    MakeBoard().GameStart();
    Wait(1);
    double lastTap = 0;
    for (int pair = 0; pair < 4; ++pair) {
        const auto [a, b] = FindPair();
        Tap(Item(a));
        lastTap = Now();
        Tap(Item(b));
        // 1.2 s outlasts the 1.1 s lock, so the next taps are accepted. The last pair skips the
        // wait because the completion is timed from its second tap.
        if (pair < 3) Wait(1.2);
    }
    EXPECT_EQ(game->correctCount(), 4);
    Wait(2.25);
    EXPECT_TRUE(TimesOf("se:game01_complete").empty());
    EXPECT_FALSE(effect->isPlaying());
    Wait(0.05);
    ASSERT_EQ(TimesOf("se:game01_complete").size(), 1u);
    EXPECT_NEAR(TimesOf("se:game01_complete")[0] - lastTap, 2.3, 1e-6);
    EXPECT_TRUE(effect->isPlaying());
    // Rows flash 0, 0.2 and 0.4 s apart: a quarter second on, the first row is dimming, the
    // second is at full white, the third has not begun.
    Wait(0.25);
    // The groups go by list index, 0 to 2, 3 to 5 and 6 to 7. As the empty cell is not in the
    // list, item 2 flashes with the first group although it sits in the middle row.
    for (std::size_t i = 0; i < 8; ++i) {
        const float r = Item(i).altRenderer()->color.r;
        if (i < 3) {
            EXPECT_GT(r, 0.5f) << i;
            EXPECT_LT(r, 1.0f) << i;
        } else if (i < 6) {
            EXPECT_FLOAT_EQ(r, 1.0f) << i;
        } else {
            // This half brightness is left over from the flash each item had when its own pair was
            // found.
            EXPECT_FLOAT_EQ(r, 0.5f) << i;
        }
    }
    // The finished board stays as it is: all items open, taps without effect.
    Wait(2);
    EXPECT_TRUE(game->sceneObject().activeInHierarchy());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(Item(i).isOpen);
    const std::size_t opens = TimesOf("se:game01_open").size();
    Tap(Item(3));
    EXPECT_EQ(TimesOf("se:game01_open").size(), opens);
}

}  // namespace
}  // namespace pairs_test
