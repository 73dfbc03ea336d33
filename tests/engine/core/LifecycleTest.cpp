/*
 * Pins the order in which the engine calls component hooks. Recorders append "name.Hook" to one
 * shared list, and tests compare that list after creating, toggling or destroying objects and
 * stepping frames. Awake and OnEnable run at once on active objects, Start waits for the next
 * frame and precedes every Update, and destruction waits until the frame ends. The exact sequences
 * are the contract, so a change in traversal order shows up here.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Assert.h"

using namespace engine;
using testing_support::Calls;
using testing_support::Recorder;

namespace {

class LifecycleTest : public testing_support::EngineTest {
  protected:
    Calls calls;
    // Hands over the list and leaves it empty, so each expectation sees only the calls made since
    // the previous Take.
    Calls Take() { return std::exchange(calls, {}); }
};

TEST_F(LifecycleTest, FullOrderFromCreationToDestruction) {
    SceneObject& a = SceneObject::Create("A");
    a.AddComponent<Recorder>(&calls, "a1");
    a.AddComponent<Recorder>(&calls, "a2");
    SceneObject& b = SceneObject::Create("B", &a);
    b.AddComponent<Recorder>(&calls, "b");
    EXPECT_EQ(Take(), (Calls{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable", "b.Awake",
                             "b.OnEnable"}));

    Step();
    // All Starts come before the first Update, across objects as well as within one.
    EXPECT_EQ(Take(),
              (Calls{"a1.Start", "a2.Start", "b.Start", "a1.Update", "a2.Update", "b.Update"}));
    Step();
    EXPECT_EQ(Take(), (Calls{"a1.Update", "a2.Update", "b.Update"}));

    a.SetActive(false);
    EXPECT_EQ(Take(), (Calls{"a1.OnDisable", "a2.OnDisable", "b.OnDisable"}));
    Step();
    EXPECT_TRUE(Take().empty());

    a.SetActive(true);  // no second Awake, no second Start
    EXPECT_EQ(Take(), (Calls{"a1.OnEnable", "a2.OnEnable", "b.OnEnable"}));

    Destroy(a);
    EXPECT_TRUE(Take().empty()) << "destruction is deferred";
    Step();
    // Teardown runs backwards, the child before its parent and a2 before a1, while enabling and
    // disabling run forwards. Each component gets OnDisable directly before its own OnDestroy.
    EXPECT_EQ(Take(), (Calls{"a1.Update", "a2.Update", "b.Update",  // alive until the frame ends
                             "b.OnDisable", "b.OnDestroy", "a2.OnDisable", "a2.OnDestroy",
                             "a1.OnDisable", "a1.OnDestroy"}));
    Step();
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, SceneObjectsWakeWhenTheLoadCompletesAndInactiveOnesWait) {
    SceneRegistry::Register("Level", [this](Scene& scene) {
        SceneObject& root = scene.CreateObject("Root");
        root.AddComponent<Recorder>(&calls, "root");
        SceneObject& child = SceneObject::Create("Child", &root);
        child.AddComponent<Recorder>(&calls, "child");
        SceneObject& sleeper = scene.CreateObject("Sleeper");
        // Switched off before it gets a component, so neither AddComponent nor the end of the load
        // wakes it.
        sleeper.SetActive(false);
        sleeper.AddComponent<Recorder>(&calls, "sleeper");
        SceneObject& second = scene.CreateObject("Second");
        second.AddComponent<Recorder>(&calls, "second");
        calls.push_back("built");
    });
    SceneManager::LoadAsync("Level");
    // LoadAsync only queues the load; the builder runs in the next Step.
    EXPECT_TRUE(Take().empty());
    Step();
    // "built" comes first because components added by the builder hold back Awake until it
    // returns. They can therefore find objects created after them.
    EXPECT_EQ(Take(), (Calls{"built", "root.Awake", "root.OnEnable", "child.Awake",
                             "child.OnEnable", "second.Awake", "second.OnEnable"}));
    Step();
    EXPECT_EQ(Take(), (Calls{"root.Start", "child.Start", "second.Start", "root.Update",
                             "child.Update", "second.Update"}));

    SceneManager::GetSceneByName("Level")->Find("Sleeper")->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"sleeper.Awake", "sleeper.OnEnable"}));
    Step();
    EXPECT_EQ(Take(), (Calls{"sleeper.Start", "root.Update", "child.Update", "sleeper.Update",
                             "second.Update"}))
        << "Start of the late riser runs before every Update; Update in creation order";
}

TEST_F(LifecycleTest, DisabledComponentWakesButStartsOnlyOnceEnabled) {
    SceneObject& o = SceneObject::Create("O");
    auto& r = o.AddComponent<Recorder>(&calls, "r");
    r.SetEnabled(false);
    // The object was active when r was added, so r was enabled at once and turning it off sends
    // OnDisable. Start is still owed.
    EXPECT_EQ(Take(), (Calls{"r.Awake", "r.OnEnable", "r.OnDisable"}));

    // q is disabled while its object sleeps, so activation wakes it without ever enabling it.
    auto inactive = [&] {
        SceneObject& p = SceneObject::Create("P");
        p.SetActive(false);
        auto& q = p.AddComponent<Recorder>(&calls, "q");
        q.SetEnabled(false);
        p.SetActive(true);
        return &q;
    }();
    EXPECT_EQ(Take(), (Calls{"q.Awake"})) << "Awake without OnEnable for a disabled component";
    Frames(2);
    EXPECT_TRUE(Take().empty());
    inactive->SetEnabled(true);
    r.SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"q.OnEnable", "r.OnEnable"}));
    Step();
    // q was enabled first, yet r starts first: Start follows creation order, not the order of
    // enabling.
    EXPECT_EQ(Take(), (Calls{"r.Start", "q.Start", "r.Update", "q.Update"}));
}

TEST_F(LifecycleTest, InstantiateInsideAHandler) {
    Resources::Register("Bullet", [this] {
        auto t = SceneObject::CreateDetached("Bullet");
        t->AddComponent<Recorder>(&calls, "bullet");
        return t;
    });
    const SceneObject* bulletTemplate = Resources::Load("Bullet");
    ASSERT_NE(bulletTemplate, nullptr);
    EXPECT_FALSE(bulletTemplate->activeInHierarchy());
    EXPECT_TRUE(Take().empty()) << "templates never wake";

    SceneObject& gun = SceneObject::Create("Gun");
    auto& g = gun.AddComponent<Recorder>(&calls, "gun");
    SceneObject* shot = nullptr;
    // The check on shot limits this to one bullet, though the handler runs each frame.
    g.onUpdate = [&] {
        if (!shot) {
            shot = &Instantiate(*bulletTemplate);
            calls.push_back("instantiated");
        }
    };
    Take();
    Step();
    // The bullet wakes inside Instantiate, before the call returns, but gets no Start or Update in
    // this frame.
    EXPECT_EQ(Take(), (Calls{"gun.Start", "gun.Update", "bullet.Awake", "bullet.OnEnable",
                             "instantiated"}));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->name(), "Bullet (Clone)");
    Step();
    // The bullet's Start runs ahead of gun.Update, although the gun is older.
    EXPECT_EQ(Take(), (Calls{"bullet.Start", "gun.Update", "bullet.Update"}));
}

TEST_F(LifecycleTest, DestroyInsideAHandler) {
    SceneObject& a = SceneObject::Create("A");
    auto& ra = a.AddComponent<Recorder>(&calls, "a");
    SceneObject& b = SceneObject::Create("B");
    b.AddComponent<Recorder>(&calls, "b");
    Step();
    Take();
    Ref<SceneObject> bRef(b);
    ra.onUpdate = [&] {
        Destroy(bRef.get());
        Destroy(bRef.get());  // twice is harmless
    };
    Step();
    // b still gets its Update after being marked, and one teardown despite two Destroy calls.
    EXPECT_EQ(Take(), (Calls{"a.Update", "b.Update", "b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(bRef);
    // bRef is empty by now, so the handler passes null to Destroy, which has no effect.
    Step();
    EXPECT_EQ(Take(), (Calls{"a.Update"}));
}

TEST_F(LifecycleTest, DestroyHandlersMayDestroyMore) {
    SceneObject& a = SceneObject::Create("A");
    auto& ra = a.AddComponent<Recorder>(&calls, "a");
    SceneObject& b = SceneObject::Create("B");
    b.AddComponent<Recorder>(&calls, "b");
    Ref<SceneObject> bRef(b);
    // Queues b while the frame's destructions are already being carried out. It must go in the
    // same pass, not one frame later.
    ra.onDestroy = [&] { Destroy(bRef.get()); };
    Take();
    Destroy(a);
    Step();
    EXPECT_EQ(Take(), (Calls{"a.Start", "b.Start", "a.Update", "b.Update", "a.OnDisable",
                             "a.OnDestroy", "b.OnDisable", "b.OnDestroy"}));
    EXPECT_EQ(main->rootCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
    SceneObject& o = SceneObject::Create("O");
    auto& first = o.AddComponent<Recorder>(&calls, "first");
    o.AddComponent<Recorder>(&calls, "second");
    Step();
    Take();
    Ref<Recorder> firstRef(first);
    Destroy(first);
    // A Ref stays valid through the deferral, so a true Ref does not prove that its target has not
    // been marked for destruction.
    EXPECT_TRUE(firstRef) << "alive until the end of the frame";
    Step();
    EXPECT_EQ(Take(),
              (Calls{"first.Update", "second.Update", "first.OnDisable", "first.OnDestroy"}));
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(o.components().size(), 1u);
    Step();
    EXPECT_EQ(Take(), (Calls{"second.Update"}));
}

TEST_F(LifecycleTest, HandlesGoStaleAfterDestroyAndAfterUnload) {
    SceneRegistry::Register(
        "Level", [](Scene& scene) { scene.CreateObject("Root").AddComponent<Recorder>(); });
    SceneManager::LoadAsync("Level");
    Step();
    SceneObject* root = SceneManager::GetSceneByName("Level")->Find("Root");
    ASSERT_NE(root, nullptr);
    Ref<SceneObject> rootRef(root);
    Ref<Recorder> recorderRef(root->GetComponent<Recorder>());
    SceneObject& child = SceneObject::Create("Child", root);
    Ref<SceneObject> childRef(child);
    // Counted after the child is made, so the drop of 3 below is the root, its recorder and the
    // child. The child goes too, although the scene's builder did not create it.
    std::size_t liveBefore = LiveObjectCount();

    SceneManager::UnloadAsync("Level");
    EXPECT_TRUE(rootRef && recorderRef && childRef);
    Step();
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(recorderRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(rootRef.get(), nullptr);
    EXPECT_EQ(LiveObjectCount(), liveBefore - 3);

    // A slot reused by a new object does not revive the old handle.
    SceneObject& fresh = SceneObject::Create("Fresh");
    // A handle has to tell apart successive users of a slot, not just check that the slot is
    // occupied.
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(Ref<SceneObject>(fresh));
}

TEST_F(LifecycleTest, PauseAndQuitAreBroadcast) {
    SceneObject& o = SceneObject::Create("O");
    o.AddComponent<Recorder>(&calls, "r");
    Take();
    eng().SetPaused(true);
    // Repeating the current state sends nothing, so a single Pause(true) is recorded. The
    // broadcast does not wait for a frame.
    eng().SetPaused(true);
    eng().SetPaused(false);
    EXPECT_EQ(Take(), (Calls{"r.Pause(true)", "r.Pause(false)"}));
    eng().Quit();
    Step();
    // Quit lets the frame run first, so Start and Update still come before the Quit hook.
    EXPECT_EQ(Take(), (Calls{"r.Start", "r.Update", "r.Quit"}));
    EXPECT_TRUE(eng().hasQuit());
}

TEST_F(LifecycleTest, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    SceneObject& o = SceneObject::Create("Faulty");
    auto& bad = o.AddComponent<Recorder>(&calls, "bad");
    o.AddComponent<Recorder>(&calls, "good");
    bad.onUpdate = [] { throw std::runtime_error("boom"); };
    Take();
    Step();
    // bad records its Update before throwing, and good still gets its own in the same frame. The
    // log has to carry both the message and the object's name.
    EXPECT_EQ(Take(), (Calls{"bad.Start", "good.Start", "bad.Update", "good.Update"}));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "boom"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Faulty"));
}

TEST_F(LifecycleTest, MisuseAsserts) {
    ThrowOnAssert throwing;
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B", &a);
    // b is already a child of a, so this would close a loop in the tree.
    EXPECT_THROW(a.SetParent(&b), AssertionError);
    Destroy(a);
    // a is still alive until the frame ends, but once marked it takes no new children or
    // components.
    EXPECT_THROW(SceneObject::Create("C", &a), AssertionError);
    EXPECT_THROW(a.AddComponent<Recorder>(), AssertionError);
    // b is merely below the marked object and still accepts a component; an assertion here would
    // escape and fail the test.
    auto& r = b.AddComponent<Recorder>(&calls, "r");
    (void)r;
    auto detached = SceneObject::CreateDetached("D");
    // A detached object belongs to the pointer that CreateDetached returned, not to a scene, so
    // Destroy refuses it.
    EXPECT_THROW(Destroy(*detached), AssertionError);
    SceneObject& e = SceneObject::Create("E");
    // Starting a frame from within a frame asserts. Unlike the runtime_error in the test above,
    // which is logged, this AssertionError passes through the hook's handling and out of Step.
    e.AddComponent<Recorder>().onUpdate = [this] { eng().Frame(); };
    EXPECT_THROW(Step(), AssertionError);
}

}  // namespace
