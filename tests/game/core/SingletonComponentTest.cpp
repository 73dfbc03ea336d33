/*
 * Checks how a component type keeps a single instance, using two small types: one with the default
 * lookup, which searches for an instance when it has none, and one with the Awoken lookup, which
 * knows an instance only once its Awake has run. Each scene test registers a builder under a name,
 * loads it and then looks at the instance. Destruction takes effect at the end of a frame, so the
 * tests call Step between removing an object and checking that it is gone. The default lookup logs
 * duplicates and failed searches, while the Awoken one stays silent.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "game/core/SingletonComponent.h"

namespace singleton_test {

class Probe : public Tavrek::Fyndle17::SingletonComponent<Probe> {
  public:
    // Counts Awake runs, to show that being found early does not make the hook run twice.
    int awakes = 0;

  protected:
    void Awake() override {
        // The base call settles which instance survives, so an override has to keep it.
        SingletonComponent<Probe>::Awake();
        ++awakes;
    }
};

// Reads the singleton from its own creation hook, before the probe's own Awake ran.
class EarlyReader : public engine::Component {
  public:
    Probe* seen = nullptr;

  protected:
    void Awake() override { seen = Probe::Instance(); }
};

// The kind the long-lived services use.
class Service
    : public Tavrek::Fyndle17::SingletonComponent<Service,
                                                  Tavrek::Fyndle17::SingletonLookup::Awoken> {};

class SingletonComponentTest : public testing_support::EngineTest {};

TEST_F(SingletonComponentTest, TheFirstFoundSurvivesAndTheSecondRemovesItselfWithItsObject) {
    engine::SceneRegistry::Register("Two", [](engine::Scene& s) {
        s.CreateObject("First").AddComponent<Probe>();
        s.CreateObject("Second").AddComponent<Probe>();
    });
    engine::Scene* scene = engine::SceneManager::LoadNow("Two");
    // A Ref tests false once its object is destroyed, so it can be checked after the Step where a
    // plain pointer would dangle.
    engine::Ref<engine::SceneObject> second(scene->Find("Second"));
    Probe* first = scene->Find("First")->GetComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), first);
    EXPECT_TRUE(second) << "destruction waits for the end of the frame";
    Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(Probe::Instance(), first);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "singleton_test.Probe"));
    // The warning also carries the name of the object that holds the surviving instance.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "First です."));
}

TEST_F(SingletonComponentTest, ReadingBeforeTheInstancesOwnAwakeFindsIt) {
    engine::SceneRegistry::Register("Early", [](engine::Scene& s) {
        // The reader is added before the probe exists, yet it must see it. This works because the
        // Awake calls of a loaded scene come after its builder has finished.
        s.CreateObject("Reader").AddComponent<EarlyReader>();
        s.CreateObject("Probe").AddComponent<Probe>();
    });
    engine::Scene* scene = engine::SceneManager::LoadNow("Early");
    Probe* probe = scene->Find("Probe")->GetComponent<Probe>();
    EXPECT_EQ(scene->Find("Reader")->GetComponent<EarlyReader>()->seen, probe);
    EXPECT_EQ(probe->awakes, 1);
    Step();
    EXPECT_TRUE(scene->Find("Probe"))
        << "the early read made it the instance, so its Awake keeps it";
}

TEST_F(SingletonComponentTest, AfterTheInstanceDiesTheNextReadSearchesAgainAndLogsWhenNoneIsLeft) {
    engine::SceneObject& o = engine::SceneObject::Create("Only");
    o.AddComponent<Probe>();
    // This first read makes the probe the known instance, so the later null result shows that a
    // dead instance is forgotten.
    ASSERT_NE(Probe::Instance(), nullptr);
    engine::Destroy(o);
    Step();
    EXPECT_EQ(Probe::Instance(), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "singleton_test.Probe "));

    // The failed search must not be remembered: a probe created afterwards is found by the next
    // read.
    Probe& next = engine::SceneObject::Create("Next").AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), &next);
}

TEST_F(SingletonComponentTest, DontDestroyOnLoadKeepsTheObjectAcrossUnloads) {
    engine::SceneRegistry::Register("Kept", [](engine::Scene& s) {
        s.CreateObject("Keeper").AddComponent<Probe>().dontDestroyOnLoad = true;
    });
    engine::SceneManager::LoadNow("Kept");
    engine::SceneManager::UnloadAsync("Kept");
    // The unload is asynchronous, so it gets a few frames to finish before the instance is read.
    Frames(3);
    ASSERT_NE(Probe::Instance(), nullptr);
    EXPECT_TRUE(Probe::Instance()->sceneObject().scene()->isPersistent());
}

TEST_F(SingletonComponentTest, AnAwokenSingletonIsNoneUntilItsAwakeAndKeepsTheFirstSilently) {
    engine::SceneRegistry::Register("Services", [](engine::Scene& s) {
        // The object is made inactive before the component is added, so the load does not run the
        // component's Awake.
        s.CreateObject("Inactive").SetActive(false);
        s.Find("Inactive")->AddComponent<Service>();
    });
    engine::Scene* scene = engine::SceneManager::LoadNow("Services");
    EXPECT_EQ(Service::Instance(), nullptr) << "no search finds one that has not awoken";
    EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "singleton_test.Service"));

    Service& first = engine::SceneObject::Create("First").AddComponent<Service>();
    EXPECT_EQ(Service::Instance(), &first);
    engine::Ref<engine::SceneObject> second(
        &engine::SceneObject::Create("Second").AddComponent<Service>().sceneObject());
    // Activation runs the postponed Awake. By then the first service is the instance, so this one
    // removes its object just as the second does.
    scene->Find("Inactive")->SetActive(true);
    Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(scene->Find("Inactive"), nullptr) << "a late awakening is a duplicate too";
    EXPECT_EQ(Service::Instance(), &first);
    EXPECT_FALSE(log->Contains(engine::LogLevel::Warning, "singleton_test.Service"));

    EXPECT_TRUE(first.sceneObject().scene()->isPersistent())
        << "kept across loads without dontDestroyOnLoad";
    engine::Destroy(first.sceneObject());
    Step();
    EXPECT_EQ(Service::Instance(), nullptr);
}

TEST(DottedTypeName, WritesNamespacesWithDots) {
    // typeid gives the compiler's own spelling of the name. The function turns it into the dotted
    // form that the log checks above look for.
    EXPECT_EQ(Tavrek::Fyndle17::detail::DottedTypeName(typeid(Probe).name()),
              "singleton_test.Probe");
}

}  // namespace singleton_test
