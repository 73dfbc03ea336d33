#include "services/remoteconfig/ScriptedRemoteConfig.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/WallClock.h"

namespace services::remoteconfig {
namespace {

using namespace std::chrono_literals;

// The fixed time makes time-dependent results repeatable. TearDown has to restore the system
// clock, or the fixed time would leak into other tests of the same process.
class ScriptedRemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::WallClock::Set(engine::DateTime(2024, 5, 1, 9, 0, 0, 0, engine::DateTimeKind::Utc));
    }
    void TearDown() override { engine::WallClock::UseSystem(); }
};

TEST_F(ScriptedRemoteConfigTest, ScriptedOutcomesEndTheFetchesInOrder) {
    ScriptedRemoteConfig config;
    config.SetDefaultsAsync({{"Banner_on", true}, {"Interstitial_startCount", int64_t{3}}});
    // One hour after the fixed clock, so the throttle end lies in the future.
    const engine::DateTime until(2024, 5, 1, 10, 0, 0, 0, engine::DateTimeKind::Utc);
    config.ScriptFetch(ScriptedRemoteConfig::Outcome::Succeed({{"Interstitial_startCount", "7"}}));
    config.ScriptFetch(ScriptedRemoteConfig::Outcome::Fail("no network"));
    config.ScriptFetch(ScriptedRemoteConfig::Outcome::Throttle(until));
    config.ScriptFetch(ScriptedRemoteConfig::Outcome::Cancel());

    Task ok = config.FetchAsync();
    EXPECT_TRUE(ok.IsCompleted());
    EXPECT_EQ(config.Info().lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(config.GetValue("Interstitial_startCount").LongValue(), 3) << "not active yet";
    config.ActivateAsync();
    EXPECT_EQ(config.GetValue("Interstitial_startCount").LongValue(), 7);

    // The zero expiration is passed to be found again in fetchExpirations below; the calls without
    // an argument are recorded as an empty optional.
    Task failed = config.FetchAsync(0ms);
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_EQ(config.Info().lastFetchFailureReason, FetchFailureReason::Error);
    EXPECT_EQ(config.Info().failureMessage, "no network");

    Task throttled = config.FetchAsync();
    EXPECT_TRUE(throttled.IsFaulted());
    EXPECT_EQ(config.Info().lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_EQ(config.Info().throttledEndTime, until);

    // Cancelling is not a failure: the reason still reads Throttled from the fetch before.
    Task cancelled = config.FetchAsync();
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(config.Info().lastFetchFailureReason, FetchFailureReason::Throttled) << "left alone";

    // The fifth fetch finds the script used up. It ends faulted instead of staying pending, so a
    // test that scripts too little fails quickly, and it still counts in fetchCount.
    Task unscripted = config.FetchAsync();
    EXPECT_TRUE(unscripted.IsFaulted());
    EXPECT_EQ(unscripted.error(), "nothing scripted");

    EXPECT_EQ(config.fetchCount(), 5);
    const auto expirations = config.fetchExpirations();
    ASSERT_EQ(expirations.size(), 5u);
    EXPECT_FALSE(expirations[0].has_value());
    EXPECT_EQ(expirations[1], 0ms);
    EXPECT_EQ(config.GetValue("Interstitial_startCount").LongValue(), 7)
        << "failures keep the active values";
}

TEST_F(ScriptedRemoteConfigTest, ManualCompletionEndsOnTheThreadThatFinishes) {
    ScriptedRemoteConfig config(ScriptedRemoteConfig::Completion::Manual);
    config.ScriptFetch(ScriptedRemoteConfig::Outcome::Succeed({}));
    std::thread::id continuationThread;
    Task task = config.FetchAsync();
    // Attached while the fetch is pending. On a finished task the continuation would run at once
    // on this thread, and the comparison of thread ids would prove nothing.
    task.ContinueWith([&](const Task&) { continuationThread = std::this_thread::get_id(); });
    EXPECT_FALSE(task.IsDone());
    EXPECT_EQ(config.Info().lastFetchStatus, LastFetchStatus::Pending);
    EXPECT_EQ(config.pendingFetchCount(), 1u);

    std::thread::id workerThread;
    std::thread worker([&] {
        workerThread = std::this_thread::get_id();
        EXPECT_TRUE(config.FinishNextFetch());
    });
    worker.join();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(continuationThread, workerThread);
    // The only pending fetch is already finished, so there is nothing left to end and the call
    // reports false.
    EXPECT_FALSE(config.FinishNextFetch());
}

TEST_F(ScriptedRemoteConfigTest, DeferredActivationShowsTheEarlierValuesUntilItEnds) {
    ScriptedRemoteConfig config;
    config.SetActive({{"Banner_on", "true"}});
    config.SetActivationDeferred(true);
    config.ScriptFetch(ScriptedRemoteConfig::Outcome::Succeed({{"Banner_on", "false"}}));
    config.FetchAsync();
    Task activation = config.ActivateAsync();
    EXPECT_FALSE(activation.IsDone());
    EXPECT_TRUE(config.GetValue("Banner_on").BooleanValue());
    // The return value is the number of activations ended, here the single deferred one.
    EXPECT_EQ(config.FinishActivations(), 1);
    EXPECT_TRUE(activation.IsCompleted());
    EXPECT_FALSE(config.GetValue("Banner_on").BooleanValue());
}

TEST_F(ScriptedRemoteConfigTest, AnUnavailableServiceThrowsOnEveryRead) {
    ScriptedRemoteConfig config;
    config.SetDefaultsAsync({{"Banner_on", true}});
    config.SetUnavailable(true);
    EXPECT_THROW(config.GetValue("Banner_on"), RemoteConfigError);
    EXPECT_THROW(config.GetAll(), RemoteConfigError);
    // Being unavailable hides the defaults without dropping them: the value set before is readable
    // again.
    config.SetUnavailable(false);
    EXPECT_TRUE(config.GetValue("Banner_on").BooleanValue());
}

TEST_F(ScriptedRemoteConfigTest, TheInstanceIsWhatTheAppInstalled) {
    EXPECT_EQ(RemoteConfig::Instance(), nullptr);
    auto config = std::make_shared<ScriptedRemoteConfig>();
    RemoteConfig::SetInstance(config);
    EXPECT_EQ(RemoteConfig::Instance(), config);
    // The instance outlives the test, so it is cleared here; the first check of this test relies
    // on nothing being installed.
    RemoteConfig::SetInstance(nullptr);
    EXPECT_EQ(RemoteConfig::Instance(), nullptr);
}

}  // namespace
}  // namespace services::remoteconfig
