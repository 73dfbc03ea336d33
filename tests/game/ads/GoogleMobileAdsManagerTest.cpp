// The ads manager: the units chosen by the remote values and the language, the banner's size
// and requests, the interstitial's load, show and events, where each event's work is done
// (log on the SDK thread, the rest on the main thread), and its destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "game/core/BuildSettings.h"

namespace {

using namespace ads_game_test;
using ads::AdFormat;
using Answer = ads::ScriptedAdNetwork::Answer;
using Tavrek::Fyndle17::BuildSettings;

// Adds the build settings to the ads fixture. They are loaded in SetUp, so they are in place
// before a test calls Boot() and the manager is made; the app id and test-device lists the tests
// compare against are read from the same settings.
class ManagerTest : public AdsTest {
  protected:
    void SetUp() override {
        AdsTest::SetUp();
        std::string error;
        // The path climbs out of the devices directory to its sibling config directory. A failed
        // load is fatal here: gtest then skips the test body but still runs TearDown, so TearDown
        // has to cope with settings that never loaded.
        ASSERT_TRUE(BuildSettings::Load(
            std::string(FYNDLE_DEVICES_DIR) + "/../config/settings.json", error))
            << error;
    }
    void TearDown() override {
        // The settings are reached through static calls and would outlive the fixture, so they are
        // reset here to keep one test's settings out of the next.
        BuildSettings::Reset();
        AdsTest::TearDown();
    }
    // The recorded calls of one kind for one ad format, in the order the network lists them.
    // Banner and interstitial calls share one record, so a count without the format filter would
    // mix the two.
    std::vector<ads::AdCall> Calls(ads::AdCall::Op op, AdFormat format) const {
        std::vector<ads::AdCall> out;
        for (const ads::AdCall& c : network->CallsOf(op))
            if (c.format == format) out.push_back(c);
        return out;
    }
};

// One choice of units: the device profile sets the language, the two switches are remote values
// and so are text ("true" or "false"), and the last two fields are the unit ids expected from
// them.
struct UnitCase {
    const char* name;
    const char* profile;
    const char* bannerTestId;
    const char* interstitialTestId;
    const char* bannerUnit;
    const char* interstitialUnit;
};

class UnitChoiceTest : public ManagerTest, public ::testing::WithParamInterface<UnitCase> {};

// The chosen ids are checked twice, in what the network was asked for and in the log. The banner
// exists once Boot() returns, while the interstitial has to be waited for, as its first load comes
// a second after the manager is made.
TEST_P(UnitChoiceTest, SampleUnitsWinOverTheLanguage) {
    const UnitCase& c = GetParam();
    // The profile has to be applied before Boot(), since the banner is created with its unit
    // during the boot.
    UseProfile(c.profile);
    // An unanswered load keeps the ad pending, so no failure or close starts another load and the
    // load line below is written just once.
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Boot({{"Banner_useTestId", c.bannerTestId}, {"Interstitial_useTestId", c.interstitialTestId}});
    ASSERT_TRUE(RunUntil([this] { return !Loads(AdFormat::Interstitial).empty(); }, 2.0));
    const auto banner = Calls(ads::AdCall::Op::CreateBanner, AdFormat::Banner);
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0].adUnitId, c.bannerUnit);
    EXPECT_EQ(banner[0].position, ads::AdPosition::Bottom);
    EXPECT_EQ(Loads(AdFormat::Interstitial)[0].adUnitId, c.interstitialUnit);
    EXPECT_EQ(timed->Count(std::string("Use Banner UnitId:") + c.bannerUnit), 1u);
    EXPECT_EQ(timed->Count(std::string("Use Interstitial UnitId:") + c.interstitialUnit), 1u);
    EXPECT_EQ(timed->Count(std::string("GoogleMobileAdsManager Load Interstitial: ") +
                           c.interstitialUnit),
              1u);
}

// The last two cases turn on one switch each, which shows that the switches are independent: a
// sample banner leaves the interstitial on the Japanese unit, and a sample interstitial leaves the
// banner on the English one.
INSTANTIATE_TEST_SUITE_P(
    Units, UnitChoiceTest,
    ::testing::Values(UnitCase{"Japanese", "android-phone-ja", "false", "false",
                               "example-banner-unit-ja", "example-interstitial-unit-ja"},
                      UnitCase{"English", "android-phone-en", "false", "false",
                               "example-banner-unit-en", "example-interstitial-unit-en"},
                      UnitCase{"JapaneseSampleBanner", "android-phone-ja", "true", "false",
                               "example-sample-banner-unit", "example-interstitial-unit-ja"},
                      UnitCase{"EnglishSampleInterstitial", "android-phone-en", "false", "true",
                               "example-banner-unit-en", "example-sample-interstitial-unit"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ManagerTest, RequestsNameThirteenTestDevicesForBannersAndTwelveForInterstitials) {
    Boot();
    ASSERT_TRUE(RunUntil([this] { return !Loads(AdFormat::Interstitial).empty(); }, 2.0));
    const auto& settings = BuildSettings::Current().ads;
    ASSERT_EQ(settings.testDevices.size(), 13u);
    // at(0) throws if no banner load was recorded, so the test fails cleanly instead of reading
    // past an empty list.
    EXPECT_EQ(Loads(AdFormat::Banner).at(0).testDevices, settings.testDevices);
    const auto interstitial = Loads(AdFormat::Interstitial).at(0).testDevices;
    // The size is checked apart from the list: comparing with InterstitialTestDevices() alone
    // would still pass if that function returned the wrong number of devices.
    EXPECT_EQ(interstitial.size(), 12u);
    EXPECT_EQ(interstitial, settings.InterstitialTestDevices());
    const auto init = network->CallsOf(ads::AdCall::Op::Initialize);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].appId, settings.appId);
}

// One banner size request: a device, the remote switch for adaptive banners, and the type and
// width that should come out.
struct SizeCase {
    const char* name;
    engine::DeviceProfile device;
    const char* adaptive;
    ads::AdSize::Type type;
    int widthDp;  // asked of the adaptive size; the smart size is the network's own
};

class BannerSizeTest : public ManagerTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BannerSizeTest, AdaptiveForTheSafeWidthInUnitsOrSmart) {
    const SizeCase& c = GetParam();
    engine::Application::ApplyDeviceProfile(c.device);
    // Resets the native bridge and the display metrics after the profile changes, in the same
    // order as UseProfile(), which is not used here because these devices are built in code and
    // not read from a file.
    ForgetDevice();
    Boot({{"Banner_adaptive", c.adaptive}});
    const auto banner = Calls(ads::AdCall::Op::CreateBanner, AdFormat::Banner);
    ASSERT_EQ(banner.size(), 1u);
    const ads::DeviceMetrics metrics{c.device.screenWidth, c.device.screenHeight, c.device.density};
    // The expected size comes from the network's own rule applied to the same device, so the test
    // pins the width and type the manager asks for, not the height the rule gives.
    const ads::AdSize expected =
        c.type == ads::AdSize::Type::Smart
            ? ads::BannerSizeRule::Smart(metrics)
            : ads::BannerSizeRule::PortraitAnchoredAdaptive(c.widthDp, metrics);
    EXPECT_EQ(banner[0].size, expected) << ads::ToString(banner[0].size);
    EXPECT_EQ(banner[0].size.type, c.type);
}

// An Android phone whose density agrees with its dpi: 420 / 160 = 2.625. Only the safe area
// varies; nullopt leaves it unset, which is a different case from an empty rectangle.
engine::DeviceProfile Phone(std::optional<engine::Rect> safe) {
    return {.screenWidth = 1080,
            .screenHeight = 2340,
            .safeArea = safe,
            .dpi = 420,
            .density = 2.625f,
            .platform = engine::RuntimePlatform::Android};
}

// The safe-width case is the one that tells truncation from rounding: 960 / 2.625 = 365.7, so 365
// is expected where rounding would give 366. With an empty safe area the width falls back to the
// screen's 1080 pixels, or 411 units, instead of asking for a banner of width 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BannerSizeTest,
    ::testing::Values(
        // 1080 / 2.625 = 411.4, truncated.
        SizeCase{"Adaptive", Phone(std::nullopt), "true", ads::AdSize::Type::AnchoredAdaptive, 411},
        SizeCase{"AdaptiveSafeWidth", Phone(engine::Rect{60, 0, 960, 2340}), "true",
                 ads::AdSize::Type::AnchoredAdaptive, 365},
        SizeCase{"AdaptiveEmptySafeAreaUsesTheScreen", Phone(engine::Rect{0, 0, 0, 0}), "true",
                 ads::AdSize::Type::AnchoredAdaptive, 411},
        SizeCase{"SmartUnlessAdaptive", Phone(std::nullopt), "false", ads::AdSize::Type::Smart, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ManagerTest, ATallerLoadedBannerRaisesTheReservedHeightOnTheMainThread) {
    UseProfile("android-phone-ja");  // 131.25 px expected
    // The banner's own load stays unanswered, so the height is still the expected one until the
    // test fires the loaded event by hand.
    network->SetDefaultAnswer(AdFormat::Banner, Answer::Never());
    Boot({{"Banner_adaptive", "true"}});  // 62 units: 162.75 px
    // Starts the flag from a known state, so that only the event below can raise it.
    client->isChangeBannerHeightInPixels = false;
    // Fire() delivers on the SDK thread and returns once the handler has run there. The handler
    // only logs and hands the rest on, so the height must still be 131.25 until the next frame.
    network->Fire(network->lastBanner(), ads::AdEventKind::Loaded);
    EXPECT_FLOAT_EQ(client->bannerHeightInPixels, 131.25f) << "nothing changes on the SDK thread";
    Step();
    // 62 units at a density of 2.625 are 162.75 pixels, more than the 131.25 reserved (50 units),
    // so the reserved height goes up.
    EXPECT_FLOAT_EQ(client->bannerHeightInPixels, 162.75f);
    // The raised flag made the game manager fit again in the same frame, which cleared it.
    EXPECT_EQ(timed->Starting("fitRectAnchorMin:(").size(), 2u);
    // A false flag alone would also fit an event that never raised it; the second fit line counted
    // above, after the one from the boot, is what shows that it was raised and then used.
    EXPECT_FALSE(client->isChangeBannerHeightInPixels);
    const auto line = timed->Starting("GoogleMobileAdsManager BannerHandleAdLoaded event received");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_FALSE(line[0].mainThread);
}

// The boundary case: 90 units at 2 are exactly the 180 pixels reserved, and an equal height must
// not count as taller.
TEST_F(ManagerTest, ALoadedBannerNoTallerThanReservedChangesNothing) {
    UseProfile("android-tablet-en");  // 180 px reserved; the smart banner is 90 units at 2
    network->SetDefaultAnswer(AdFormat::Banner, Answer::Fill());
    Boot();
    // Gives the main thread a frame for any work the loaded event handed on, so a wrong change
    // would be visible below.
    Step();
    ASSERT_TRUE(network->lastBanner()->IsLoaded());
    ASSERT_FLOAT_EQ(network->lastBanner()->GetHeightInPixels(), 180.0f);
    EXPECT_FLOAT_EQ(client->bannerHeightInPixels, 180.0f);
    EXPECT_FALSE(client->isChangeBannerHeightInPixels)
        << "the fit cleared it and nothing raised it again";
}

TEST_F(ManagerTest, BannerEventsAreOnlyLogged) {
    // The failure reaches the manager as the answer to the banner's own load; the other three
    // events are fired by hand below.
    network->SetDefaultAnswer(AdFormat::Banner, Answer::Fail(ads::AdErrorCode::NoFill, "No fill"));
    Boot();
    const auto banner = network->lastBanner();
    for (auto kind : {ads::AdEventKind::Opening, ads::AdEventKind::Closed,
                      ads::AdEventKind::LeavingApplication})
        network->Fire(banner, kind);
    Step();
    for (const char* line :
         {"GoogleMobileAdsManager BannerHandleFailedToReceiveAd event received with message: No "
          "fill",
          "GoogleMobileAdsManager BannerHandleAdOpened event received",
          "GoogleMobileAdsManager BannerHandleAdClosed event received",
          "GoogleMobileAdsManager BannerHandleAdLeavingApplication event received"})
        EXPECT_EQ(timed->Count(line), 1u) << line;
    // A failed banner is not requested again, unlike a failed interstitial, which the client
    // reloads after a back-off.
    EXPECT_EQ(Calls(ads::AdCall::Op::CreateBanner, AdFormat::Banner).size(), 1u)
        << "no new request";
}

// An ad counts as held from its creation, not from its loading, so a second load is refused even
// while the first is still waiting for its answer.
TEST_F(ManagerTest, ALoadWhileOneIsHeldIsSkipped) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Boot();
    ASSERT_TRUE(RunUntil([this] { return manager()->hasInterstitial(); }, 2.0));
    // Counting the whole log, not one message, means that any extra line written by the refused
    // load fails the test too. No frame runs in between, so nothing else can add a line.
    const std::size_t before = timed->lines().size();
    manager()->LoadInterstitial();
    const auto after = timed->lines();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().message, "広告のロードをスキップ");
    EXPECT_EQ(Calls(ads::AdCall::Op::CreateInterstitial, AdFormat::Interstitial).size(), 1u);
}

// The ad is held but not loaded, so hasInterstitial() is true while IsReadyInterstitial() is
// false. The show must stop at the manager: it answers false and the network sees no show call.
TEST_F(ManagerTest, ShowingWhatHasNotLoadedAnswersFalse) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Boot();
    ASSERT_TRUE(RunUntil([this] { return manager()->hasInterstitial(); }, 2.0));
    EXPECT_FALSE(manager()->IsReadyInterstitial());
    EXPECT_FALSE(manager()->ShowInterstitial());
    EXPECT_EQ(timed->Count("GoogleMobileAdsManager 広告の準備ができていないので終了"), 1u);
    EXPECT_TRUE(network->CallsOf(ads::AdCall::Op::Show).empty());
}

// Each interstitial event: its line on the SDK thread; the destroy-and-clear (for a failure and
// a close) and the client's notification on the main thread, in that order.
struct EventCase {
    ads::AdEventKind kind;
    // Matched as the start of a log line; the failure's line also carries the error message.
    const char* managerLine;
    const char* clientLine;  // empty: nothing handed on
    // Whether the held ad is destroyed and cleared, which makes room for the next load: true for a
    // failed load and for a close.
    bool drops;
};

class InterstitialEventTest : public ManagerTest,
                              public ::testing::WithParamInterface<EventCase> {};

TEST_P(InterstitialEventTest, LoggedWhereTheyArriveAndHandedToTheMainThread) {
    const EventCase& c = GetParam();
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Boot({{"Interstitial_retryInterval", "0"}});
    ASSERT_TRUE(RunUntil([this] { return manager()->hasInterstitial(); }, 2.0));
    const auto ad = network->lastInterstitial();
    // The error is passed with each kind of event, but only the line for a failed load is expected
    // to show it.
    network->Fire(ad, c.kind, {ads::AdErrorCode::NetworkError, "Network error"});
    EXPECT_TRUE(manager()->hasInterstitial()) << "the SDK thread does not touch the held ad";
    // Exactly one frame: the retry interval is 0, so after a close a further frame could already
    // create the next ad, and hasInterstitial() would be true again.
    Step();
    EXPECT_EQ(manager()->hasInterstitial(), !c.drops);
    const auto line = timed->Starting(c.managerLine);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_FALSE(line[0].mainThread);
    // The prefix covers all the client's event lines in the table, so a size of one also rules out
    // a second, wrong notification beside the expected one.
    const auto handed = timed->Starting("GoogleMobileAdsClient Admob");
    if (std::string(c.clientLine).empty()) {
        EXPECT_TRUE(handed.empty());
    } else {
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0].message, c.clientLine);
        EXPECT_TRUE(handed[0].mainThread);
    }
    if (c.drops) {
        const auto destroyed = Calls(ads::AdCall::Op::Destroy, AdFormat::Interstitial);
        ASSERT_EQ(destroyed.size(), 1u);
        // The event arrived on the SDK thread, but the destroy call it leads to has to be made
        // from the main thread.
        EXPECT_FALSE(destroyed[0].onSdkThread);
    }
}

// No name function is given, so gtest numbers these cases from 0 in this order; moving one changes
// the test names that filters use.
INSTANTIATE_TEST_SUITE_P(
    Events, InterstitialEventTest,
    ::testing::Values(
        EventCase{ads::AdEventKind::Loaded,
                  "GoogleMobileAdsManager InterstitialHandleOnAdLoaded event received",
                  "GoogleMobileAdsClient AdmobInterstitialOnAdLoaded", false},
        EventCase{ads::AdEventKind::FailedToLoad,
                  "GoogleMobileAdsManager InterstitialHandleOnAdFailedToLoad event received with "
                  "message: Network error",
                  "GoogleMobileAdsClient AdmobInterstitialOnAdFailedToLoad", true},
        EventCase{ads::AdEventKind::Opening,
                  "GoogleMobileAdsManager InterstitialHandleOnAdOpening event received",
                  "GoogleMobileAdsClient AdmobInterstitialOnAdOpening", false},
        EventCase{ads::AdEventKind::Closed,
                  "GoogleMobileAdsManager InterstitialHandleOnAdClosed event received",
                  "GoogleMobileAdsClient AdmobInterstitialOnAdClosed", true},
        EventCase{ads::AdEventKind::LeavingApplication,
                  "GoogleMobileAdsManager InterstitialHandleOnAdLeavingApplication event received",
                  "", false}));

// Guards the order of the work after a close: the manager lets the ad go first and then tells the
// client, whose reload needs the place to be free.
TEST_F(ManagerTest, AClosedAdIsGoneBeforeTheClientHearsOfIt) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Boot({{"Interstitial_retryInterval", "0"}});
    ASSERT_TRUE(RunUntil([this] { return manager()->hasInterstitial(); }, 2.0));
    const auto first = network->lastInterstitial();
    network->Fire(first, ads::AdEventKind::Closed);
    Step();  // the client's close: a reload on the next frame, which must create a new ad
    Step();
    const auto created = Calls(ads::AdCall::Op::CreateInterstitial, AdFormat::Interstitial);
    // Two creations: the first ad and the one made by the reload.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_NE(network->lastInterstitial(), first);
    // Had the closed ad still been held when the reload came, LoadInterstitial() would have logged
    // this line and created nothing.
    EXPECT_EQ(timed->Count("広告のロードをスキップ"), 0u);
}

// The interstitial is still waiting for its load when the manager goes, so this also covers
// destroying an ad whose answer never came.
TEST_F(ManagerTest, DestructionLogsAndLetsBothAdsGo) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    Boot();
    ASSERT_TRUE(RunUntil([this] { return manager()->hasInterstitial(); }, 2.0));
    engine::Destroy(manager()->sceneObject());
    Step();
    EXPECT_EQ(timed->Count("OnDestroy"), 1u);
    // The network still hands out its last banner and interstitial after the manager is gone,
    // which lets their state be read here.
    EXPECT_TRUE(network->lastBanner()->isDestroyed());
    EXPECT_TRUE(network->lastInterstitial()->isDestroyed());
}

TEST_F(ManagerTest, WithoutAnAdServiceNothingLoadsAndNoAdIsEverDue) {
    // Undoes the fixture's SetInstance before the manager is made. The fixture keeps its own
    // pointer to the network, so the empty call list can still be checked at the end.
    ads::MobileAds::SetInstance(nullptr);
    // With a start count of 0 the first question would already be answered true for a loaded ad,
    // so the false below comes from the missing ad and not from the cadence.
    Boot({{"Interstitial_startCount", "0"}});
    // Well past the first interstitial load, which is due one second after the manager is made.
    RunFor(3);
    EXPECT_FALSE(manager()->hasBannerView());
    EXPECT_FALSE(manager()->hasInterstitial());
    EXPECT_FALSE(client->isReadyInterstitial());
    EXPECT_TRUE(network->calls().empty());
}

}  // namespace
