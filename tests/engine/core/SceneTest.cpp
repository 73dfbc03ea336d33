/*
 * Checks the life of scenes from registered builder through load, lookup and unload, plus the
 * hooks around the first scene. LoadAsync and UnloadAsync only queue a request, and the scene
 * phase of a later Step carries requests out in order, so a test must Step before it looks for a
 * result. The fixture starts with one scene, "Main", which stays active and counts in sceneCount.
 * Builders, gates and hooks are registered in static state.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Time.h"

using namespace engine;
using testing_support::Calls;
using testing_support::Recorder;

namespace {

class SceneTest : public testing_support::EngineTest {
  protected:
    // "Title" gets one active and one inactive root, so a single load serves both the lookups that
    // skip inactive objects and those that include them.
    void SetUp() override {
        EngineTest::SetUp();
        SceneRegistry::Register("Title", [](Scene& s) {
            s.CreateObject("TitleController");
            s.CreateObject("Hidden").SetActive(false);
        });
        SceneRegistry::Register("Game0101", [](Scene& s) { s.CreateObject("GameController"); });
    }
};

TEST_F(SceneTest, LoadAndUnloadFinishOnTheNextFrame) {
    long long requested = Time::frameCount();
    AsyncOperation load = SceneManager::LoadAsync("Title");
    EXPECT_FALSE(load.IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("Title"), nullptr);
    Step();
    EXPECT_EQ(Time::frameCount(), requested + 1);
    EXPECT_TRUE(load.IsDone());
    EXPECT_FALSE(load.failed());
    ASSERT_NE(SceneManager::GetSceneByName("Title"), nullptr);

    AsyncOperation unload = SceneManager::UnloadAsync("Title");
    // Unloading is deferred like loading: the scene can still be found until the next Step.
    EXPECT_NE(SceneManager::GetSceneByName("Title"), nullptr);
    Step();
    EXPECT_TRUE(unload.IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("Title"), nullptr);
}

TEST_F(SceneTest, AGatedLoadCompletesWhenItsTestHoldsAndLaterOperationsWaitBehindIt) {
    struct ClearGate {
        // The gate captures locals of this test by reference, so it is removed on exit, also when
        // a failing ASSERT returns early.
        ~ClearGate() { SceneManager::SetLoadGate({}); }
    } clearGate;
    bool ready = false;
    std::vector<std::string> asked;
    // The gate is asked about a built scene. An empty function lets the load complete at once,
    // while a non-empty one holds it until the function returns true.
    SceneManager::SetLoadGate([&](Scene& scene) -> std::function<bool()> {
        asked.push_back(scene.name());
        EXPECT_FALSE(scene.isLoaded());
        if (scene.name() != "Title") return {};
        // Built (its objects exist) but not yet loaded when the gate sees it.
        EXPECT_NE(scene.Find("TitleController"), nullptr);
        // Captures by reference, so each later call reads the current value of ready and not the
        // value it had when the gate was asked.
        return [&] { return ready; };
    });
    AsyncOperation title = SceneManager::LoadAsync("Title");
    AsyncOperation game = SceneManager::LoadAsync("Game0101");
    Step();
    Step();
    EXPECT_FALSE(title.IsDone());
    EXPECT_FALSE(game.IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("Title"), nullptr);
    // Two Steps passed and only "Title" was asked about. The load behind it had not even reached
    // the gate.
    EXPECT_EQ(asked, std::vector<std::string>{"Title"});  // built once, asked once
    ready = true;
    Step();
    EXPECT_TRUE(title.IsDone());
    EXPECT_TRUE(game.IsDone());  // ungated: completes in the same scene phase
    const std::size_t n = SceneManager::sceneCount();
    // The count is unsigned, so n - 2 below would wrap to a huge index if fewer than two scenes
    // were loaded.
    ASSERT_GE(n, 2u);
    EXPECT_EQ(SceneManager::GetSceneAt(n - 2)->name(), "Title");  // in the order requested
    EXPECT_EQ(SceneManager::GetSceneAt(n - 1)->name(), "Game0101");
    SceneObject* controller = SceneManager::GetSceneByName("Title")->Find("TitleController");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->activeInHierarchy());
}

TEST_F(SceneTest, OrderRootsAndPrefixQueries) {
    SceneManager::LoadAsync("Title");
    SceneManager::LoadAsync("Game0101");
    Step();
    ASSERT_EQ(SceneManager::sceneCount(), 3u);
    EXPECT_EQ(SceneManager::GetSceneAt(0)->name(), "Main");
    EXPECT_EQ(SceneManager::GetSceneAt(1)->name(), "Title");
    EXPECT_EQ(SceneManager::GetSceneAt(2)->name(), "Game0101");
    EXPECT_EQ(SceneManager::FindSceneByPrefix("Game")->name(), "Game0101");
    // Differs from "Game" only in its last letter, so the whole prefix has to match.
    EXPECT_EQ(SceneManager::FindSceneByPrefix("Gamf"), nullptr);
    auto roots = SceneManager::GetSceneByName("Title")->GetRootObjects();
    // Both roots are counted, so the inactive "Hidden" is included here although FindActive skips
    // it.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->name(), "TitleController");
    EXPECT_EQ(SceneManager::activeScene(), main) << "the first scene stays active";
}

TEST_F(SceneTest, FindActiveAcrossScenesSkipsInactive) {
    SceneManager::LoadAsync("Title");
    Step();
    SceneObject& holder = SceneObject::Create("Holder");
    SceneObject::Create("Deep", &holder).AddComponent<Recorder>();
    EXPECT_NE(SceneObject::FindActive("TitleController"), nullptr);
    EXPECT_EQ(SceneObject::FindActive("Hidden"), nullptr);
    EXPECT_NE(SceneManager::GetSceneByName("Title")->Find("Hidden"), nullptr)
        << "scene lookup sees inactive";
    EXPECT_EQ(SceneObject::FindActive("Holder/Deep"), holder.Find("Deep"));
    EXPECT_NE(SceneObject::FindFirstObjectOfType<Recorder>(), nullptr);
    // Only the parent is switched off. "Deep" drops out of both active searches because activity
    // is judged through the whole parent chain.
    holder.SetActive(false);
    EXPECT_EQ(SceneObject::FindActive("Deep"), nullptr);
    EXPECT_EQ(SceneObject::FindFirstObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(holder.Find("Deep"), nullptr) << "a child path finds inactive children";
}

TEST_F(SceneTest, KeptObjectsSurviveTheirSceneUnload) {
    SceneManager::LoadAsync("Title");
    Step();
    SceneObject* controller = SceneManager::GetSceneByName("Title")->Find("TitleController");
    SceneObject& child = SceneObject::Create("Child", controller);
    // A Ref can be tested after the unload, whereas the raw controller pointer could not tell
    // whether its object still exists.
    Ref<SceneObject> kept(controller);
    KeepAcrossLoads(child);  // moves the whole root
    EXPECT_EQ(controller->scene(), &SceneManager::persistentScene());
    SceneManager::UnloadAsync("Title");
    Step();
    EXPECT_TRUE(kept);
    EXPECT_EQ(SceneObject::FindActive("Child"), &child);
}

// The two failures differ: "Nope" has no builder, while "Title" has one but is not loaded. Both
// operations still finish as done and failed, so waiting code is released, and the scene count
// stays at 1.
TEST_F(SceneTest, UnknownScenesFailWithAnErrorAndNothingElse) {
    AsyncOperation load = SceneManager::LoadAsync("Nope");
    AsyncOperation unload = SceneManager::UnloadAsync("Title");
    Step();
    EXPECT_TRUE(load.IsDone());
    EXPECT_TRUE(load.failed());
    EXPECT_TRUE(unload.failed());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Nope"));
    EXPECT_EQ(SceneManager::sceneCount(), 1u);
}

// Create is given no scene here. While a builder runs, such a root goes to the scene under
// construction and not to "Main", although "Main" is the active scene.
TEST_F(SceneTest, BuilderRootsGoToTheSceneBeingBuilt) {
    SceneRegistry::Register("Built", [](Scene&) { SceneObject::Create("MadeByCreate"); });
    SceneManager::LoadAsync("Built");
    Step();
    EXPECT_NE(SceneManager::GetSceneByName("Built")->Find("MadeByCreate"), nullptr);
    EXPECT_EQ(main->Find("MadeByCreate"), nullptr);
}

TEST_F(SceneTest, StartupHooksRunOnceAroundTheFirstScene) {
    // Replaces the fixture's running engine, because the order around a first scene can only be
    // seen by booting a new one inside the test.
    engine_.reset();
    Calls calls;
    StartupHooks::Clear();
    SceneRegistry::Register("First", [&](Scene& s) {
        calls.push_back("build");
        s.CreateObject("O").AddComponent<Recorder>(&calls, "o");
    });
    // Registered first on purpose: the stage decides when a hook runs, and registration order
    // counts only within a stage, as with before1 and before2.
    StartupHooks::Register(StartupStage::AfterFirstScene, "after",
                           [&] { calls.push_back("after"); });
    StartupHooks::Register(StartupStage::BeforeFirstScene, "before1",
                           [&] { calls.push_back("before1"); });
    StartupHooks::Register(StartupStage::BeforeFirstScene, "before2",
                           [&] { calls.push_back("before2"); });
    engine_ = std::make_unique<Engine>();
    eng().Boot("First");
    // Awake and OnEnable have run by the time Boot returns, ahead of the "after" hook. Update
    // needs a Step.
    EXPECT_EQ(calls, (Calls{"before1", "before2", "build", "o.Awake", "o.OnEnable", "after"}));
    EXPECT_FALSE(StartupHooks::Run(StartupStage::BeforeFirstScene)) << "once per process";
    Step();
    EXPECT_EQ(calls.back(), "o.Update");
    engine_.reset();  // before `calls` goes out of scope
}

}  // namespace
