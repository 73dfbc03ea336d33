// The start-up hook: the two service objects exist, named and kept, and the start-up user
// properties are sent before the first scene's components run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../analytics/AnalyticsRecorder.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "engine/loop/Engine.h"
#include "engine/platform/DeviceProfile.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/remoteconfig/RuntimeInitializer.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"

namespace {

using namespace Tavrek::Helper::Firebase;
using services::remoteconfig::RemoteConfig;
using services::remoteconfig::ScriptedRemoteConfig;

// A fresh engine that has not booted: the hooks run from Boot, as in the app.
class RuntimeInitializerTest : public ::testing::Test {
  protected:
    // Most of the state reset here is static and shared by every test in the process, so it is
    // cleared before anything new goes in. The recording analytics and scripted config are
    // installed before the engine is built. Boot is left to the test, because templates, hooks,
    // device profile and saved prefs have to be in place before it runs.
    void SetUp() override {
        engine::Log::SetEnabled(true);
        engine::Log::ClearSinks();
        engine::Log::AddSink(log);
        engine::SceneRegistry::Clear();
        engine::Resources::Clear();
        engine::StartupHooks::Clear();
        engine::Application::ResetToDefaults();
        engine::Prefs::UseMemory();
        // A hand-set clock makes the first-boot properties predictable: no time passes between the
        // first boot and the sending, so days and minutes both come out as 0.
        engine::WallClock::Set(engine::DateTime(2024, 1, 1, 0, 0, 0, 0, engine::DateTimeKind::Utc));
        services::analytics::Analytics::SetInstance(analytics);
        RemoteConfig::SetInstance(config);
        engine_ = std::make_unique<engine::Engine>();
        // The first scene notes what its first component sees when it is created.
        engine::SceneRegistry::Register("First", [this](engine::Scene&) {
            // The callback is assigned after AddComponent has returned, so the probe relies on
            // Awake running later than that; an Awake inside AddComponent would find no callback
            // and record nothing.
            auto& probe =
                engine::SceneObject::Create("Probe").AddComponent<testing_support::Recorder>();
            probe.onAwake = [this] {
                // Stored by value, so properties or events sent after this moment cannot slip into
                // what the test compares.
                callsAtFirstAwake = analytics->calls();
                instancesAtFirstAwake = FirebaseAnalyticsUtility::Instance() &&
                                        FirebaseRemoteConfigVariables::Instance();
            };
        });
        engine::SceneRegistry::Register(
            "Other", [](engine::Scene&) { engine::SceneObject::Create("Thing"); });
    }
    // The engine goes first, while the fakes, registries and log sink are still installed, so
    // whatever its destruction triggers still finds them.
    void TearDown() override {
        engine_.reset();
        RemoteConfig::SetInstance(nullptr);
        services::analytics::Analytics::SetInstance(nullptr);
        engine::SceneRegistry::Clear();
        engine::Resources::Clear();
        engine::StartupHooks::Clear();
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
        engine::WallClock::UseSystem();
        engine::Application::ResetToDefaults();
    }

    // Looks in the persistent scene and in every loaded scene, so a second copy left in an
    // ordinary scene is counted too. Only roots are examined; a child with the same name does not
    // add to the result.
    int CountRootsNamed(const std::string& name) const {
        int n = 0;
        for (const auto& root : engine::SceneManager::persistentScene().GetRootObjects())
            n += root->name() == name ? 1 : 0;
        for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
            for (const auto& root : engine::SceneManager::GetSceneAt(i)->GetRootObjects())
                n += root->name() == name ? 1 : 0;
        return n;
    }

    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
    std::shared_ptr<analytics_tests::RecordingAnalytics> analytics =
        std::make_shared<analytics_tests::RecordingAnalytics>();
    std::shared_ptr<ScriptedRemoteConfig> config = std::make_shared<ScriptedRemoteConfig>();
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> callsAtFirstAwake;
    // Stays false if the probe never wakes, so the first test also fails when the first scene was
    // not built.
    bool instancesAtFirstAwake = false;
};

TEST_F(RuntimeInitializerTest,
       CreatesBothServiceObjectsAndSendsTheStartupPropertiesBeforeTheFirstScene) {
    engine::DeviceProfile phone;
    // The aspect ratio is width over height: 1080 / 2340 = 0.46153846, which is sent as 0.4615385.
    phone.screenWidth = 1080;
    phone.screenHeight = 2340;
    phone.version = "1.4.0";
    engine::Application::ApplyDeviceProfile(phone);
    // Play time is stored as text in seconds and reported in whole minutes here: 600 / 60 = 10. It
    // must be written before Boot, since the hook reads it while sending the properties.
    engine::Prefs::SetString("prefKeyPlayTimeSeconds", "600");  // saved by an earlier run

    RegisterFirebaseTemplates();
    RegisterFirebaseStartupHooks();
    engine_->Boot("First");

    EXPECT_TRUE(instancesAtFirstAwake);
    // The whole list is compared, so the order matters and any extra call made before the first
    // Awake fails the test.
    const std::vector<std::string> expected = {
        "property app_version=1.4.0",       "property aspect_ratio=0.4615385",
        "property since_first_boot_days=0", "property since_first_boot_minutes=0",
        "property play_time_minutes=10",
    };
    EXPECT_EQ(callsAtFirstAwake, expected);
    // Pins the number of defaults handed to the remote config; adding or dropping one means
    // changing this number.
    EXPECT_EQ(config->defaults().size(), 16u);

    for (const char* name : {"FirebaseAnalyticsUtility", "FirebaseRemoteConfigVariables"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CountRootsNamed(name), 1);
        engine::SceneObject* object = engine::SceneObject::FindActive(name);
        ASSERT_NE(object, nullptr);
        // Being a root of the persistent scene is what keeps the object alive when ordinary scenes
        // are unloaded.
        EXPECT_EQ(object->parent(), nullptr);
        EXPECT_EQ(object->scene(), &engine::SceneManager::persistentScene());
    }
    EXPECT_EQ(&FirebaseAnalyticsUtility::Instance()->sceneObject(),
              engine::SceneObject::FindActive("FirebaseAnalyticsUtility"));

    const auto entries = log->entries();
    // Gives the index of the first entry whose text matches exactly, or entries.size() when there
    // is none.
    auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].message == text) return i;
        return entries.size();
    };
    const std::size_t before =
        at("Firebase RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    const std::size_t after = at("Firebase RuntimeInitializer::InitializeAfterSceneLoad() called.");
    // Both messages must be shown to exist before their order means anything. With 10 entries, a
    // missing second message would give 10, and the final comparison would still pass for a first
    // message at 3.
    EXPECT_LT(before, entries.size());
    EXPECT_LT(after, entries.size());
    EXPECT_LT(before, after);
}

TEST_F(RuntimeInitializerTest, TheServiceObjectsSurviveSceneLoadsAndUnloads) {
    RegisterFirebaseTemplates();
    RegisterFirebaseStartupHooks();
    engine_->Boot("First");
    engine::SceneManager::LoadAsync("Other");
    // Loads and unloads are asynchronous, so frames have to run before their results can be
    // checked.
    engine_->RunFrames(2);
    engine::SceneManager::UnloadAsync("First");
    engine::SceneManager::UnloadAsync("Other");
    engine_->RunFrames(3);
    // The persistent scene is not part of this count. With no ordinary scene left, the roots
    // counted below can only be in the persistent one.
    EXPECT_EQ(engine::SceneManager::sceneCount(), 0u);
    ASSERT_NE(FirebaseAnalyticsUtility::Instance(), nullptr);
    ASSERT_NE(FirebaseRemoteConfigVariables::Instance(), nullptr);
    EXPECT_EQ(CountRootsNamed("FirebaseAnalyticsUtility"), 1);
    EXPECT_EQ(CountRootsNamed("FirebaseRemoteConfigVariables"), 1);
}

TEST_F(RuntimeInitializerTest, TheHooksRunOncePerProcess) {
    RegisterFirebaseTemplates();
    RegisterFirebaseStartupHooks();
    engine_->Boot("First");
    // Boot has already run this stage, so a second request returns false; the two checks after it
    // confirm that no object was created and no property sent again.
    EXPECT_FALSE(engine::StartupHooks::Run(engine::StartupStage::BeforeFirstScene));
    EXPECT_EQ(CountRootsNamed("FirebaseAnalyticsUtility"), 1);
    EXPECT_EQ(analytics->PropertyCount("app_version"), 1);
}

TEST_F(RuntimeInitializerTest, AMissingTemplateStopsTheHookAndLeavesItsServicesAbsent) {
    // Registers only the first of the two templates, in place of RegisterFirebaseTemplates. The
    // hook therefore creates the analytics object and then stops at the missing one, before it
    // reaches the properties.
    engine::Resources::Register("FirebaseAnalyticsUtility", [] {
        auto root = engine::SceneObject::CreateDetached("FirebaseAnalyticsUtility");
        root->AddComponent<FirebaseAnalyticsUtility>();
        return root;
    });
    RegisterFirebaseStartupHooks();
    engine_->Boot("First");
    EXPECT_NE(FirebaseAnalyticsUtility::Instance(), nullptr);
    EXPECT_EQ(FirebaseRemoteConfigVariables::Instance(), nullptr);
    EXPECT_TRUE(analytics->calls().empty()) << "the properties come after both objects exist";
    // The error has to name the template that could not be found.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "FirebaseRemoteConfigVariables"));
    EXPECT_EQ(engine::SceneManager::sceneCount(), 1u) << "the first scene still loads";
}

}  // namespace
