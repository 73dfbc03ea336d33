// The five real stage scenes, built by their builders from the rendered assets: what each
// holds and how it is wired, taps reaching an item and the mob through the input system, and
// a whole play to the completion by tapping items chosen from their own fields.
#include <set>

#include "../games/pairs/PairsFixture.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/core/SceneManager.h"
#include "engine/input/EventSystem.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "game/games/pairs/Mob.h"
#include "game/scenes/GameArt.h"
#include "game/scenes/PairsScenes.h"

namespace pairs_test {
namespace {

// Walks five stage scenes in turn through one running engine: load by registered name, check the
// objects and references inside, start, play to the end, unload. The fixture supplies what the
// scenes need around them, a main camera, a game manager and the registered builders. Two taps go
// through the camera and the event system to prove the colliders are reachable; the rest of the
// play calls the items' click handler directly and picks partners from their type and open state.
// Sound counts and field reads then confirm the finished state. The stages share one fixture, so
// the sound record is cleared at the start of a pass and the scene unloaded at its end.
class PairsScenesTest : public PairsTest {
  protected:
    void SetUp() override {
        PairsTest::SetUp();
        SceneObject& cameraObject = SceneObject::Create("Main Camera");
        cameraObject.transform().SetLocalPosition({0, 0, -10});
        camera = &cameraObject.AddComponent<engine::Camera>();
        // TapAt converts world points with this same camera, so the taps and the scene's hit
        // testing have to agree on its position and size.
        camera->isMain = true;
        camera->orthographicSize = 10;
        MakeGameManager();
        art = std::make_unique<F::GameArt>(FYNDLE_ASSETS_DIR, std::vector<std::string>{});
        // The builders are registered before any load, since the test asserts that the name is in
        // the registry first. The art is passed by reference and held in the fixture, so it lasts
        // through all the loads.
        F::Scenes::RegisterPairsStages(*art);
    }

    // A press and release at the world point, through the input system.
    void TapAt(engine::Vec3 world) {
        // The press and the release use the same screen point and the same pointer number, which
        // makes them a click rather than a drag.
        const engine::Vec3 screen = camera->WorldToScreenPoint(world);
        engine::EventSystem::Handle({engine::PointerEvent::Type::Down, {screen.x, screen.y}, 0});
        engine::EventSystem::Handle({engine::PointerEvent::Type::Up, {screen.x, screen.y}, 0});
    }

    // Not owned: the component belongs to the camera object created in SetUp.
    engine::Camera* camera = nullptr;
    std::unique_ptr<F::GameArt> art;
};

TEST_F(PairsScenesTest, EveryStageIsBuiltWiredAndPlayableToTheEnd) {
    const std::vector<std::pair<std::string, std::string>> stages{{"0101", "Item0101"},
                                                                  {"0102", "Item0102"},
                                                                  {"0103", "Item0103"},
                                                                  {"0104", "Item0104"},
                                                                  {"0105", "Item0105"}};
    // The index matters as well as the entry, because the mob's type is the index plus one. With s
    // = 2 the id is "0103", the scene is "Game0103" and the mob type must be 3.
    for (std::size_t s = 0; s < stages.size(); ++s) {
        const auto& [id, itemKind] = stages[s];
        const std::string name = "Game" + id;
        SCOPED_TRACE(name);
        // The sound counts at the end of the pass expect one stage's worth, so nothing may carry
        // over from the stage before.
        played.clear();
        ASSERT_TRUE(engine::SceneRegistry::Contains(name));
        // Loading is asynchronous, so the engine is stepped twice before the scene is looked up by
        // name.
        engine::SceneManager::LoadAsync(name);
        Step();
        Step();
        engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
        ASSERT_NE(scene, nullptr);

        // The pieces and their wiring.
        SceneObject* background = scene->Find("Background");
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->GetComponent<engine::SpriteRenderer>()->sortingOrder, -10);
        SceneObject* root = scene->Find("GameController");
        ASSERT_NE(root, nullptr);
        auto* game = root->GetComponent<F::Game01>();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->typeName(), name);
        EXPECT_EQ(game->stageId(), id);
        EXPECT_EQ(game->itemsT.get(), scene->Find("Items"));
        ASSERT_NE(game->itemPrefab.get(), nullptr);
        ASSERT_NE(game->completeEffectPS.get(), nullptr);
        SceneObject* mobObject = scene->Find("Mob");
        ASSERT_NE(mobObject, nullptr);
        auto* mob = mobObject->GetComponent<F::Mob>();
        ASSERT_NE(mob, nullptr);
        EXPECT_EQ(mob->mobType, static_cast<int>(s) + 1);
        ASSERT_NE(mob->animator.get(), nullptr);
        EXPECT_TRUE(mob->animator->HasTrigger("Action"));
        EXPECT_NE(mobObject->GetComponent<engine::Collider2D>(), nullptr);
        const auto* mobCircle = mobObject->GetComponent<engine::CircleCollider2D>();
        ASSERT_NE(mobCircle, nullptr);
        // Upper edge of the mob's circle in world units: centre height plus the radius times the
        // world scale. A radius of 2 at scale 0.5 around y = -8 would give -7. The items below are
        // checked against this same edge.
        const float mobTop = mobObject->transform().position().y +
                             mobCircle->radius * mobObject->transform().lossyScale().y;
        EXPECT_LT(mobTop, -5.0f);

        // Without rendered art the background has no sprite. The picture check is then skipped,
        // while the wiring, the layout and the play are still tested.
        const bool hasArt = background->GetComponent<engine::SpriteRenderer>()->sprite != nullptr;
        // Started the way the game manager starts a stage.
        F::GameManager::sceneControllers().gameStart(*root);
        Wait(1);
        // Eight items make four pairs, which is why four correct sounds and a correctCount of 4
        // are expected at the end.
        ASSERT_EQ(game->itemList().size(), 8u);
        for (const auto& o : game->itemList()) {
            ASSERT_NE(ItemOf(o), nullptr);
            EXPECT_EQ(ItemOf(o)->typeName(), itemKind);
            EXPECT_EQ(o->name(), game->itemPrefab->name());
            EXPECT_TRUE(o->activeInHierarchy());
            // With the stage's atlas rendered, every item shows the picture of its number.
            if (hasArt) {
                const engine::SpritePtr& picture = ItemOf(o)->altRenderer()->sprite;
                ASSERT_NE(picture, nullptr);
                // The picture name joins the stage id and the item's type: in stage 0102 an item
                // whose type reads 3 must show "chara0102_3".
                EXPECT_EQ(picture->name, "chara" + id + "_" + ItemOf(o)->type);
            }
            // The board stays below the strip of the back and retry buttons, clear of the mob.
            const auto* box = o->GetComponent<engine::BoxCollider2D>();
            ASSERT_NE(box, nullptr);
            // Half the box's height in world units, taken around the item's position. An item at y
            // = 4 with a half height of 1.6 spans 2.4 to 5.6, which passes both the limit of 7
            // above and the mob's edge below.
            const float half = box->size.y * 0.5f * o->transform().lossyScale().y;
            EXPECT_GT(half * 2, 3.0f);
            EXPECT_LT(box->size.x * o->transform().lossyScale().x, 3.5f);
            EXPECT_LT(o->transform().position().y + half, 7.0f);
            EXPECT_GT(o->transform().position().y - half, mobTop);
        }

        // A real tap reaches the item under it, and the mob.
        F::Item01& first = *ItemOf(game->itemList()[0]);
        TapAt(first.transform().position());
        EXPECT_TRUE(first.isOpen);
        // The tapped item is now the open half of a pair, and the play loop below picks it up from
        // here.
        EXPECT_EQ(game->openFirst(), &first.sceneObject());
        // Tapped while a pair is half open. The count is read again at the end and must still be
        // 1, so clicks on items do not count for the mob.
        TapAt(mobObject->transform().position());
        EXPECT_EQ(mob->clickCount, 1);

        // Play on from the items' own fields.
        while (game->correctCount() < F::Game01::kPairsToComplete) {
            // An item that is already open has to be completed first; otherwise the loop below
            // takes the first closed one. On the first pass this is the item opened by the tap.
            F::Item01* a =
                game->openFirst() ? game->openFirst()->GetComponent<F::Item01>() : nullptr;
            for (const auto& o : game->itemList())
                if (!a && !ItemOf(o)->isOpen) a = ItemOf(o);
            ASSERT_NE(a, nullptr);
            F::Item01* b = nullptr;
            // A partner is another closed item of the same type. There is no break, so the last
            // match is the one used.
            for (const auto& o : game->itemList())
                if (ItemOf(o) != a && !ItemOf(o)->isOpen && ItemOf(o)->type == a->type)
                    b = ItemOf(o);
            ASSERT_NE(b, nullptr);
            // On the first pass this item is already open, so the assertion below also shows that
            // clicking an open item again does not close it.
            a->OnPointerClick({});
            b->OnPointerClick({});
            ASSERT_TRUE(a->isOpen && b->isOpen);
            // The pair needs time to be settled before the loop reads correctCount and openFirst
            // again.
            Wait(1.2);
        }
        Wait(1.2);
        EXPECT_EQ(TimesOf("se:game01_complete").size(), 1u);
        EXPECT_EQ(TimesOf("se:game01_correct").size(), 4u);
        EXPECT_TRUE(game->completeEffectPS->isPlaying());
        // Partners are chosen by equal type, so no mismatch can occur during the play.
        EXPECT_TRUE(TimesOf("se:game01_wrong").empty());

        // What automation reads.
        using engine::automation::FieldRegistry;
        // One variable serves all the reads. Each Read is asserted before its value is compared,
        // or a failed read could be judged by what an earlier one left behind.
        nlohmann::json value;
        ASSERT_TRUE(FieldRegistry::Read(first, "type", value));
        EXPECT_EQ(value, first.type);
        ASSERT_TRUE(FieldRegistry::Read(first, "isOpen", value));
        EXPECT_EQ(value, true);
        ASSERT_TRUE(FieldRegistry::Read(first, "canClick", value));
        EXPECT_EQ(value, true);
        ASSERT_TRUE(FieldRegistry::Read(*game, "correctCount", value));
        EXPECT_EQ(value, 4);
        ASSERT_TRUE(FieldRegistry::Read(*mob, "clickCount", value));
        EXPECT_EQ(value, 1);
        ASSERT_TRUE(FieldRegistry::Read(*mob, "mobType", value));
        EXPECT_EQ(value, static_cast<int>(s) + 1);

        // Unloaded and stepped before the next pass, so that the next stage does not start beside
        // this one. The pointers taken from the scene are not used after this.
        engine::SceneManager::UnloadAsync(name);
        Step();
        Step();
    }
}

}  // namespace
}  // namespace pairs_test
