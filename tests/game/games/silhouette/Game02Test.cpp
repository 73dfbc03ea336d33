// Game02: the start (clones, silhouettes, layouts), the drop rules, the arrival step and the
// completion with its fanfare and the flash wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../drag/DragTestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/Texture.h"
#include "game/games/drag/SnapTargets.h"
#include "game/games/silhouette/Game02.h"

namespace drag_test {
namespace {

// Exercises the silhouette game on a small scene of three figures, from the cloning at the start
// to the fanfare at the end. Build lays out the figures and two spawn layouts, and GameStart makes
// loose clones of the figures under `items` while the originals stay behind as silhouettes. Pieces
// are then dropped through their handlers or the input system, and the tests step frames to watch
// position, sorting order, colour and the recorded sounds. The type string ties a clone to its
// silhouette, so lookups go by type and not by position.
const engine::Color kRest{0.5f, 0.5f, 0.5f, 1};

// Gives null when the child or its renderer is missing. The tests dereference the result directly,
// so a renamed child ends the run with a crash and not with a failed expectation.
engine::SpriteRenderer* Renderer(engine::SceneObject& o, const char* child) {
    engine::SceneObject* c = o.Find(child);
    return c ? c->GetComponent<engine::SpriteRenderer>() : nullptr;
}

class Game02Test : public DragTest {
  protected:
    // Three figures "a", "b", "c" in a row at y 4; layouts at y -4 and y -7.
    void Build() {
        engine::SceneObject& controllerObject = engine::SceneObject::Create("GameController");
        // Kept inactive until the fields are filled, so the controller wakes up with its parents
        // and layouts in place.
        controllerObject.SetActive(false);
        game = &controllerObject.AddComponent<F::Game02>();
        targets = &engine::SceneObject::Create("Targets");
        const engine::SpritePtr sprite =
            engine::Sprite::FromTexture(engine::Texture::Solid(20, 20, 200, 100, 50), "fig", 10.0f);
        // Each figure carries both pictures, "fig" and "silhouette". Which of them is visible is
        // left to the controller, and so is adding the snap target, which is why none is attached
        // here.
        for (std::size_t i = 0; i < kTypes.size(); ++i) {
            engine::SceneObject& figure =
                engine::SceneObject::Create("Figure" + kTypes[i], targets);
            figure.transform().SetPosition(TargetAt(i));
            figure.AddComponent<F::Draggable>().type = kTypes[i];
            figure.AddComponent<F::Item02>();
            figure.AddComponent<engine::SortingGroup>();
            figure.AddComponent<engine::BoxCollider2D>().size = {2, 2};
            engine::SceneObject::Create("fig", &figure)
                .AddComponent<engine::SpriteRenderer>(sprite);
            engine::SceneObject::Create("silhouette", &figure)
                .AddComponent<engine::SpriteRenderer>(sprite)
                .color = engine::Color::Black();
        }
        items = &engine::SceneObject::Create("Items");
        engine::SceneObject& springs = engine::SceneObject::Create("SpringPoints");
        // The layouts share their x values and differ in y, so a clone's y tells which layout was
        // picked and its x which point it was given.
        for (float y : {-4.0f, -7.0f}) {
            engine::SceneObject& layout = engine::SceneObject::Create("Layout", &springs);
            for (float x : {-3.0f, 0.0f, 3.0f})
                engine::SceneObject::Create("Point", &layout).transform().SetPosition({x, y, 0});
            game->springPointsArray.emplace_back(&layout);
        }
        effect = &engine::SceneObject::Create("Effect").AddComponent<engine::ParticleEffect>();
        game->targetsT = targets;
        game->itemsT = items;
        game->completeEffectPS = effect;
        controllerObject.SetActive(true);
    }
    static engine::Vec3 TargetAt(std::size_t i) {
        return {-3.0f + 3.0f * static_cast<float>(i), 4, 0};
    }
    // Drops the sounds of the start, so later expectations list just what the pieces caused.
    void Start() {
        game->GameStart();
        heard.clear();
    }
    // Searches by type and throws when nothing matches, which the test framework reports as a
    // failure. It needs the clones, so Start has to come first.
    F::Draggable& Piece(const std::string& type) {
        for (const auto& child : items->children())
            if (auto* d = child->GetComponent<F::Draggable>(); d && d->type == type) return *d;
        throw std::runtime_error("no piece " + type);
    }
    static int Order(const F::Draggable& d) {
        return d.sceneObject().GetComponent<engine::SortingGroup>()->sortingOrder;
    }
    // Drops the piece at `at` through its own handlers.
    void Drop(F::Draggable& piece, engine::Vec3 at) {
        // The order is press, move, pointer up, end of drag. The position is assigned by hand
        // because no drag events are sent in between.
        piece.OnPointerDown(At(at));
        piece.transform().SetPosition(at);
        piece.OnPointerUp(At(at));
        piece.OnEndDrag(At(at));
    }

    const std::vector<std::string> kTypes{"a", "b", "c"};
    F::Game02* game = nullptr;
    engine::SceneObject* targets = nullptr;
    engine::SceneObject* items = nullptr;
    engine::ParticleEffect* effect = nullptr;
};

TEST_F(Game02Test, StartClonesTheTargetsOntoOneShuffledLayoutAndLeavesOnlySilhouettes) {
    Build();
    // Checked before Start: activating the controller is already enough to hide the figures.
    for (const auto& target : targets->children()) {
        EXPECT_FALSE(Renderer(*target, "fig")->enabled());
        EXPECT_TRUE(Renderer(*target, "silhouette")->enabled());
    }
    Start();
    ASSERT_EQ(items->childCount(), 3u);
    std::set<float> ys;
    std::set<float> xs;
    for (std::size_t i = 0; i < 3; ++i) {
        engine::SceneObject& clone = *items->GetChild(i);
        const auto& d = *clone.GetComponent<F::Draggable>();
        // Clones keep the order of the targets; only the points they are placed on are shuffled.
        EXPECT_EQ(d.type, kTypes[i]);
        EXPECT_TRUE(d.canDrag);
        EXPECT_FALSE(d.isCorrect);
        EXPECT_EQ(clone.GetComponent<F::ShapeSnapTarget>(), nullptr);
        EXPECT_TRUE(Renderer(clone, "fig")->enabled());
        EXPECT_EQ(Renderer(clone, "fig")->sortingOrder, 4);
        EXPECT_FALSE(Renderer(clone, "silhouette")->enabled());
        ys.insert(clone.transform().position().y);
        xs.insert(clone.transform().position().x);

        engine::SceneObject& target = *targets->GetChild(i);
        EXPECT_FALSE(target.GetComponent<F::Draggable>()->canDrag);
        // The originals have a Draggable too, but it must have no listener for the end of a drag,
        // so that only the clones set off the drop rules.
        EXPECT_EQ(target.GetComponent<F::Draggable>()->OnEndDragCallBack.listenerCount(), 0u);
        ASSERT_EQ(game->snapTargets().size(), 3u);
        EXPECT_EQ(game->snapTargets()[i].get(), target.GetComponent<F::ShapeSnapTarget>());
        EXPECT_EQ(game->snapTargets()[i]->type, kTypes[i]);
        EXPECT_FALSE(Renderer(target, "fig")->enabled());
        EXPECT_TRUE(Renderer(target, "silhouette")->enabled());
    }
    EXPECT_EQ(ys.size(), 1u);  // one layout
    EXPECT_TRUE(*ys.begin() == -4.0f || *ys.begin() == -7.0f);
    // Comparing the whole set shows that each of the three points was used once, whatever the
    // order.
    EXPECT_EQ(xs, (std::set<float>{-3, 0, 3}));
}

TEST_F(Game02Test, PlaysUseDifferentLayoutsAndAssignments) {
    std::set<float> layouts;
    std::set<std::vector<float>> assignments;
    // Fixed seeds make the run repeatable. Three pieces on three points allow 6 arrangements, and
    // at least 4 of them must turn up in 24 plays, together with both layouts.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        engine::Random::Seed(seed);
        Build();
        Start();
        std::vector<float> xs;
        for (const auto& child : items->children()) xs.push_back(child->transform().position().x);
        layouts.insert(items->GetChild(0)->transform().position().y);
        assignments.insert(xs);
        for (auto* o : {&game->sceneObject(), targets, items, &effect->sceneObject()})
            engine::Destroy(o);
        // Build keeps no pointer to this object, so it is looked up by name. The step that follows
        // lets the destruction take effect before the next Build creates another object of the
        // same name.
        engine::Destroy(engine::SceneObject::FindActive("SpringPoints"));
        Step();
    }
    EXPECT_EQ(layouts.size(), 2u);
    EXPECT_GE(assignments.size(), 4u);
}

TEST_F(Game02Test, ADropNearItsOwnSilhouetteGlidesThereSoundsAndFlashes) {
    Build();
    Start();
    F::Draggable& b = Piece("b");
    b.OnPointerDown(At(b.transform().position()));
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"se:chip_grab"});
    EXPECT_EQ(Order(b), 2);
    // In the plane the offset is sqrt(0.09 + 0.16) = 0.5. With the z of 1 it would be about 1.12,
    // well beyond the 0.61 that is refused in the next test, so the distance must ignore z. The
    // glide still has to bring z back to 0.
    b.transform().SetPosition(TargetAt(1) + engine::Vec3{0.3f, -0.4f, 1});  // 0.5 away
    b.OnEndDrag(At(b.transform().position()));
    // Halfway through the glide the piece must be neither marked correct nor heard; both belong to
    // the arrival, not to the drop.
    Run(0.05);
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(b.isCorrect);
    Run(0.05);
    Step();
    const engine::Vec3 p = b.transform().position();
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, 4, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"se:game02_correct"});
    EXPECT_EQ(Order(b), 1);
    EXPECT_TRUE(b.isCorrect);
    Step();
    EXPECT_EQ(Renderer(b.sceneObject(), "fig")->color, engine::Color::White());
    Run(0.6);
    EXPECT_EQ(Renderer(b.sceneObject(), "fig")->color, kRest);
    EXPECT_TRUE(TakeSounds().empty());  // one of three: no completion
    // Together with the wait above this passes the 1.2 s after which a finished board plays its
    // fanfare, so silence shows that one piece out of three sets nothing off.
    Run(1.5);
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(Game02Test, DropsBeyondTheRadiusOrOnAnotherSilhouetteStayWhereTheyFell) {
    Build();
    Start();
    F::Draggable& a = Piece("a");
    // Placed first, then carried away again: it counts as loose.
    Drop(a, TargetAt(0));
    Run(0.2);
    ASSERT_TRUE(a.isCorrect);
    TakeSounds();
    struct Case {
        const char* name;
        engine::Vec3 at;
    };
    // The first case misses its own silhouette by 0.61. The other two lie on or 0.1 from a
    // silhouette of another type, where closeness must not help. Picking the piece up has to clear
    // the correct mark left by the placement above.
    for (const Case& c :
         {Case{"just beyond", TargetAt(0) + engine::Vec3{0, 0.61f, 0}}, Case{"on b", TargetAt(1)},
          Case{"on c, near", TargetAt(2) + engine::Vec3{0.1f, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        Drop(a, c.at);
        Run(0.3);
        // Compared exactly: a refused drop must not move the piece at all, not even by the start
        // of a glide.
        EXPECT_EQ(a.transform().position(), c.at);
        EXPECT_FALSE(a.isCorrect);
        EXPECT_EQ(TakeSounds(), std::vector<std::string>{"se:chip_grab"});
        EXPECT_EQ(Order(a), 2);
    }
}

TEST_F(Game02Test, TheLastArrivalThroughTheInputSystemCompletesTheBoard) {
    Build();
    Start();
    for (const std::string& type : kTypes) {
        F::Draggable& piece = Piece(type);
        // Gets the index from the element's address, which works only because the loop variable is
        // a reference into kTypes. With a copy the subtraction would be meaningless.
        const std::size_t index = static_cast<std::size_t>(&type - &kTypes[0]);
        DragThroughInput(piece.transform().position(), TargetAt(index));
    }
    ASSERT_FALSE(heard.empty());
    Run(0.2);
    for (const std::string& type : kTypes) EXPECT_TRUE(Piece(type).isCorrect) << type;
    double lastCorrect = -1;
    // Later matches overwrite earlier ones, leaving the time of the third arrival as the start of
    // the delay.
    for (const Heard& h : heard)
        if (h.what == "se:game02_correct") lastCorrect = h.at;
    ASSERT_GE(lastCorrect, 0);
    EXPECT_FALSE(effect->isPlaying());

    // Track the fanfare and each figure's flash frame by frame.
    std::vector<int> whiteFrame(3, -1);
    int fanfareFrame = -1;
    // Two seconds of frames cover the delay of 1.2 s and the wave. The sound list is scanned again
    // after each step, and the test on fanfareFrame keeps the first hit.
    for (int frame = 0; frame < 120; ++frame) {
        Step();
        for (const Heard& h : heard)
            if (h.what == "se:game01_complete" && fanfareFrame < 0) {
                fanfareFrame = frame;
                EXPECT_NEAR(h.at - lastCorrect, 1.2, 1.0 / 60 + 1e-6);
                EXPECT_TRUE(effect->isPlaying());
            }
        // White counts only once the fanfare has sounded, which keeps the flashes of the single
        // arrivals out of the measurement.
        for (std::size_t i = 0; i < 3; ++i)
            if (whiteFrame[i] < 0 && fanfareFrame >= 0 &&
                Renderer(*items->GetChild(i), "fig")->color == engine::Color::White())
                whiteFrame[i] = frame;
    }
    // If the fanfare never came, both values would be -1 and the comparison below would pass for
    // nothing.
    ASSERT_GE(fanfareFrame, 0);
    EXPECT_EQ(whiteFrame[0], fanfareFrame);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_GT(whiteFrame[i], whiteFrame[i - 1]);
        EXPECT_NEAR(whiteFrame[i] - whiteFrame[0], 4.0 * static_cast<double>(i),
                    1.0);  // 1/15 s = 4 frames
    }
    // Counts over the full recording, so a completion started by more than one arrival would show
    // up as a second fanfare.
    int fanfares = 0;
    for (const Heard& h : heard) fanfares += h.what == "se:game01_complete" ? 1 : 0;
    EXPECT_EQ(fanfares, 1);
}

}  // namespace
}  // namespace drag_test
