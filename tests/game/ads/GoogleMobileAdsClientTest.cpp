// The ads client: the cadence over a fresh install and later runs, one ad call step by step
// (first load, show delay, mute, time-out in game time, end, unmute, callback, reload), the
// failure back-off, a call that ends once whichever of time-out and close comes first, and the
// banner metrics on every shipped device profile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TextForms.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

namespace {

using namespace ads_game_test;
using ads::AdFormat;
using Answer = ads::ScriptedAdNetwork::Answer;
using ShowScript = ads::ScriptedAdNetwork::ShowScript;

constexpr std::string_view kCountKey = "prefKeyHowManyCallInterstitial";

// ---- the cadence ------------------------------------------------------------------------------

struct CadenceCase {
    const char* name;
    const char* interstitialOn;
    const char* startCount;
    int storedBefore;  // -1: never stored (fresh install)
    bool loaded;
    std::vector<bool> answers;  // of the questions asked in a row
    int storedAfter;            // -1: still never stored
};

class CadenceTest : public AdsTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(CadenceTest, EveryQuestionCountsWhileOnAndOnlyTheStartCountthOnAnswersTrue) {
    const CadenceCase& c = GetParam();
    if (c.storedBefore >= 0) engine::Prefs::SetInt(kCountKey, c.storedBefore);
    network->SetDefaultAnswer(AdFormat::Interstitial, c.loaded ? Answer::Fill() : Answer::Never());
    Boot({{"Interstitial_on", c.interstitialOn}, {"Interstitial_startCount", c.startCount}});
    ASSERT_TRUE(RunUntil([&] { return Loads(AdFormat::Interstitial).size() == 1; }, 2.0));
    Step();
    ASSERT_EQ(manager()->IsReadyInterstitial(), c.loaded);

    std::vector<bool> answers;
    for (std::size_t i = 0; i < c.answers.size(); ++i)
        answers.push_back(client->isReadyInterstitial());
    EXPECT_EQ(answers, c.answers);
    if (c.storedAfter < 0) {
        EXPECT_FALSE(engine::Prefs::HasKey(kCountKey));
    } else {
        EXPECT_EQ(engine::Prefs::GetInt(kCountKey), c.storedAfter);
    }
    const auto counted = timed->Starting("GoogleMobileAdsClient howManyCallInterstitial:");
    if (std::string(c.interstitialOn) == "true") {
        ASSERT_EQ(counted.size(), c.answers.size());
        EXPECT_EQ(counted.back().message,
                  "GoogleMobileAdsClient howManyCallInterstitial:" + std::to_string(c.storedAfter));
    } else {
        EXPECT_TRUE(counted.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CadenceTest,
    ::testing::Values(
        CadenceCase{"FreshInstallThirdAskIsTheFirstAd",
                    "true",
                    "3",
                    -1,
                    true,
                    {false, false, true, true},
                    4},
        CadenceCase{"LaterRunGoesOnCounting", "true", "3", 7, true, {true}, 8},
        CadenceCase{"LaterRunBelowTheStartCount", "true", "10", 7, true, {false, false, true}, 10},
        CadenceCase{"StartCountOne", "true", "1", -1, true, {true}, 1},
        CadenceCase{"StartCountZero", "true", "0", -1, true, {true}, 1},
        CadenceCase{"NotLoadedStillCounts", "true", "1", -1, false, {false, false}, 2},
        CadenceCase{"OffCountsNothing", "false", "0", -1, true, {false, false}, -1},
        CadenceCase{"OffLeavesAnOldCountAlone", "false", "0", 5, true, {false}, 5}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdsTest, WithoutTheManagerTheQuestionCountsAndAnswersFalse) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    Boot({{"Interstitial_startCount", "1"}});
    engine::Destroy(manager()->sceneObject());
    Step();
    EXPECT_FALSE(client->isReadyInterstitial());
    EXPECT_EQ(engine::Prefs::GetInt(kCountKey), 1);
}

// ---- one ad call ------------------------------------------------------------------------------

// A loaded interstitial, the client's continuation recorded, and the call made at `called`.
class AdCallTest : public AdsTest {
  protected:
    void Prepare(services::remoteconfig::Parameters remote) {
        network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
        remote.emplace("Interstitial_startCount", "1");
        Boot(std::move(remote));
        ASSERT_TRUE(RunUntil([this] { return manager()->IsReadyInterstitial(); }, 2.0));
        ASSERT_TRUE(client->isReadyInterstitial());
        client->CallBackAction = [this] { Record("callback"); };
        events.clear();
        called = Now();
        client->callInterstitialAd(2);
    }
    // Seconds after the call.
    double Since(const std::string& what) const {
        const auto at = At(what);
        return at ? *at - called : -1;
    }
    double LogSince(std::string_view line) const {
        const auto at = timed->FirstAt(line);
        return at ? *at - called : -1;
    }
    double called = 0;
};

TEST_F(AdsTest, TheFirstInterstitialIsRequestedOneRealSecondAfterTheManagerIsMade) {
    engine::Time::SetTimeScale(0);  // real time, not game time
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Create();
    const auto made = RunUntil([this] { return manager() != nullptr; }, 1.0);
    ASSERT_TRUE(made);
    EXPECT_EQ(manager()->sceneObject().scene(), &engine::SceneManager::persistentScene());
    const auto loaded = RunUntil([this] { return Loads(AdFormat::Interstitial).size() == 1; }, 3.0);
    ASSERT_TRUE(loaded);
    EXPECT_NEAR(*loaded - *made, 1.0, kFrameSlack);
    const auto configure = network->CallsOf(ads::AdCall::Op::Configure);
    ASSERT_EQ(configure.size(), 1u);
    EXPECT_EQ(configure[0].configuration.tagForChildDirectedTreatment, std::optional<bool>(true));
    EXPECT_EQ(network->CallsOf(ads::AdCall::Op::Initialize).size(), 1u);
    EXPECT_EQ(network->calls().front().op, ads::AdCall::Op::Configure)
        << "configured before anything else";
    engine::Time::SetTimeScale(1);
}

TEST_F(AdCallTest, ClosedAdEndsOneSecondAfterTheCloseAndReloadsAfterTheRetryInterval) {
    network->SetShowScript(AdFormat::Interstitial,
                           ShowScript{.openAfterFrames = 0, .closeAfterFrames = 180});
    Prepare({});
    ASSERT_TRUE(RunUntil([this] { return Has("callback"); }, 10.0));
    // Shown 2 s after the call with the music muted; closed 3 s later; 1 s more to the end.
    EXPECT_NEAR(Since("mute"), 2.0, kFrameSlack);
    EXPECT_NEAR(LogSince("GoogleMobileAdsClient 広告を呼び出し"), 2.0, kFrameSlack);
    EXPECT_NEAR(LogSince("GoogleMobileAdsManager 広告を表示"), 2.0, kFrameSlack);
    EXPECT_TRUE(client->isOpenAdmob);
    EXPECT_NEAR(LogSince("GoogleMobileAdsClient AdmobInterstitialOnAdClosed"), 5.0, kFrameSlack);
    EXPECT_NEAR(LogSince("GoogleMobileAdsClient EndAd"), 5.0, kFrameSlack);
    EXPECT_NEAR(Since("unmute"), 6.0, kFrameSlack);
    EXPECT_NEAR(Since("callback"), 6.0, kFrameSlack);
    EXPECT_LE(*At("unmute"), *At("callback"))
        << "the music comes back before the continuation runs";
    EXPECT_EQ(timed->Count("50秒後に読み込み"), 1u);
    EXPECT_EQ(timed->Count("GoogleMobileAdsClient WaitTimeOut"), 0u);

    // The next load: the retry interval (50 s by default) after the close.
    const std::size_t before = Loads(AdFormat::Interstitial).size();
    const auto reload =
        RunUntil([&] { return Loads(AdFormat::Interstitial).size() > before; }, 60.0);
    ASSERT_TRUE(reload);
    EXPECT_NEAR(*reload - called, 5.0 + 50.0, 2 * kFrameSlack);
    EXPECT_FALSE(client->isOpenAdmob) << "a load clears the opening";
    EXPECT_EQ(Count("callback"), 1u);
}

TEST_F(AdCallTest, AnAdThatNeverOpensEndsAfterSevenSecondsOfGameTime) {
    engine::Time::SetTimeScale(0.5);  // the time-out counts game time; every other wait real time
    Prepare({});                      // no show script: nothing opens
    ASSERT_TRUE(RunUntil([this] { return Has("callback"); }, 30.0));
    EXPECT_NEAR(Since("mute"), 2.0, kFrameSlack);
    EXPECT_NEAR(LogSince("GoogleMobileAdsClient WaitTimeOut"), 2.0 + 7.0 / 0.5, kFrameSlack);
    EXPECT_NEAR(LogSince("GoogleMobileAdsClient EndAd"), 2.0 + 14.0, kFrameSlack);
    EXPECT_NEAR(Since("unmute"), 2.0 + 14.0 + 1.0, kFrameSlack);
    EXPECT_NEAR(Since("callback"), 2.0 + 14.0 + 1.0, kFrameSlack);
    EXPECT_FALSE(client->isAdCallInProgress());
    engine::Time::SetTimeScale(1);
}

TEST_F(AdCallTest, AShowThatFailsLeavesTheEndToTheTimeOut) {
    Prepare({});
    // The ad goes before the show, and no other comes: the show answers false.
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    network->Fire(network->lastInterstitial(), ads::AdEventKind::FailedToLoad,
                  {ads::AdErrorCode::NoFill, "gone"});
    Step();
    ASSERT_FALSE(manager()->hasInterstitial());
    ASSERT_TRUE(RunUntil([this] { return Has("callback"); }, 12.0));
    EXPECT_EQ(timed->Count("GoogleMobileAdsManager 広告の準備ができていないので終了"), 1u);
    EXPECT_NEAR(Since("callback"), 2.0 + 7.0 + 1.0, kFrameSlack);
}

TEST_F(AdCallTest, WithoutACallbackTheEndOnlyUnmutes) {
    Prepare({});
    client->CallBackAction = nullptr;
    ASSERT_TRUE(RunUntil([this] { return Has("unmute"); }, 12.0));
    EXPECT_NEAR(Since("unmute"), 10.0, kFrameSlack);
    EXPECT_FALSE(Has("callback"));
}

// The call ends once, whichever of the time-out and the close comes first.
struct OnceCase {
    const char* name;
    const char* retryInterval;
    std::optional<int> openAtFrame;  // frames after the call; none: never opens
    int closeAtFrame;
    double endsAt;  // seconds after the call
};

class OnceOnlyTest : public AdCallTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(OnceOnlyTest, TheContinuationRunsOnceAndTheMusicComesBackOnce) {
    const OnceCase& c = GetParam();
    Prepare({{"Interstitial_retryInterval", c.retryInterval}});
    const long long frame = engine::Time::frameCount();
    if (c.openAtFrame)
        network->FireAtFrame(frame + *c.openAtFrame, network->lastInterstitial(),
                             ads::AdEventKind::Opening);
    network->FireAtFrame(frame + c.closeAtFrame, network->lastInterstitial(),
                         ads::AdEventKind::Closed);
    RunFor(25.0);
    EXPECT_EQ(Count("callback"), 1u);
    EXPECT_EQ(Count("unmute"), 1u);
    EXPECT_EQ(timed->Count("GoogleMobileAdsClient EndAd"), 1u);
    EXPECT_NEAR(Since("callback"), c.endsAt, kFrameSlack);
    EXPECT_EQ(client->adCallCount(), 1);
    EXPECT_EQ(client->adCallEndCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OnceOnlyTest,
    ::testing::Values(
        // Closed at 3 s, the reload 1 s later clears the opening before the time-out at 9 s looks.
        OnceCase{"CloseThenTimeOut", "1", 130, 180, 3.0 + 1.0},
        // Never opened: the time-out ends the call at 9 s; the close at 12 s ends nothing more.
        OnceCase{"TimeOutThenClose", "50", std::nullopt, 720, 9.0 + 1.0},
        // Opened only after the time-out ended the call, closed later.
        OnceCase{"LateOpeningThenClose", "50", 600, 720, 9.0 + 1.0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdCallTest, ATimeOutOfAnEarlierCallDoesNotEndALaterOne) {
    network->SetShowScript(AdFormat::Interstitial,
                           ShowScript{.openAfterFrames = 0, .closeAfterFrames = 30});
    Prepare({{"Interstitial_retryInterval", "0"}});
    ASSERT_TRUE(
        RunUntil([this] { return Has("callback"); }, 5.0));  // closed at 2.5 s, ended at 3.5 s
    ASSERT_TRUE(RunUntil([this] { return manager()->IsReadyInterstitial(); }, 2.0));
    // The second ad never opens. The first call's time-out (9 s after the first call) finds no
    // opening either, since the reload cleared it; the second call still ends by its own.
    network->SetShowScript(AdFormat::Interstitial, std::nullopt);
    const double second = Now();
    client->callInterstitialAd(2);
    ASSERT_TRUE(RunUntil([this] { return Count("callback") == 2; }, 15.0));
    EXPECT_NEAR(Now() - second, 2.0 + 7.0 + 1.0, kFrameSlack);
    EXPECT_EQ(timed->Count("GoogleMobileAdsClient WaitTimeOut"), 1u);
}

// ---- loads and the back-off -------------------------------------------------------------------

TEST_F(AdsTest, FailedLoadsWaitOneFiveTwentyFortySixtyThenSixtySeconds) {
    network->SetDefaultAnswer(AdFormat::Interstitial,
                              Answer::Fail(ads::AdErrorCode::NoFill, "No fill"));
    Boot();
    std::vector<double> loads;
    while (loads.size() < 7) {
        const std::size_t seen = loads.size();
        const auto at = RunUntil([&] { return Loads(AdFormat::Interstitial).size() > seen; }, 70.0);
        ASSERT_TRUE(at) << "load " << seen + 1;
        loads.push_back(*at);
    }
    const std::vector<double> expected{1, 5, 20, 40, 60, 60};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(loads[i + 1] - loads[i], expected[i] + 1.0 / 60.0, kFrameSlack)
            << "after failure " << i + 1;
    EXPECT_EQ(client->delayedCallTimeTableIndex, 5) << "clamped to the last place, then advanced";
    // The seventh load has failed too (its line is written where the network reports it); the
    // client hears of it in the next frame.
    EXPECT_EQ(timed->Count("GoogleMobileAdsClient AdmobInterstitialOnAdFailedToLoad"), 6u);
    EXPECT_EQ(timed->Count("GoogleMobileAdsManager InterstitialHandleOnAdFailedToLoad event "
                           "received with message: No fill"),
              7u);
}

TEST_F(AdsTest, ALoadedAdLeavesTheBackOffWhereItIs) {
    network->ScriptLoad(AdFormat::Interstitial,
                        Answer::Fail(ads::AdErrorCode::NetworkError, "Network error"));
    network->ScriptLoad(AdFormat::Interstitial,
                        Answer::Fail(ads::AdErrorCode::NetworkError, "Network error"));
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    Boot();
    ASSERT_TRUE(RunUntil([this] { return manager()->IsReadyInterstitial(); }, 10.0));
    Step();
    EXPECT_EQ(client->delayedCallTimeTableIndex, 2);
    EXPECT_EQ(timed->Count("GoogleMobileAdsClient AdmobInterstitialOnAdLoaded"), 1u);
}

TEST_F(AdsTest, WithoutTheManagerTheLoadIsSkippedAndNothingFollows) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    Boot();
    engine::Destroy(manager()->sceneObject());
    client->AdmobInterstitialOnAdClosed();  // starts a load 50 s later
    RunFor(52);
    // The first load (1 s) and the reload (50 s) find no manager; neither schedules another.
    EXPECT_EQ(timed->Count("GoogleMobileAdsClient 広告マネージャーがいないのでスキップ"), 2u);
    EXPECT_TRUE(Loads(AdFormat::Interstitial).empty());
}

// ---- banner metrics ---------------------------------------------------------------------------

struct MetricsCase {
    const char* profile;
    float banner;
    float margin;
    float inset;
};

class BannerMetricsTest : public AdsTest, public ::testing::WithParamInterface<MetricsCase> {};

TEST_P(BannerMetricsTest, FromTheScreenScaleAndTheKindOfDevice) {
    const MetricsCase& c = GetParam();
    UseProfile(c.profile);
    auto loaded =
        engine::LoadDeviceProfile(std::string(FYNDLE_DEVICES_DIR) + "/" + c.profile + ".json");
    Boot();
    EXPECT_FLOAT_EQ(client->bannerHeightInPixels, c.banner);
    EXPECT_FLOAT_EQ(client->bannerMarginPixels, c.margin);
    EXPECT_FLOAT_EQ(client->safeAreaOffsetPixels, c.inset);
    const auto display = timed->Starting("■ Display Info");
    ASSERT_EQ(display.size(), 1u);
    const engine::Rect safe = engine::Screen::safeArea();
    const std::string expected =
        "■ Display Info\nScreensize: " + std::to_string(engine::Screen::width()) + "," +
        std::to_string(engine::Screen::height()) + "\nSafeArea: (x:" + engine::FormatFloat(safe.x) +
        ", y:" + engine::FormatFloat(safe.y) + ", width:" + engine::FormatFloat(safe.width) +
        ", height:" + engine::FormatFloat(safe.height) +
        ")\nScreenScale: " + engine::FormatFloat(loaded.profile->density) +
        "\nDefaultBannerHeightInPixels: " + engine::FormatFloat(c.banner) +
        "\nbannerMarginPixels: " + engine::FormatFloat(c.margin) +
        "\nsafeAreaOffsetPixels: " + engine::FormatFloat(c.inset) + "\n";
    EXPECT_EQ(display[0].message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, BannerMetricsTest,
    ::testing::Values(MetricsCase{"android-phone-en", 137.5f, 27.5f, 0},     // 2.75
                      MetricsCase{"android-phone-ja", 131.25f, 26.25f, 66},  // 2.625
                      MetricsCase{"android-phone-cutout-en", 131.25f, 26.25f, 0},
                      MetricsCase{"android-tablet-en", 180, 30, 0},  // tablet, 2
                      MetricsCase{"ios-phone-en", 150, 30, 102},     // 3
                      MetricsCase{"desktop", 50, 10, 0}),            // 1
    [](const auto& param) {
        std::string name = param.param.profile;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
