// The emulated ad network on the manual clock: answers by fill, latency and failure shares,
// events on the SDK thread, the banner in its band, full-screen overlays that take every tap
// and close by a tap or by themselves, the reward, and the trace.
#include <gtest/gtest.h>

#include "AdsTestSupport.h"
#include "EngineFixture.h"
#include "engine/automation/Automation.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/InputInstall.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"
#include "services/ads/EmulatedAdNetwork.h"

namespace {

using namespace services::ads;
using ads_test::EventLog;

// The safe area starts 66 px above the bottom edge and ends at 2260, 80 px below the top. At
// density 2.625 the screen is about 411 dp wide.
engine::DeviceProfile Phone() {
    engine::DeviceProfile p;
    p.name = "test-phone";
    p.screenWidth = 1080;
    p.screenHeight = 2340;
    p.safeArea = engine::Rect{0, 66, 1080, 2194};
    p.density = 2.625f;
    return p;
}

// Owns the network under test and the screen it draws on. Make may be called several times in one
// test; the engine, its clock and the installed input carry on between calls.
class EmulatedAdNetworkTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::ApplyDeviceProfile(Phone());
    }
    void TearDown() override {
        // The network stops before the engine goes, and tasks it caused to be posted are then
        // dropped, since they may refer to locals of a finished test. The device profile is reset
        // last so that the phone's screen does not leak into other tests.
        if (network) network->Shutdown();
        network.reset();
        engine::MainThread::Clear();
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
    }
    void Make(NetworkEmulation emulation, uint64_t seed = 7) {
        network = std::make_shared<EmulatedAdNetwork>(
            EmulatedAdNetwork::Options{.emulation = emulation, .runSeed = seed});
        // As the app does: the ads' frame work before the input module's.
        network->Attach(eng());
        // Installed once per test: a second Make attaches a new network but must not add a second
        // input module.
        if (!inputInstalled) engine::InstallInput(eng());
        inputInstalled = true;
    }
    // Press and release are injected together and handled by a single step, so a tap costs exactly
    // one frame. The frame numbers expected below count on that.
    void Tap(engine::Vec2 at) {
        engine::EventSystem::Inject({engine::PointerEvent::Type::Down, at, 0});
        engine::EventSystem::Inject({engine::PointerEvent::Type::Up, at, 0});
        Step();
    }
    static engine::Vec2 CenterOf(const char* name) {
        engine::SceneObject* object = engine::SceneObject::FindActive(name);
        EXPECT_NE(object, nullptr) << name;
        // A function that returns a value cannot use a fatal assertion, so the failure is recorded
        // above and the null object is left untouched here.
        if (!object) return {};
        const engine::Rect r = object->GetComponent<engine::UiRect>()->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A full-screen game button beneath the ads, counting its clicks.
    int* GameButton() {
        auto& canvasObject = main->CreateObject("GameCanvas");
        canvasObject.AddComponent<engine::Canvas>().sortOrder = 10;
        canvasObject.AddComponent<engine::PointerRaycaster>();
        auto& buttonObject = engine::SceneObject::Create("GameButton", &canvasObject);
        auto& rect = buttonObject.AddComponent<engine::UiRect>();
        // Anchors at opposite corners with no size offset stretch the button over the whole
        // canvas, so a tap anywhere reaches it unless something lies on top.
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        buttonObject.AddComponent<engine::Image>();
        // Static so that the listener needs no capture and the returned pointer stays valid after
        // the call. It is reset here because the count would otherwise carry over from one test to
        // the next.
        static int clicks;
        clicks = 0;
        buttonObject.AddComponent<engine::Button>().onClick.AddListener([] { ++clicks; });
        return &clicks;
    }

    std::shared_ptr<EmulatedAdNetwork> network;
    bool inputInstalled = false;
    AdRequest request = AdRequest::Builder().AddTestDevice("DEVICE-1").Build();
};

TEST_F(EmulatedAdNetworkTest, AnswersComeAfterTheLatencyOnTheManualClock) {
    // The request made at 1/60 s is due at 0.5267 s. Frame 31 is at 0.5167 s, too early; frame 32
    // is at 0.5333 s, the first one late enough.
    Make({.latency = 0.51});
    Step();  // frame 1, t = 1/60
    auto ad = network->CreateInterstitialAd("unit");
    EventLog events;
    events.Listen(*ad);
    long long postedRanIn = -1;
    // The handler runs on the SDK thread and hands work to the main thread. Seeing 32 here means
    // that the posted work ran in the same frame as the delivery, not one frame later.
    ad->OnAdLoaded.AddListener(
        [&] { engine::MainThread::Post([&] { postedRanIn = engine::Time::frameCount(); }); });
    ad->LoadAd(request);
    Frames(30);  // t = 31/60 < 1/60 + 0.51
    EXPECT_TRUE(events.entries().empty());
    Step();  // t = 32/60
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"loaded@32"}));
    EXPECT_EQ(postedRanIn, 32);
    EXPECT_TRUE(events.NoneOn(std::this_thread::get_id()));
}

TEST_F(EmulatedAdNetworkTest, FailuresFollowTheirSharesWithTheirMessages) {
    // Shares of exactly 0 or 1 make each outcome certain, so no row depends on the random draw.
    struct Case {
        NetworkEmulation emulation;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{.fill = 0, .latency = 0}, "failed(No fill: no ad is available for this request)@"},
        {{.latency = 0, .networkErrors = 1},
         "failed(Network error: the ad server could not be reached)@"},
        {{.latency = 0, .internalErrors = 1},
         "failed(Internal error: the ad server sent an invalid response)@"},
        {{.latency = 0, .invalidRequests = 1},
         "failed(Invalid request: the ad server rejected the request)@"},
        {{.fill = 1, .latency = 0}, "loaded@"},
    };
    for (const Case& c : cases) {
        Make(c.emulation);
        auto banner = network->CreateBannerView("unit", AdSize::Banner(), AdPosition::Bottom);
        EventLog events;
        events.Listen(*banner);
        banner->LoadAd(request);
        Step();
        ASSERT_EQ(events.entries().size(), 1u);
        // Compares just the text up to the "@", because the frame number keeps growing from one
        // row to the next.
        EXPECT_EQ(events.entries()[0].substr(0, c.expected.size()), c.expected);
        // Stops this network before the next pass replaces it with a new one attached to the same
        // engine.
        network->Shutdown();
    }
}

TEST_F(EmulatedAdNetworkTest, FillAndJitterAreDrawnFromTheSeedAlone) {
    // Plays one full round with a fresh network and returns its history as text. Comparing whole
    // histories covers both draws: fill decides how an ad ends, jitter decides in which frame.
    auto run = [this](uint64_t seed) {
        Make({.fill = 0.5, .latency = 0.1, .jitter = 0.5}, seed);
        std::vector<std::shared_ptr<InterstitialAd>> ads;
        for (int i = 0; i < 50; ++i) {
            ads.push_back(network->CreateInterstitialAd("unit"));
            ads.back()->LoadAd(request);
        }
        // The state of every ad in every frame until all have their answer (0.6 s).
        std::string outcome;
        // 40 frames are 0.667 s, beyond the longest wait of 0.1 + 0.5 s, so no load may be pending
        // afterwards.
        for (int frame = 0; frame < 40; ++frame) {
            Step();
            // Two letters of the state name per ad and frame are enough to tell two runs apart.
            for (auto& ad : ads) outcome += ToString(ad->state()).substr(0, 2);
        }
        EXPECT_EQ(network->pendingLoads(), 0u);
        network->Shutdown();
        return outcome;
    };
    const std::string first = run(11);
    EXPECT_EQ(run(11), first);
    EXPECT_NE(run(12), first);
}

TEST_F(EmulatedAdNetworkTest, HalfFillGivesAboutHalfTheAds) {
    Make({.fill = 0.5, .latency = 0});
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (int i = 0; i < 400; ++i) {
        ads.push_back(network->CreateInterstitialAd("unit"));
        ads.back()->LoadAd(request);
    }
    Step();
    const auto filled =
        std::count_if(ads.begin(), ads.end(), [](auto& ad) { return ad->IsLoaded(); });
    const auto noFill = std::count_if(ads.begin(), ads.end(),
                                      [](auto& ad) { return ad->state() == AdState::Failed; });
    EXPECT_EQ(filled + noFill, 400);
    // The expected count is 200 with a standard deviation of sqrt(400 * 0.5 * 0.5) = 10, so the
    // bounds lie five deviations out. The seed is fixed, so the result does not vary between runs
    // either.
    EXPECT_GT(filled, 150);
    EXPECT_LT(filled, 250);
}

TEST_F(EmulatedAdNetworkTest, ANetworkThatNeverAnswersKeepsTheLoadsForever) {
    // Zero latency would bring an answer in the next frame; refusing to answer takes precedence,
    // and the load stays pending through 10 s of frames.
    Make({.neverAnswer = true, .latency = 0});
    auto ad = network->CreateInterstitialAd("unit");
    EventLog events;
    events.Listen(*ad);
    ad->LoadAd(request);
    Frames(600);
    EXPECT_TRUE(events.entries().empty());
    EXPECT_EQ(ad->state(), AdState::Loading);
    EXPECT_EQ(network->pendingLoads(), 1u);
}

TEST_F(EmulatedAdNetworkTest, TheBannerIsDrawnCentredAtTheBottomOfTheSafeArea) {
    Make({.latency = 0.1});
    const AdSize size = network->PortraitAnchoredAdaptiveBannerSize(411);
    EXPECT_EQ(size, (AdSize{AdSize::Type::AnchoredAdaptive, 411, 62}));
    auto banner = network->CreateBannerView("banner-unit", size, AdPosition::Bottom);
    banner->LoadAd(request);
    const std::string name = "AdsBanner" + std::to_string(banner->id());
    // One frame is 0.017 s, short of the 0.1 s latency, so nothing may be drawn yet. The six
    // frames that follow bring the time to 0.117 s.
    Step();
    EXPECT_EQ(engine::SceneObject::FindActive(name), nullptr);
    Frames(6);
    engine::SceneObject* drawn = engine::SceneObject::FindActive(name);
    ASSERT_NE(drawn, nullptr);
    const engine::Rect r = drawn->GetComponent<engine::UiRect>()->screenRect();
    // 62 dp at density 2.625 is 162.75 px, both as drawn and as reported to the game.
    EXPECT_FLOAT_EQ(r.height, 62 * 2.625f);
    EXPECT_FLOAT_EQ(banner->GetHeightInPixels(), 62 * 2.625f);
    EXPECT_NEAR(r.width, 411 * 2.625f, 0.01);
    // Screen coordinates grow upwards, so the banner's lower edge rests on the start of the safe
    // area, not on the screen edge.
    EXPECT_FLOAT_EQ(r.y, 66);
    EXPECT_NEAR(r.x + r.width / 2, 540, 0.5);

    // Hiding removes the drawing but keeps the loaded ad: showing it again needs no new request.
    banner->Hide();
    Step();
    EXPECT_EQ(engine::SceneObject::FindActive(name), nullptr);
    banner->Show();
    Step();
    EXPECT_NE(engine::SceneObject::FindActive(name), nullptr);
    banner->Destroy();
    Frames(2);
    EXPECT_EQ(engine::SceneObject::FindActive(name), nullptr);
}

TEST_F(EmulatedAdNetworkTest, AnInterstitialTakesEveryTapUntilItsCloseButtonIsTapped) {
    // A closeAfter of 0 turns off closing by time, which the 600 idle frames below confirm.
    Make({.latency = 0, .closeAfter = 0});
    int* gameClicks = GameButton();
    auto ad = network->CreateInterstitialAd("interstitial-unit");
    EventLog events;
    events.Listen(*ad);
    ad->LoadAd(request);
    Step();
    // Proves first that the game button does receive this tap, so the unchanged count under the ad
    // means something.
    Tap({540, 1200});
    EXPECT_EQ(*gameClicks, 1);

    ad->Show();
    Step();
    ASSERT_NE(engine::SceneObject::FindActive(AdPresenter::kCloseButton), nullptr);
    Tap({540, 1200});
    // A second spot near the corner, to show that the overlay blocks more than its centre.
    Tap({30, 100});
    Frames(600);  // no time-out: only the tap closes it
    EXPECT_EQ(*gameClicks, 1);
    EXPECT_EQ(ad->state(), AdState::Showing);

    Tap(CenterOf(AdPresenter::kCloseButton));
    EXPECT_EQ(ad->state(), AdState::Used);
    EXPECT_EQ(engine::SceneObject::FindActive(AdPresenter::kFullScreenCanvas), nullptr);
    // Once the ad is closed its overlay is gone in the same frame, and the tap reaches the game
    // again.
    Tap({540, 1200});
    EXPECT_EQ(*gameClicks, 2);
    const auto entries = events.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].substr(0, 7), "loaded@");
    EXPECT_EQ(entries[1].substr(0, 8), "opening@");
    EXPECT_EQ(entries[2].substr(0, 7), "closed@");
}

TEST_F(EmulatedAdNetworkTest, HeadlessFullScreenAdsCloseByThemselvesAfterTheirTime) {
    Make({.latency = 0, .closeAfter = 2});
    auto ad = network->CreateInterstitialAd("unit");
    EventLog events;
    events.Listen(*ad);
    ad->LoadAd(request);
    Step();  // 1: loaded
    ad->Show();
    Step();       // 2: opening at t = 2/60
    Frames(119);  // t = 121/60 < 2/60 + 2
    EXPECT_EQ(ad->state(), AdState::Showing);
    // Frame 122 is at 122/60 s, exactly 2 s after the opening in frame 2. The time is counted from
    // the opening, not from the load or the Show call.
    Step();
    EXPECT_EQ(events.entries(), (std::vector<std::string>{"loaded@1", "opening@2", "closed@122"}));
}

TEST_F(EmulatedAdNetworkTest, TheRewardedVideoRewardsOnlyWhenWatchedLongEnough) {
    Make({.latency = 0,
          .closeAfter = 0,
          .rewardAfter = 1,
          .rewardAmount = 10.5,
          .rewardType = "coins"});
    auto video = network->RewardBasedVideo();
    EventLog events;
    events.Listen(*video);
    video->LoadAd(request, "rewarded-unit");
    Step();
    video->Show();
    // Runs frames 2 to 63. The video opens in frame 2 and the reward is due 1 s later, in frame
    // 62; the tap then closes it in frame 64.
    Frames(62);
    Tap(CenterOf(AdPresenter::kCloseButton));
    // The same video object is loaded again after its close. The second viewing opens in frame 66
    // and is closed in frame 96, well before a reward would fall due in frame 126.
    video->LoadAd(request, "rewarded-unit");
    Step();
    video->Show();
    Frames(30);
    Tap(CenterOf(AdPresenter::kCloseButton));  // before the reward
    const std::vector<std::string> expected = {
        "loaded@1",  "opening@2", "started@2",  "rewarded(10.5 coins)@62",
        "closed@64", "loaded@65", "opening@66", "started@66",
        "closed@96"};
    EXPECT_EQ(events.entries(), expected);
}

TEST_F(EmulatedAdNetworkTest, EveryRequestAndEventIsTraced) {
    // Created before the network so that the configure and initialize lines are captured too.
    ads_test::TraceCapture trace;
    Make({.latency = 0});
    // Set ahead of the requests, because the child-directed flag is expected to appear in the
    // banner's request line.
    network->SetRequestConfiguration({.tagForChildDirectedTreatment = true});
    network->Initialize("app-id");
    auto banner =
        network->CreateBannerView("banner-unit", AdSize::Fixed(320, 50), AdPosition::Bottom);
    AdRequest::Builder builder;
    // The trace is expected to give the number of test devices, 13, rather than their identifiers.
    for (int i = 0; i < 13; ++i) builder.AddTestDevice("D" + std::to_string(i));
    banner->LoadAd(builder.Build());
    auto ad = network->CreateInterstitialAd("interstitial-unit");
    ad->LoadAd(request);
    Step();
    ad->Show();
    Step();
    Tap(CenterOf(AdPresenter::kCloseButton));
    ad->Destroy();
    banner->Destroy();

    // Both requests come before either answer, since the loads are answered in the next step. The
    // banner was requested first and is answered first, and it is shown as soon as it has loaded.
    EXPECT_EQ(trace.names(),
              (std::vector<std::string>{
                  "ads.configure", "ads.initialize", "ads.banner.create", "ads.banner.request",
                  "ads.interstitial.create", "ads.interstitial.request", "ads.banner.loaded",
                  "ads.banner.shown", "ads.interstitial.loaded", "ads.interstitial.show",
                  "ads.interstitial.opening", "ads.overlay.close", "ads.interstitial.closed",
                  "ads.interstitial.destroyed", "ads.banner.destroyed"}));
    EXPECT_EQ(trace.First("ads.configure")["childDirected"], true);
    EXPECT_EQ(trace.First("ads.initialize")["appId"], "app-id");
    const auto requested = trace.First("ads.banner.request");
    EXPECT_EQ(requested["unit"], "banner-unit");
    EXPECT_EQ(requested["testDevices"], 13);
    EXPECT_EQ(requested["childDirected"], true);
    EXPECT_EQ(requested["width"], 320);
    EXPECT_EQ(requested["height"], 50);
    // Confirms from the trace itself that the event was delivered away from the main thread.
    EXPECT_EQ(trace.First("ads.banner.loaded")["thread"], "worker");
    EXPECT_FLOAT_EQ(trace.First("ads.banner.loaded")["heightPx"].get<float>(), 50 * 2.625f);
    // The overlay line names what closed the ad, which distinguishes a tap from a time-out.
    EXPECT_EQ(trace.First("ads.overlay.close")["by"], "tap");
}

TEST_F(EmulatedAdNetworkTest, TapsOnTheTestAdsReportLeavingTheApplication) {
    Make({.latency = 0, .closeAfter = 0});
    int* gameClicks = GameButton();
    auto banner = network->CreateBannerView("banner-unit", AdSize::Banner(), AdPosition::Bottom);
    auto ad = network->CreateInterstitialAd("interstitial-unit");
    // Two separate logs, because the events of banner and interstitial would be hard to tell apart
    // in one.
    EventLog bannerEvents, adEvents;
    bannerEvents.Listen(*banner);
    adEvents.Listen(*ad);
    banner->LoadAd(request);
    ad->LoadAd(request);
    Step();                                                               // 1
    // The temporary string lives until the whole statement ends, so the pointer stays valid while
    // the object is looked up by name.
    Tap(CenterOf(("AdsBanner" + std::to_string(banner->id())).c_str()));  // 2
    EXPECT_EQ(*gameClicks, 0);  // the banner covers the game beneath it
    ad->Show();
    Step();                                        // 3
    Tap(CenterOf(AdPresenter::kLearnMoreButton));  // 4
    // For a banner the tap delivers opening, left and closed in one frame. The interstitial was
    // already open, so its tap adds just "left", with no close.
    EXPECT_EQ(bannerEvents.entries(),
              (std::vector<std::string>{"loaded@1", "opening@2", "left@2", "closed@2"}));
    EXPECT_EQ(adEvents.entries(), (std::vector<std::string>{"loaded@1", "opening@3", "left@4"}));
    EXPECT_EQ(ad->state(), AdState::Showing);  // learning more leaves the ad up
}

TEST_F(EmulatedAdNetworkTest, AutomationFindsAndTapsTheCloseButton) {
    // Declared before the driver, whose callback writes to it, so it is destroyed after the
    // driver.
    std::vector<std::string> answers;
    engine::automation::Driver driver({},
                                      [&](const std::string& line) { answers.push_back(line); });
    driver.Attach(eng());
    Make({.latency = 0, .closeAfter = 0});
    auto send = [&](const std::string& line) {
        driver.HandleLine(line);
        // Commands such as a waiting tap span several frames, so the engine is stepped until the
        // driver is idle. The limit of 1000 frames turns a stuck command into a test failure
        // instead of an endless loop.
        for (int guard = 0; driver.busy() && guard < 1000; ++guard) Step();
        return nlohmann::json::parse(answers.back());
    };
    auto ad = network->CreateInterstitialAd("unit");
    ad->LoadAd(request);
    Step();
    ad->Show();
    Step();
    const auto found = send(R"({"id":1,"cmd":"find","name":"AdsCloseButton"})");
    ASSERT_EQ(found["exists"], true) << found.dump();
    EXPECT_EQ(found["path"], "AdsFullScreenCanvas/AdsCloseButton");
    EXPECT_EQ(found["boundsFrom"], "ui");
    // The tap goes by object name and waits for its completion, so the ad's state can be checked
    // right after the answer. The "hits" field reports what the tap really landed on.
    const auto tapped = send(R"({"id":2,"cmd":"tap","object":"AdsCloseButton","wait":true})");
    EXPECT_EQ(tapped["ok"], true) << tapped.dump();
    EXPECT_EQ(tapped["hits"], "AdsFullScreenCanvas/AdsCloseButton");
    EXPECT_EQ(ad->state(), AdState::Used);
    EXPECT_EQ(send(R"({"id":3,"cmd":"find","name":"AdsCloseButton"})")["exists"], false);
}

}  // namespace
