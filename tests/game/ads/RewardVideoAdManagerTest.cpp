// The rewarded-video wrapper: its inert request and loaded query, Show, the seven handlers'
// lines, the two actions run on the main thread, the back-off position, and the ads start-up
// hook with its templates.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "AdsFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StartupHooks.h"
#include "game/ads/RewardVideoAdManager.h"

namespace {

using namespace ads_game_test;
using ads::AdEventKind;
using ads::AdFormat;
using Answer = ads::ScriptedAdNetwork::Answer;
using Tavrek::Helper::Ads::RewardVideoAdManager;

// Builds on the ads fixture with one wrapper component and two actions that only leave a trace, so
// a test can tell which action ran, how often and on which thread.
class RewardedTest : public AdsTest {
  protected:
    // The base set-up has to come first, because the video is taken from its network. The fixture
    // holds the same video the tests fire events on, which lets them raise SDK events without
    // going through the wrapper.
    void SetUp() override {
        AdsTest::SetUp();
        rewarded = &engine::SceneObject::Create("Rewarded").AddComponent<RewardVideoAdManager>();
        rewarded->OnRewardExecuted = [this] { Ran("executed"); };
        rewarded->OnRewardClosed = [this] { Ran("closed"); };
        video = network->RewardBasedVideo();
    }
    // Each run adds one record and one thread flag together, so onMain[i] belongs to the i-th
    // action a test has seen.
    void Ran(const std::string& what) {
        Record(what);
        onMain.push_back(std::this_thread::get_id() == mainThread);
    }
    std::shared_ptr<ads::RewardBasedVideoAd> video;
    RewardVideoAdManager* rewarded = nullptr;
    // Taken while the fixture is constructed, on the thread that later runs the test body, so it
    // is the id that the actions must match.
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<bool> onMain;
};

TEST_F(RewardedTest, RequestStartsNothingAndIsLoadedIsAlwaysFalse) {
    rewarded->Request(0.5f);
    Frames(60);
    EXPECT_TRUE(network->CallsOf(ads::AdCall::Op::Load).empty());
    // A filled answer is set only after the wrapper's own request has been checked. The load then
    // goes straight to the video, which makes it truly loaded while the wrapper still answers
    // false. Without the ASSERT below, that false could simply mean that no video was there.
    network->SetDefaultAnswer(AdFormat::RewardedVideo, Answer::Fill());
    video->LoadAd(ads::AdRequest{}, "unit");
    Step();
    ASSERT_TRUE(video->IsLoaded());
    EXPECT_FALSE(rewarded->IsLoaded());
    EXPECT_EQ(rewarded->sceneObject().scene(), &engine::SceneManager::persistentScene());
}

TEST_F(RewardedTest, ShowShowsALoadedVideoAndOtherwiseDoesNothing) {
    // The count is taken before Show, so lines logged during set-up do not matter and only a line
    // from the unloaded Show would change it.
    const std::size_t lines = timed->lines().size();
    rewarded->Show();
    EXPECT_TRUE(network->CallsOf(ads::AdCall::Op::Show).empty());
    EXPECT_EQ(timed->lines().size(), lines) << "nothing logged";
    network->SetDefaultAnswer(AdFormat::RewardedVideo, Answer::Fill());
    video->LoadAd(ads::AdRequest{}, "unit");
    Step();
    rewarded->Show();
    EXPECT_EQ(network->CallsOf(ads::AdCall::Op::Show).size(), 1u);
}

// One row per SDK event: the exact line expected in the log and the action expected afterwards. An
// empty ran means that the event is only logged.
struct HandlerCase {
    AdEventKind kind;
    const char* line;
    const char* ran;  // the action run on the main thread, or ""
};

class RewardedHandlerTest : public RewardedTest,
                            public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(RewardedHandlerTest, LoggedOnTheSdkThreadActionsOnTheMainThread) {
    const HandlerCase& c = GetParam();
    // Set by hand because the wrapper's Request starts nothing. Starting from true makes it
    // visible which events clear the flag and which leave it alone.
    rewarded->IsRequesting = true;
    // Every row gets the same error and reward. Only the failure line uses the message and only
    // the reward line uses the amount and type, so the other rows also show that the extra data
    // stays out of their text.
    network->Fire(video, c.kind, {ads::AdErrorCode::NoFill, "No fill"}, {10.5, "coins"});
    EXPECT_TRUE(events.empty()) << "nothing runs before the main thread takes it";
    Step();
    const auto line = timed->Starting(c.line);
    ASSERT_EQ(line.size(), 1u) << c.line;
    EXPECT_EQ(line[0].message, c.line);
    // The line is written on the thread that raised the event, while the action waits for the next
    // frame. Logging must therefore not depend on main-thread state.
    EXPECT_FALSE(line[0].mainThread);
    if (std::string(c.ran).empty()) {
        EXPECT_TRUE(events.empty());
    } else {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, c.ran);
        EXPECT_TRUE(onMain[0]);
    }
    // Only the two outcomes of a load end a request. The other five events, such as Opening or
    // Closed, must leave IsRequesting true.
    const bool ends = c.kind == AdEventKind::Loaded || c.kind == AdEventKind::FailedToLoad;
    EXPECT_EQ(rewarded->IsRequesting, !ends);
}

INSTANTIATE_TEST_SUITE_P(
    Events, RewardedHandlerTest,
    ::testing::Values(
        HandlerCase{AdEventKind::Loaded, "★HandleRewardBasedVideoLoaded event received", ""},
        HandlerCase{AdEventKind::FailedToLoad,
                    "★HandleRewardBasedVideoFailedToLoad event received with message: No fill", ""},
        HandlerCase{AdEventKind::Opening, "★HandleRewardBasedVideoOpened event received", ""},
        HandlerCase{AdEventKind::Started, "★HandleRewardBasedVideoStarted event received", ""},
        HandlerCase{AdEventKind::Rewarded,
                    "★HandleRewardBasedVideoRewarded event received for 10.5 coins", "executed"},
        HandlerCase{AdEventKind::Closed, "★HandleRewardBasedVideoClosed event received", "closed"},
        HandlerCase{AdEventKind::LeavingApplication,
                    "★HandleRewardBasedVideoLeftApplication event received", ""}));

TEST_F(RewardedTest, TheActionIsReadWhenTheHandOverRuns) {
    // With no action set at the time of the event, a handler that copied the action right then
    // would have nothing to run. Seeing "late" shows that the member is read when the handed-over
    // work runs.
    rewarded->OnRewardExecuted = nullptr;
    network->Fire(video, AdEventKind::Rewarded, {}, {1, "star"});
    rewarded->OnRewardExecuted = [this] { Ran("late"); };  // set after the event, before the frame
    Step();
    EXPECT_TRUE(Has("late"));
    rewarded->OnRewardExecuted = nullptr;
    network->Fire(video, AdEventKind::Rewarded, {}, {1, "star"});
    Step();  // none set: only the line
    // Both firings log, the first with an action and the second without, hence two. The amount 1
    // prints as "1" with no decimals, while 10.5 in the table above keeps its fraction.
    EXPECT_EQ(timed->Count("★HandleRewardBasedVideoRewarded event received for 1 star"), 2u);
}

TEST_F(RewardedTest, FailedLoadsMoveTheBackOffOnUpToItsLastPlace) {
    std::vector<int> positions;
    for (int i = 0; i < 7; ++i) {
        network->Fire(video, AdEventKind::FailedToLoad, {ads::AdErrorCode::NoFill, "No fill"});
        Step();
        positions.push_back(rewarded->delayedCallTimeTableIndex);
    }
    // The position is read after each failure: the first five move it on by one, from 1 to 5, and
    // the sixth and seventh leave it at 5. Without that stop the index would keep growing with
    // each failed load.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
    EXPECT_TRUE(network->CallsOf(ads::AdCall::Op::Load).empty()) << "no new load is started";
}

TEST_F(RewardedTest, AfterItsDestructionEventsChangeNothing) {
    // Destruction completes with the frame, so a Step has to pass before the event is fired. The
    // video outlives the wrapper, and an event still bound to the destroyed component would log a
    // line or run the closed action.
    engine::Destroy(rewarded->sceneObject());
    Step();
    network->Fire(video, AdEventKind::Closed);
    Step();
    EXPECT_TRUE(timed->Starting("★").empty());
    EXPECT_TRUE(events.empty());
}

// ---- the start-up hook ----

TEST_F(AdsTest, TheHookMakesOneClientAtTheRootKeptAcrossLoadsAndTheClientItsManager) {
    // Registering only makes the hooks known; the client appears when the first stage is run. The
    // two stages are run by hand in their start-up order, and each logs its own line once.
    Tavrek::Helper::Ads::RegisterAdsStartupHooks();
    engine::StartupHooks::Run(engine::StartupStage::BeforeFirstScene);
    EXPECT_EQ(timed->Count("Ads RuntimeInitializer::InitializeBeforeSceneLoad() called."), 1u);
    engine::SceneObject* object = engine::SceneObject::FindActive("GoogleMobileAdsClient");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->parent(), nullptr);
    EXPECT_EQ(object->scene(), &engine::SceneManager::persistentScene());
    EXPECT_NE(object->GetComponent<GoogleMobileAdsClient>(), nullptr);
    engine::StartupHooks::Run(engine::StartupStage::AfterFirstScene);
    EXPECT_EQ(timed->Count("Ads RuntimeInitializer::InitializeAfterSceneLoad() called."), 1u);

    EXPECT_EQ(engine::SceneObject::FindActive("GoogleMobileAdsManager"), nullptr)
        << "made on the client's first frame";
    Step();
    engine::SceneObject* manager = engine::SceneObject::FindActive("GoogleMobileAdsManager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->scene(), &engine::SceneManager::persistentScene());
    EXPECT_NE(manager->GetComponent<GoogleMobileAdsManager>(), nullptr);
    // Counted by name after both stages and a frame, so a second client made by the later stage or
    // by the manager's creation would show up here.
    int clients = 0;
    engine::SceneObject::ForEachActiveObject([&](engine::SceneObject& o) {
        clients += o.name() == "GoogleMobileAdsClient" ? 1 : 0;
        return false;
    });
    EXPECT_EQ(clients, 1);
}

TEST_F(AdsTest, WithoutTheManagerTemplateTheRunHasNoAds) {
    // The registry is emptied and only the client's template is put back, so creating the client
    // works and its lookup of the manager's template fails.
    engine::Resources::Clear();
    engine::Resources::Register("GoogleMobileAdsClient", [] {
        auto root = engine::SceneObject::CreateDetached("GoogleMobileAdsClient");
        root->AddComponent<GoogleMobileAdsClient>();
        return root;
    });
    // Loads would be filled if they were made, so the interstitial that is not ready and the empty
    // call list come from the absent manager and not from an unwilling network.
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    Create({{"Interstitial_startCount", "0"}});
    RunFor(2);
    EXPECT_EQ(manager(), nullptr);
    EXPECT_FALSE(client->isReadyInterstitial());
    EXPECT_TRUE(network->calls().empty());
    // Still one line after the whole run, so the failed lookup is not reported again on every
    // frame.
    EXPECT_EQ(
        timed->Count("GoogleMobileAdsClient: no object template named \"GoogleMobileAdsManager\""),
        1u);
}

}  // namespace
