// The scripted ad network: answers at the frames a test chooses, every operation recorded,
// events on the SDK thread, the same events at the same frames on every run.
#include <gtest/gtest.h>

#include <atomic>

#include "AdsTestSupport.h"
#include "EngineFixture.h"
#include "engine/core/MainThread.h"
#include "services/ads/ScriptedAdNetwork.h"

namespace {

using namespace services::ads;
using ads_test::EventLog;
using Answer = ScriptedAdNetwork::Answer;

// Each test gets its own network attached to the fixture's engine, so scripts and recorded calls
// do not carry over. The expected strings end in "@" and the engine's frame number, which is 0
// until a test calls Step or Frames.
class ScriptedAdNetworkTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        network = std::make_shared<ScriptedAdNetwork>();
        network->Attach(eng());
    }
    // The network shuts down while the engine it is attached to still stands. The main-thread
    // queue is emptied after that, because a posted callback left over may hold references to
    // locals of a finished test.
    void TearDown() override {
        network->Shutdown();
        network.reset();
        engine::MainThread::Clear();
        EngineTest::TearDown();
    }
    // Devices are numbered from 1, so Request(13) ends with "DEVICE-13" at index 12, and
    // Request(0) names no test device.
    static AdRequest Request(int devices) {
        AdRequest::Builder builder;
        for (int i = 1; i <= devices; ++i) builder.AddTestDevice("DEVICE-" + std::to_string(i));
        return builder.Build();
    }

    std::shared_ptr<ScriptedAdNetwork> network;
};

TEST_F(ScriptedAdNetworkTest, LoadsAreAnsweredInScriptOrderAtTheirFrames) {
    // Each load takes the next answer queued for its format. All three loads happen in frame 1, so
    // the answers fall due at 1+3=4, 1+2=3 and 1+0=1, and the events arrive in the reverse of the
    // load order.
    network->ScriptLoad(AdFormat::Interstitial, Answer::Fill(3));
    network->ScriptLoad(AdFormat::Interstitial, Answer::Fail(AdErrorCode::NoFill, "No fill", 2));
    network->ScriptLoad(AdFormat::Interstitial,
                        Answer::Fail(AdErrorCode::NetworkError, "Network error"));
    EventLog events;
    // Loading in frame 1 instead of frame 0 shows that a delay counts from the load and is not an
    // absolute frame number.
    Step();  // frame 1
    auto first = network->CreateInterstitialAd("unit-a");
    auto second = network->CreateInterstitialAd("unit-b");
    auto third = network->CreateInterstitialAd("unit-c");
    events.Listen(*first);
    events.Listen(*second);
    events.Listen(*third);
    first->LoadAd(Request(12));
    second->LoadAd(Request(12));
    third->LoadAd(Request(12));  // after 0 frames: from inside the call
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"failed(Network error)@1"}));
    Frames(3);
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"failed(Network error)@1",
                                                          "failed(No fill)@3", "loaded@4"}));
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(second->state(), AdState::Failed);
    // This covers the immediate failure too: it reaches the listener on another thread, yet is
    // already in the log when LoadAd returns.
    EXPECT_TRUE(events.NoneOn(std::this_thread::get_id()));
}

TEST_F(ScriptedAdNetworkTest, UnscriptedLoadsWaitForTheTest) {
    auto banner = network->CreateBannerView("banner-unit", AdSize::Banner(), AdPosition::Bottom);
    EventLog events;
    events.Listen(*banner);
    // With neither a queued answer nor a default one for banners, the load stays pending however
    // many frames pass.
    banner->LoadAd(Request(13));
    Frames(10);
    // An assertion that stops the test, since the next line indexes the list.
    ASSERT_EQ(network->pendingLoads().size(), 1u);
    EXPECT_EQ(network->pendingLoads()[0], banner);
    EXPECT_TRUE(events.entries().empty());
    EXPECT_EQ(banner->state(), AdState::Loading);

    // Fire delivers in the current frame, 10, without another Step, and settles the load so that
    // it leaves the pending list.
    network->Fire(banner, AdEventKind::Loaded);
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"loaded@10"}));
    EXPECT_TRUE(network->pendingLoads().empty());
}

TEST_F(ScriptedAdNetworkTest, EveryOperationIsRecorded) {
    network->SetRequestConfiguration({.tagForChildDirectedTreatment = true});
    network->Initialize("app-id");
    auto banner =
        network->CreateBannerView("banner-unit", AdSize::Fixed(360, 54), AdPosition::Bottom);
    banner->LoadAd(Request(13));
    banner->Hide();
    banner->Show();
    auto interstitial = network->CreateInterstitialAd("interstitial-unit");
    interstitial->LoadAd(Request(12));
    // Nothing has filled this interstitial, so it cannot show, but the call is recorded all the
    // same: the list holds what was asked for, not what took effect.
    interstitial->Show();
    interstitial->Destroy();
    // The rewarded video has no create call in the record. Its ad unit arrives with the load,
    // which is why index 10 below carries the id.
    network->RewardBasedVideo()->LoadAd(Request(12), "rewarded-unit");

    std::vector<std::string> ops;
    for (const AdCall& c : network->calls()) ops.emplace_back(ToString(c.op));
    EXPECT_EQ(ops, (std::vector<std::string>{"Configure", "Initialize", "CreateBanner", "Load",
                                             "Hide", "Show", "CreateInterstitial", "Load", "Show",
                                             "Destroy", "Load"}));
    // Indexes follow the order of the operations: 3 is the banner's load, 7 the interstitial's and
    // 10 the rewarded video's. Fields are checked on the entry of the operation that supplied
    // them.
    const auto calls = network->calls();
    EXPECT_EQ(calls[0].configuration.tagForChildDirectedTreatment, std::optional<bool>(true));
    EXPECT_EQ(calls[1].appId, "app-id");
    EXPECT_EQ(calls[2].size, AdSize::Fixed(360, 54));
    EXPECT_EQ(calls[2].position, AdPosition::Bottom);
    EXPECT_EQ(calls[3].testDevices.size(), 13u);
    EXPECT_EQ(calls[3].testDevices[12], "DEVICE-13");
    EXPECT_EQ(calls[7].testDevices.size(), 12u);
    EXPECT_EQ(calls[10].adUnitId, "rewarded-unit");
    EXPECT_EQ(network->RewardBasedVideo()->adUnitId(), "rewarded-unit");
    EXPECT_EQ(network->RewardBasedVideo(), network->RewardBasedVideo());
    for (const AdCall& c : calls) EXPECT_FALSE(c.onSdkThread);
}

TEST_F(ScriptedAdNetworkTest, InvalidRequestsFailAtOnceWithoutTakingAnAnswer) {
    // One fill for three loads. Had either invalid request taken it, the good banner would find no
    // answer and stay pending, and the third entry would be missing.
    network->ScriptLoad(AdFormat::Banner, Answer::Fill());
    EventLog events;
    auto noUnit = network->CreateBannerView("", AdSize::Banner(), AdPosition::Bottom);
    // A width of 0 yields the size that the failure message prints as 0x0, so the request is
    // refused for its size although its unit id is fine.
    auto noSize = network->CreateBannerView("unit", network->PortraitAnchoredAdaptiveBannerSize(0),
                                            AdPosition::Bottom);
    auto good = network->CreateBannerView("unit", AdSize::Banner(), AdPosition::Bottom);
    events.Listen(*noUnit);
    events.Listen(*noSize);
    events.Listen(*good);
    noUnit->LoadAd(Request(1));
    noSize->LoadAd(Request(1));
    good->LoadAd(Request(1));
    EXPECT_EQ(events.entries(),
              (std::vector<std::string>{
                  "failed(Invalid request: the ad unit id is empty)@0",
                  "failed(Invalid request: invalid ad size anchoredAdaptive 0x0)@0", "loaded@0"}));
}

TEST_F(ScriptedAdNetworkTest, ShowScriptPlaysTheFullScreenEventsAndRefusesWhatCannotShow) {
    // A default answers any number of loads, where ScriptLoad serves one load per call. Fill()
    // without a number answers in the frame of the load.
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    network->SetShowScript(
        AdFormat::Interstitial,
        ScriptedAdNetwork::ShowScript{.openAfterFrames = 1, .closeAfterFrames = 5});
    EventLog events;
    // It has no listener, so its failure does not show up in the expected events. The same goes
    // for the third ad.
    auto notLoaded = network->CreateInterstitialAd("");  // fails to load
    auto ad = network->CreateInterstitialAd("unit");
    auto other = network->CreateInterstitialAd("unit");
    events.Listen(*ad);
    notLoaded->LoadAd(Request(0));
    ad->LoadAd(Request(0));
    other->LoadAd(Request(0));
    notLoaded->Show();
    Step();  // frame 1
    // Shown in frame 1, it opens at 1+1=2. The close delay counts from the opening, not from Show,
    // hence 2+5=7.
    ad->Show();
    other->Show();  // another full-screen ad is on screen
    ad->Show();     // already on screen
    // Runs to frame 8, one past the close, so a second opening from the refused Show calls would
    // have appeared in the log.
    Frames(7);
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"loaded@0", "opening@2", "closed@7"}));
    EXPECT_EQ(ad->state(), AdState::Used);
    EXPECT_TRUE(other->IsLoaded());
    ad->LoadAd(Request(0));  // an interstitial shows once
    EXPECT_EQ(ad->state(), AdState::Used);
    other->Show();  // the screen is free again
    // Shown in frame 8, it opens in 9 and would close in 14, so in frame 10 it is still on screen.
    Frames(2);
    EXPECT_EQ(other->state(), AdState::Showing);
}

TEST_F(ScriptedAdNetworkTest, RewardedVideoPlaysStartRewardCloseAndCanLoadAgain) {
    network->SetDefaultAnswer(AdFormat::RewardedVideo, Answer::Fill(2));
    // The reward and close delays both count from the opening. Shown and opened in frame 2, the
    // video rewards at 2+3=5 and closes at 2+4=6; "started" comes in the same frame as the
    // opening.
    network->SetShowScript(AdFormat::RewardedVideo,
                           ScriptedAdNetwork::ShowScript{.openAfterFrames = 0,
                                                         .closeAfterFrames = 4,
                                                         .reward = Reward{10.5, "coins"},
                                                         .rewardAfterFrames = 3});
    auto video = network->RewardBasedVideo();
    EventLog events;
    events.Listen(*video);
    video->LoadAd(Request(12), "rewarded-unit");
    video->Show();  // not loaded yet: nothing
    Frames(2);
    ASSERT_TRUE(video->IsLoaded());
    video->Show();
    Frames(4);
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"loaded@2", "opening@2", "started@2",
                                                          "rewarded(10.5 coins)@5", "closed@6"}));
    // Closing returns the video to Idle, not to Used as with an interstitial, which lets the one
    // shared object load again.
    EXPECT_EQ(video->state(), AdState::Idle);
    video->LoadAd(Request(12), "rewarded-unit");
    Frames(2);
    EXPECT_TRUE(video->IsLoaded());
}

TEST_F(ScriptedAdNetworkTest, DestroyFromAListenerOnTheSdkThreadEndsTheAd) {
    network->ScriptLoad(AdFormat::Interstitial, Answer::Fail(AdErrorCode::NoFill, "No fill", 1));
    auto ad = network->CreateInterstitialAd("unit");
    // Atomic because the listener writes it on the SDK thread while the test reads it on its own.
    std::atomic<bool> destroyedOnSdkThread{false};
    // The ad holds its listeners, so a shared pointer captured here would make the ad keep itself
    // alive.
    std::weak_ptr<InterstitialAd> weak = ad;
    ad->OnAdFailedToLoad.AddListener([&, weak](const AdFailedToLoadEventArgs&) {
        if (auto self = weak.lock()) {
            self->Destroy();
            destroyedOnSdkThread = network->IsSdkThread();
        }
    });
    int loaded = 0;
    ad->OnAdLoaded.AddListener([&] { ++loaded; });
    ad->LoadAd(Request(0));
    // The failure in frame 1 destroys the ad, so this event, due in frame 3, has to be dropped. A
    // count of 0 and an empty schedule show that it was neither delivered nor left waiting.
    network->FireAtFrame(3, ad, AdEventKind::Loaded);
    Frames(4);
    EXPECT_TRUE(destroyedOnSdkThread);
    EXPECT_TRUE(ad->isDestroyed());
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(network->scheduledCount(), 0u);
    ad->LoadAd(Request(0));
    EXPECT_TRUE(ad->isDestroyed());
}

TEST_F(ScriptedAdNetworkTest, ListenersHandOverToTheMainThreadInTheSameFrame) {
    network->ScriptLoad(AdFormat::Interstitial, Answer::Fill(2));
    auto ad = network->CreateInterstitialAd("unit");
    // No frame has the number -1, so a callback that never ran also fails the test.
    long long ranInFrame = -1;
    ad->OnAdLoaded.AddListener(
        [&] { engine::MainThread::Post([&] { ranInFrame = engine::Time::frameCount(); }); });
    ad->LoadAd(Request(0));
    Frames(2);
    EXPECT_EQ(ranInFrame, 2);
}

TEST_F(ScriptedAdNetworkTest, TheSameScriptGivesTheSameEventsOnEveryRun) {
    auto run = [this] {
        auto local = std::make_shared<ScriptedAdNetwork>();
        local->Attach(eng());
        local->ScriptLoad(AdFormat::Banner, Answer::Fill(5));
        local->ScriptLoad(AdFormat::Interstitial, Answer::Fill(1));
        local->SetShowScript(
            AdFormat::Interstitial,
            ScriptedAdNetwork::ShowScript{.openAfterFrames = 2, .closeAfterFrames = 3});
        EventLog events;
        auto banner = local->CreateBannerView("b", AdSize::Banner(), AdPosition::Bottom);
        auto ad = local->CreateInterstitialAd("i");
        events.Listen(*banner);
        events.Listen(*ad);
        // The engine keeps counting from run to run, 10 frames each time, so stamps are made
        // relative to the start: in a second run starting at frame 10, "loaded@11" becomes
        // "loaded+1".
        const long long start = engine::Time::frameCount();
        banner->LoadAd(Request(1));
        ad->LoadAd(Request(1));
        Frames(2);
        // The interstitial has filled at +1, so this Show at +2 is accepted. It opens at 2+2=4 and
        // closes at 4+3=7, with the banner's fill at +5 falling in between.
        ad->Show();
        Frames(8);
        std::vector<std::string> relative;
        for (const std::string& e : events.entries()) {
            const auto at = e.find('@');
            relative.push_back(e.substr(0, at) + "+" +
                               std::to_string(std::stoll(e.substr(at + 1)) - start));
        }
        local->Shutdown();
        return relative;
    };
    const auto first = run();
    EXPECT_EQ(first, (std::vector<std::string>{"loaded+1", "opening+4", "loaded+5", "closed+7"}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(run(), first);
}

}  // namespace
