// The remote-configuration holder against the scripted service on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "EngineFixture.h"
#include "engine/core/DateTime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameManager.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"

namespace {

using services::remoteconfig::ConfigSettings;
using services::remoteconfig::DefaultValue;
using services::remoteconfig::Parameters;
using services::remoteconfig::RemoteConfig;
using services::remoteconfig::ScriptedRemoteConfig;
using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;
using Outcome = ScriptedRemoteConfig::Outcome;
using RC = FirebaseRemoteConfigVariables;

// Checks a holder of remote settings against a scripted service that answers when the test tells
// it to. Creating the holder registers its defaults with the service, Fetch asks for new values
// and activates them on success, and the getters read the active value or fall back to the
// default. The callback is delivered in a later frame on the main thread, so tests call Step or
// Frames before they look at it. The installed service and the live holder are both process-wide,
// which is why the service goes in before Create and is removed in TearDown.
class RemoteConfigVariablesTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Install(ScriptedRemoteConfig::Completion::Immediate);
    }
    void TearDown() override {
        RemoteConfig::SetInstance(nullptr);
        EngineTest::TearDown();
    }
    // Replaces the service for the rest of the test. With Immediate a fetch needs no further call
    // to finish, with Manual it waits for FinishNextFetch. A holder made earlier registered its
    // defaults with the old service, so call this before Create.
    void Install(ScriptedRemoteConfig::Completion completion) {
        service = std::make_shared<ScriptedRemoteConfig>(completion);
        RemoteConfig::SetInstance(service);
    }
    // The flag goes to the component's constructor, which lets a test choose the debug path
    // without touching the game's global test mode.
    RC& Create(bool debugBuild = false) {
        engine::SceneObject& object = engine::SceneObject::Create("FirebaseRemoteConfigVariables");
        return object.AddComponent<RC>(debugBuild);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& e : log->entries()) out.push_back(e.message);
        return out;
    }
    // Finds the first entry containing the text. A missing text gives the number of entries, which
    // is never below a log size noted earlier, so one "less than" check catches both a missing
    // line and a late one.
    std::size_t IndexOf(const std::string& text) const {
        const auto messages = Messages();
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messages[i].find(text) != std::string::npos) return i;
        return messages.size();
    }

    std::shared_ptr<ScriptedRemoteConfig> service;
};

// Every getter, as text, so one table covers the sixteen of them.
struct Getter {
    const char* key;
    // Takes a holder to look like ordinary use, but the getters can also be called without an
    // object. They are static, so the answer comes from the live instance and not from the
    // argument.
    std::function<std::string(const RC&)> read;
    std::string expectedDefault;
};

// Lower case on purpose, to match the expected texts of the table; the logged summary writes the
// same values as True and False.
std::string B(bool v) {
    return v ? "true" : "false";
}

// Built on first use and then shared. Numbers and booleans are turned into text so that one loop
// can compare them all; a new setting needs a row here, or the counts and default checks will not
// cover it.
const std::vector<Getter>& Getters() {
    static const std::vector<Getter> table = {
        {"Banner_on", [](const RC& r) { return B(r.Banner_on()); }, "true"},
        {"Banner_adaptive", [](const RC& r) { return B(r.Banner_adaptive()); }, "false"},
        {"Banner_useTestId", [](const RC& r) { return B(r.Banner_useTestId()); }, "false"},
        {"Interstitial_on", [](const RC& r) { return B(r.Interstitial_on()); }, "true"},
        {"Interstitial_startCount",
         [](const RC& r) { return std::to_string(r.Interstitial_startCount()); }, "3"},
        {"Interstitial_retryInterval",
         [](const RC& r) { return std::to_string(r.Interstitial_retryInterval()); }, "50"},
        {"Interstitial_useTestId", [](const RC& r) { return B(r.Interstitial_useTestId()); },
         "false"},
        {"ReviewRequest_on", [](const RC& r) { return B(r.ReviewRequest_on()); }, "true"},
        {"ReviewRequest_iosUseApi", [](const RC& r) { return B(r.ReviewRequest_iosUseApi()); },
         "true"},
        {"ReviewRequest_retryInterval",
         [](const RC& r) { return std::to_string(r.ReviewRequest_retryInterval()); }, "2880"},
        {"ReviewRequest_startCount",
         [](const RC& r) { return std::to_string(r.ReviewRequest_startCount()); }, "3"},
        {"ReviewRequest_endCount",
         [](const RC& r) { return std::to_string(r.ReviewRequest_endCount()); }, "3"},
        {"CommonDialog_contents", [](const RC& r) { return r.CommonDialog_contents(); },
         R"({"isDisplay": false})"},
        {"TrackingPermissionDialog_on",
         [](const RC& r) { return B(r.TrackingPermissionDialog_on()); }, "false"},
        {"TrackingPermissionDialog_type",
         [](const RC& r) { return std::to_string(r.TrackingPermissionDialog_type()); }, "0"},
        {"TrackingPermissionDialog_startCount",
         [](const RC& r) { return std::to_string(r.TrackingPermissionDialog_startCount()); }, "2"},
    };
    return table;
}

// Names the key and the situation on failure, because the same loop runs for several states of the
// service.
void ExpectAllDefaults(const RC& holder, const char* situation) {
    for (const Getter& g : Getters())
        EXPECT_EQ(g.read(holder), g.expectedDefault) << g.key << " (" << situation << ")";
}

TEST_F(RemoteConfigVariablesTest, ReadsTheSixteenDefaultsBeforeAnyFetch) {
    RC& holder = Create();
    ExpectAllDefaults(holder, "no fetch yet");
    EXPECT_EQ(std::string(RC::KEY_CommonDialog_contents), "CommonDialog_contents");
    // Counts the characters of {"isDisplay": false}, including the space after the colon: 20.
    // Losing the space would change the text although the JSON means the same.
    EXPECT_EQ(holder.DEFAULT_CommonDialog_contents.size(), 20u);
}

TEST_F(RemoteConfigVariablesTest, RegistersEveryDefaultWithItsTypeOnCreation) {
    Create();
    const auto defaults = service->defaults();
    // The count and the loop over the table work together: the loop finds a missing key, the count
    // an extra one.
    ASSERT_EQ(defaults.size(), 16u);
    EXPECT_EQ(defaults.at("Banner_on"), DefaultValue(true));
    EXPECT_EQ(defaults.at("Banner_adaptive"), DefaultValue(false));
    // Whole numbers are registered as 64-bit values, so the expectation spells out the type and
    // does not leave it to a plain int.
    EXPECT_EQ(defaults.at("Interstitial_startCount"), DefaultValue(int64_t{3}));
    EXPECT_EQ(defaults.at("ReviewRequest_retryInterval"), DefaultValue(int64_t{2880}));
    EXPECT_EQ(defaults.at("CommonDialog_contents"),
              DefaultValue(std::string(R"({"isDisplay": false})")));
    EXPECT_EQ(defaults.at("TrackingPermissionDialog_startCount"), DefaultValue(int64_t{2}));
    for (const Getter& g : Getters()) EXPECT_TRUE(defaults.count(g.key)) << g.key;
}

TEST_F(RemoteConfigVariablesTest, FallsBackToDefaultsWhenTheServiceIsUnavailableOrAbsent) {
    RC& holder = Create();
    // These values differ from the defaults, so a getter that still read the service while it is
    // marked unavailable would be noticed.
    service->SetActive({{"Banner_on", "false"}, {"Interstitial_startCount", "9"}});
    service->SetUnavailable(true);
    ExpectAllDefaults(holder, "service unavailable");
    RemoteConfig::SetInstance(nullptr);
    ExpectAllDefaults(holder, "no service installed");
}

TEST_F(RemoteConfigVariablesTest,
       WithoutALiveHolderTheReadsAnswerTheDefaultsWhateverTheServiceHolds) {
    // The service is up and holds other values during the entire test; what changes is just
    // whether a holder exists.
    service->SetActive({{"Banner_on", "false"},
                        {"Interstitial_startCount", "9"},
                        {"CommonDialog_contents", "{}"}});
    EXPECT_TRUE(RC::Banner_on());
    EXPECT_EQ(RC::Interstitial_startCount(), 3);
    EXPECT_EQ(RC::CommonDialog_contents(), R"({"isDisplay": false})");

    RC& holder = Create();
    EXPECT_FALSE(RC::Banner_on());
    EXPECT_EQ(RC::Interstitial_startCount(), 9);
    engine::Destroy(holder.sceneObject());
    // Destruction takes effect with the frame, so the step has to come before the getters are
    // asked again.
    Step();
    EXPECT_TRUE(RC::Banner_on()) << "a holder that died reads as none";
}

TEST_F(RemoteConfigVariablesTest, AppliesFetchedValuesAndFallsBackPerKeyOnBadConversions) {
    RC& holder = Create();
    // Three good values and three that do not convert. A bad one must cost only its own key: "3.0"
    // is refused as a whole number and gives the default 50, while the 7 next to it is applied.
    service->ScriptFetch(Outcome::Succeed({
        {"Banner_on", "false"},
        {"Interstitial_startCount", "7"},
        {"CommonDialog_contents", R"({"isDisplay": true})"},
        {"ReviewRequest_startCount", "three"},  // not a number
        {"Interstitial_retryInterval", "3.0"},  // not an integer
        {"Interstitial_on", "maybe"},           // not a boolean
    }));
    int calls = 0;
    holder.Fetch([&] { ++calls; });
    // The fetch itself has already finished, but the callback waits for the next frame.
    Step();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(service->activationCount(), 1);
    EXPECT_FALSE(holder.Banner_on());
    EXPECT_EQ(holder.Interstitial_startCount(), 7);
    EXPECT_EQ(holder.CommonDialog_contents(), R"({"isDisplay": true})");
    EXPECT_EQ(holder.ReviewRequest_startCount(), 3);
    EXPECT_EQ(holder.Interstitial_retryInterval(), 50);
    EXPECT_TRUE(holder.Interstitial_on());
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info,
                              "FirebaseRemoteConfig: Fetch completed successfully!"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info,
                              "FirebaseRemoteConfig: Remote data loaded and ready."));
}

TEST_F(RemoteConfigVariablesTest, LogsTheSummaryOfAllSixteenValuesAsOneEntry) {
    RC& holder = Create();
    // A failed fetch leaves the defaults in force, which makes the expected text fixed. The
    // summary is therefore logged after failures too, and no Step is needed before it appears.
    service->ScriptFetch(Outcome::Fail("offline"));
    holder.Fetch(nullptr);
    const std::string expected =
        "FirebaseRemoteConfigVariables...\n"
        "Banner_on: True\nBanner_adaptive: False\nBanner_useTestId: False\nInterstitial_on: True\n"
        "Interstitial_startCount: 3\nInterstitial_retryInterval: 50\nInterstitial_useTestId: "
        "False\n"
        "ReviewRequest_on: True\nReviewRequest_iosUseApi: True\nReviewRequest_retryInterval: 2880\n"
        "ReviewRequest_startCount: 3\nReviewRequest_endCount: 3\n"
        "CommonDialog_contents: {\"isDisplay\": false}\n"
        "TrackingPermissionDialog_on: False\nTrackingPermissionDialog_type: 0\n"
        "TrackingPermissionDialog_startCount: 2\n";
    const auto messages = Messages();
    // Searches for an entry equal to the whole text, so a summary split over several entries or
    // one with an additional line would not match.
    EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end());
}

// Each way a fetch can end: the lines logged, and the callback once on the main thread, in a
// frame after the worker finished, after those lines.
struct EndCase {
    const char* name;
    Outcome outcome;
    std::vector<std::string> lines;
    // Tells whether the outcome may make fetched values active; of the four cases just the success
    // does.
    bool activated;
};

TEST_F(RemoteConfigVariablesTest, CallsBackOnceOnTheMainThreadWhateverTheOutcome) {
    // A fixed time, and the expected line formats it with the same ToString, so the check does not
    // depend on how dates are written.
    const engine::DateTime until(2030, 1, 2, 3, 4, 5, 0, engine::DateTimeKind::Utc);
    const std::vector<EndCase> cases = {
        {"success",
         Outcome::Succeed({{"Banner_on", "false"}}),
         {"FirebaseRemoteConfig: Fetch completed successfully!",
          "FirebaseRemoteConfig: Remote data loaded and ready."},
         true},
        {"error",
         Outcome::Fail("no network"),
         {"FirebaseRemoteConfig: Fetch encountered an error.",
          "FirebaseRemoteConfig: Fetch failed for unknown reason"},
         false},
        {"throttled",
         Outcome::Throttle(until),
         {"FirebaseRemoteConfig: Fetch encountered an error.",
          "FirebaseRemoteConfig: Fetch throttled until " + until.ToString()},
         false},
        {"cancelled", Outcome::Cancel(), {"FirebaseRemoteConfig: Fetch canceled."}, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with an empty log, since IndexOf returns the first match and could
        // otherwise find a line from the round before.
        log->Clear();
        Install(ScriptedRemoteConfig::Completion::Manual);
        RC& holder = Create();
        service->ScriptFetch(c.outcome);

        const std::thread::id mainThread = std::this_thread::get_id();
        std::vector<std::thread::id> callers;
        std::size_t logSizeAtCall = 0;
        holder.Fetch([&] {
            callers.push_back(std::this_thread::get_id());
            // Notes how long the log was at the moment of the callback. An entry with a smaller
            // index was written earlier, which is how the order is proved below.
            logSizeAtCall = log->entries().size();
        });
        Step();
        EXPECT_TRUE(callers.empty()) << "called back before the fetch ended";

        // Finishes the fetch from another thread, as a real service may. Joining at once means the
        // list of callers is not read while the worker could still write to it.
        std::thread worker([&] { service->FinishNextFetch(); });
        worker.join();
        EXPECT_TRUE(callers.empty()) << "called back on the worker";
        Step();
        // Extra frames give a second, unwanted callback the chance to show up before the count is
        // checked.
        Frames(3);
        ASSERT_EQ(callers.size(), 1u);
        EXPECT_EQ(callers[0], mainThread);
        for (const std::string& line : c.lines) {
            const std::size_t at = IndexOf(line);
            EXPECT_LT(at, logSizeAtCall) << "missing or late: " << line;
        }
        EXPECT_LT(IndexOf("FirebaseRemoteConfigVariables...\n"), logSizeAtCall);
        EXPECT_EQ(service->activationCount(), c.activated ? 1 : 0);
        // Without this the next round's Create would be a second instance, which destroys itself
        // and leaves the old holder in charge.
        engine::Destroy(holder.sceneObject());
        Step();
    }
}

TEST_F(RemoteConfigVariablesTest, ASecondFetchReplacesTheCallbackForEveryLaterCompletion) {
    Install(ScriptedRemoteConfig::Completion::Manual);
    // Both fetches are under way when the first one ends. The holder keeps one callback and not
    // one per fetch, so both completions call the later one: `second` reaches 2 and `first` stays
    // at 0, even though the first fetch was started with it.
    RC& holder = Create();
    service->ScriptFetch(Outcome::Fail("first"));
    service->ScriptFetch(Outcome::Succeed({}));
    int first = 0, second = 0;
    holder.Fetch([&] { ++first; });
    holder.Fetch([&] { ++second; });
    ASSERT_EQ(service->pendingFetchCount(), 2u);
    EXPECT_TRUE(service->FinishNextFetch());
    EXPECT_TRUE(service->FinishNextFetch());
    // A single frame delivers both completions.
    Step();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
}

TEST_F(RemoteConfigVariablesTest, AnEmptyCallbackStillFetchesAndLogs) {
    RC& holder = Create();
    service->ScriptFetch(Outcome::Succeed({{"Interstitial_startCount", "5"}}));
    // A null callback must be accepted; the fetch, the activation and the log lines do not depend
    // on it.
    holder.Fetch(nullptr);
    Step();
    EXPECT_EQ(service->fetchCount(), 1);
    EXPECT_EQ(holder.Interstitial_startCount(), 5);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info,
                              "FirebaseRemoteConfig: Fetch completed successfully!"));
}

TEST_F(RemoteConfigVariablesTest, ACallbackBeforeActivationEndsSeesTheEarlierValues) {
    RC& holder = Create();
    service->SetActivationDeferred(true);
    service->ScriptFetch(Outcome::Succeed({{"Banner_on", "false"}}));
    // Starts as false so that a true afterwards proves two things: the callback ran, and it read
    // the default of Banner_on and not the fetched "false".
    bool seen = false;
    holder.Fetch([&] { seen = holder.Banner_on(); });
    Step();
    EXPECT_TRUE(seen);
    // Values change when activation ends, not when the callback arrives. Code that reads settings
    // in the callback can therefore still get the earlier ones.
    service->FinishActivations();
    EXPECT_FALSE(holder.Banner_on());
}

TEST_F(RemoteConfigVariablesTest, NormalModeUsesTheServicesOwnExpiration) {
    RC& holder = Create(false);
    service->ScriptFetch(Outcome::Succeed({}));
    holder.Fetch([] {});
    const auto expirations = service->fetchExpirations();
    ASSERT_EQ(expirations.size(), 1u);
    // No value means that the fetch was made without an expiration of its own, leaving the
    // service's setting in force. The empty history below confirms that the settings were not
    // touched either.
    EXPECT_FALSE(expirations[0].has_value());
    EXPECT_TRUE(service->settingsHistory().empty());
}

TEST_F(RemoteConfigVariablesTest,
       DebugModeSetsShortTimeoutAndDeveloperModeThenFetchesFreshOnTheMainThread) {
    ConfigSettings start;
    // An unusual interval that must survive. The debug path should change the timeout and the
    // developer flag on top of the current settings and not start from a fresh set.
    start.minimumFetchIntervalMs = 1234;
    service->SetConfigSettingsAsync(start);
    RC& holder = Create(true);
    EXPECT_TRUE(holder.isDebugBuild());
    service->ScriptFetch(Outcome::Succeed({{"Banner_on", "false"}}));
    int calls = 0;
    holder.Fetch([&] { ++calls; });
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Info, "FirebaseRemoteConfig: debug mode version check"));
    const auto history = service->settingsHistory();
    // Entry 0 is the call the test made itself; entry 1 is the one made by the holder.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].fetchTimeoutMs, 3000);
    EXPECT_EQ(history[1].minimumFetchIntervalMs, 1234);
    EXPECT_TRUE(history[1].developerMode);
    EXPECT_EQ(service->fetchCount(), 0) << "the fetch waits for the main thread";
    // In debug mode the settings are applied first and the fetch follows one frame later. Its
    // expiration of 0 asks for fresh values and not cached ones.
    Step();
    ASSERT_EQ(service->fetchCount(), 1);
    ASSERT_EQ(service->fetchExpirations()[0], std::chrono::milliseconds(0));
    // Another frame is needed for the callback, since the fetch only started in the one before.
    Step();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(holder.Banner_on());
}

TEST_F(RemoteConfigVariablesTest, TheDebugBuildFlagFollowsTheGameTestModeAtConstruction) {
    EXPECT_FALSE(RC().isDebugBuild());
    Tavrek::Fyndle17::GameManager::testMode = true;
    // Built while the global mode is on and asked after it is off again: the flag is taken at
    // construction and kept. Switching the mode back before the expectation also keeps it from
    // leaking into other tests.
    const RC debug;
    Tavrek::Fyndle17::GameManager::testMode = false;
    EXPECT_TRUE(debug.isDebugBuild());
}

// A service that fails when asked how the fetch went.
class ThrowingInfo final : public RemoteConfig {
  public:
    // Shares ownership with the fixture, so `service` and this wrapper work on the same state.
    explicit ThrowingInfo(std::shared_ptr<ScriptedRemoteConfig> inner) : inner_(std::move(inner)) {}
    services::Task SetDefaultsAsync(services::remoteconfig::Defaults d) override {
        return inner_->SetDefaultsAsync(std::move(d));
    }
    services::remoteconfig::ConfigSettings configSettings() const override {
        return inner_->configSettings();
    }
    services::Task SetConfigSettingsAsync(services::remoteconfig::ConfigSettings c) override {
        return inner_->SetConfigSettingsAsync(c);
    }
    services::Task FetchAsync() override { return inner_->FetchAsync(); }
    // Both overloads are forwarded separately because the holder chooses between them by mode:
    // without an argument normally, with an expiration in debug mode.
    services::Task FetchAsync(std::chrono::milliseconds e) override {
        return inner_->FetchAsync(e);
    }
    services::Task ActivateAsync() override { return inner_->ActivateAsync(); }
    bool Activate() override { return inner_->Activate(); }
    services::remoteconfig::ConfigValue GetValue(std::string_view key) const override {
        return inner_->GetValue(key);
    }
    std::map<std::string, services::remoteconfig::ConfigValue, std::less<>> GetAll()
        const override {
        return inner_->GetAll();
    }
    // The single call that is not passed on. The holder asks it after a fetch, so the exception
    // strikes while the outcome is being reported.
    services::remoteconfig::FetchInfo Info() const override {
        throw std::runtime_error("info is broken");
    }

  private:
    std::shared_ptr<ScriptedRemoteConfig> inner_;
};

TEST_F(RemoteConfigVariablesTest, AServiceThatThrowsWhileReportingStillEndsInTheCallback) {
    // Installed before Create, so the holder deals with the wrapper from the start.
    RemoteConfig::SetInstance(std::make_shared<ThrowingInfo>(service));
    RC& holder = Create();
    int calls = 0;
    holder.Fetch([&] { ++calls; });
    Frames(2);
    EXPECT_EQ(calls, 1);
    // The exception must not escape into the frame loop; it ends as a warning, and the callback
    // still comes once.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "info is broken"));
    ExpectAllDefaults(holder, "after a report that threw");
}

// The sample document of docs/ holds the values the game ships with: fetched and activated, it
// changes none of them.
TEST_F(RemoteConfigVariablesTest, TheSampleDocumentHoldsTheShippedDefaults) {
    std::ifstream in(std::string(FYNDLE_SOURCE_DIR) + "/docs/remote-config.sample.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json sample = nlohmann::json::parse(in);
    std::map<std::string, std::string, std::less<>> values;
    // The service takes values as text. Strings are taken bare, because dump would put quotes
    // around them, while true becomes "true" and 50 becomes "50".
    for (const auto& [key, value] : sample.at("parameters").items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    EXPECT_EQ(values.size(), Getters().size());
    RC& holder = Create();
    service->ScriptFetch(Outcome::Succeed(values));
    holder.Fetch([] {});
    Frames(2);
    // Makes sure the document was really activated; without that the defaults would be read anyway
    // and the last check would say nothing.
    EXPECT_EQ(service->activationCount(), 1);
    ExpectAllDefaults(holder, "after the sample document");
}

TEST_F(RemoteConfigVariablesTest, FetchingWithoutAServiceStillCallsBack) {
    // Removed before Create, so both the creation and the fetch have to cope without a service.
    // Callers that wait for the callback must not hang.
    RemoteConfig::SetInstance(nullptr);
    RC& holder = Create();
    int calls = 0;
    holder.Fetch([&] { ++calls; });
    Step();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(holder.Banner_on());
}

TEST_F(RemoteConfigVariablesTest, ASecondInstanceDestroysItsOwnObjectAndLeavesTheFirstInCharge) {
    RC& first = Create();
    EXPECT_EQ(RC::Instance(), &first);
    // The holder moves to the persistent scene, out of the scene it was created in, so that it
    // outlasts scene changes.
    EXPECT_EQ(first.sceneObject().scene(), &engine::SceneManager::persistentScene());
    EXPECT_EQ(service->defaults().size(), 16u);

    // Empties the registered defaults, so that a second registration would be visible right after
    // the next Create.
    service->SetDefaultsAsync({});
    RC& second = Create();
    // A tracking reference and not a plain pointer: it reads as false once the object is gone,
    // where a pointer would be left dangling.
    engine::Ref<engine::SceneObject> secondObject(&second.sceneObject());
    EXPECT_TRUE(service->defaults().empty()) << "the second instance must not register defaults";
    Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(RC::Instance(), &first);
}

TEST_F(RemoteConfigVariablesTest, TheCallbackOfAHolderThatDiedIsSkipped) {
    Install(ScriptedRemoteConfig::Completion::Manual);
    RC& holder = Create();
    service->ScriptFetch(Outcome::Succeed({}));
    int calls = 0;
    holder.Fetch([&] { ++calls; });
    // The holder dies while its fetch is still pending. The service completes it afterwards, and
    // that late completion must neither reach the dead holder nor call the callback.
    engine::Destroy(holder.sceneObject());
    Step();
    EXPECT_EQ(RC::Instance(), nullptr);
    service->FinishNextFetch();
    // Two frames leave time for a call that was queued by mistake, so the zero below is not just a
    // matter of looking too early.
    Frames(2);
    EXPECT_EQ(calls, 0);
}

}  // namespace
