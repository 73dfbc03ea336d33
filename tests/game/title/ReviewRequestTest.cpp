// The dialogs of the title's first frame: the announcement (within 30 s of launch, from the
// remote record) and the review request (when it opens by the start count, the retry interval
// and the answers, what the answers store and report, and the remote switches).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TitleSceneFixture.h"
#include "engine/core/DateTime.h"
#include "engine/core/WallClock.h"
#include "engine/ui/Text.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "services/analytics/RecordingAnalytics.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"

namespace {

namespace F = Tavrek::Fyndle17;
using services::remoteconfig::ScriptedRemoteConfig;
using Tavrek::Helper::Firebase::FirebaseAnalyticsUtility;
using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;

class ReviewRequestTest : public title_test::TitleSceneTest {
  protected:
    // The clock is fixed first, so dates stored by the tests are known in advance. The recording
    // analytics and the scripted remote config are installed before the objects that work with
    // them, and the game manager comes last.
    void SetUp() override {
        TitleSceneTest::SetUp();
        engine::WallClock::Set(
            engine::DateTime(2026, 12, 1, 9, 0, 0, 0, engine::DateTimeKind::Utc));
        analytics = std::make_shared<services::analytics::RecordingAnalytics>();
        services::analytics::Analytics::SetInstance(analytics);
        engine::SceneObject::Create("FirebaseAnalyticsUtility")
            .AddComponent<FirebaseAnalyticsUtility>();
        config =
            std::make_shared<ScriptedRemoteConfig>(ScriptedRemoteConfig::Completion::Immediate);
        services::remoteconfig::RemoteConfig::SetInstance(config);
        holder = &engine::SceneObject::Create("FirebaseRemoteConfigVariables")
                      .AddComponent<FirebaseRemoteConfigVariables>(false);
        MakeGameManager();
        Step();
    }
    // The service instances and the clock are global, so they are put back before the scene
    // fixture is taken down.
    void TearDown() override {
        services::remoteconfig::RemoteConfig::SetInstance(nullptr);
        services::analytics::Analytics::SetInstance(nullptr);
        engine::WallClock::UseSystem();
        TitleSceneTest::TearDown();
    }
    // Remote values that replace the defaults (fetched and activated at once).
    void Remote(std::map<std::string, std::string, std::less<>> values) {
        // The values are scripted for the next fetch, so this has to come before Fetch. Each call
        // replaces the whole earlier set: a key left out goes back to its default.
        config->ScriptFetch(ScriptedRemoteConfig::Outcome::Succeed(std::move(values)));
        holder->Fetch([] {});
        Frames(2);
    }
    // One title start: the scene loaded anew and its first frame run. True when the dialog is up.
    bool TitleStart() {
        // A title left from an earlier start is unloaded first, and the two frames let the unload
        // finish, so the new scene does not meet the old one.
        if (engine::SceneManager::GetSceneByName("Title")) {
            engine::SceneManager::UnloadAsync("Title");
            Frames(2);
        }
        LoadTitle();
        Step();
        return reviewCanvas->sceneObject().activeSelf();
    }
    // A title start whose first frame runs at `now` exactly (a frame of no time, so the check
    // sees the clock as set).
    bool TitleStartAt(engine::DateTime now) {
        if (engine::SceneManager::GetSceneByName("Title")) {
            engine::SceneManager::UnloadAsync("Title");
            Frames(2);
        }
        LoadTitle();
        engine::WallClock::Set(now);
        Step(0.0);
        return reviewCanvas->sceneObject().activeSelf();
    }
    // Returns the "review_request" user property whatever it holds, "later" as well as "never".
    // "<unset>" stands for a property that was not reported since the last clear.
    std::string Never() const {
        return analytics->userProperty("review_request").value_or("<unset>");
    }

    // Shared with the analytics service, so the tests can read back what the game reported through
    // it.
    std::shared_ptr<services::analytics::RecordingAnalytics> analytics;
    std::shared_ptr<ScriptedRemoteConfig> config;
    // Owned by its scene object; the fixture only points to it.
    FirebaseRemoteConfigVariables* holder = nullptr;
};

TEST_F(ReviewRequestTest, TheThirdTitleStartOpensItAndAfterALaterAnswerItWaitsTheRetryInterval) {
    EXPECT_FALSE(TitleStart());
    EXPECT_FALSE(TitleStart());
    // The shipped start count is 3, so the first two starts are merely counted. Opening the dialog
    // stores the time of showing, to the second, and the retry interval is measured from there.
    EXPECT_TRUE(TitleStart());
    EXPECT_EQ(engine::Prefs::GetInt("HOWMANYGAMES"), 3);
    EXPECT_EQ(engine::Prefs::GetString("LASTCALLREVIEWDATE"), "20261201090000");

    controller->actionReviewRequestLater();
    EXPECT_FALSE(reviewCanvas->sceneObject().activeSelf());
    EXPECT_EQ(engine::Prefs::GetInt("HOWMANYREVIEWREQUESTLATER"), 1);
    EXPECT_EQ(analytics->eventCount("review_request_later"), 1u);
    EXPECT_EQ(Never(), "later");

    // The shipped interval is two days: one tick short of it the dialog stays closed, on it it
    // opens.
    const engine::DateTime shown(2026, 12, 1, 9, 0, 0, 0, engine::DateTimeKind::Utc);
    // 2880 minutes after 09:00 on 1 December is 09:00 on 3 December. The refused start leaves the
    // stored time alone, so the next one is still measured from the first showing.
    EXPECT_FALSE(TitleStartAt(shown + std::chrono::minutes(2880) - engine::TickDuration{1}))
        << "one tick before the interval has passed";
    EXPECT_TRUE(TitleStartAt(shown + std::chrono::minutes(2880)));
}

// The interval is measured from the stored time to the tick: one tick short of it the dialog
// stays closed; on the boundary and one tick past it, it opens.
TEST_F(ReviewRequestTest, TheRetryIntervalEndsExactlyOnItsBoundary) {
    Remote({{"ReviewRequest_retryInterval", "60"}});
    const engine::DateTime shown(2026, 12, 1, 9, 0, 0, 0, engine::DateTimeKind::Utc);
    const engine::DateTime boundary = shown + std::chrono::minutes(60);
    const engine::TickDuration tick{1};
    const struct {
        engine::DateTime now;
        bool opens;
    } cases[] = {{boundary - tick, false}, {boundary, true}, {boundary + tick, true}};
    for (const auto& c : cases) {
        // The history is written anew for each case, because a start that opens the dialog stores
        // its own time. Without this the case one tick past the boundary would be measured from
        // the boundary itself and stay closed. The count of 5 is already beyond the start count.
        engine::Prefs::SetInt("HOWMANYGAMES", 5);
        engine::Prefs::SetString("LASTCALLREVIEWDATE",
                                 shown.Format(engine::DateTime::kPatternSeconds));
        EXPECT_EQ(TitleStartAt(c.now), c.opens)
            << (c.now - boundary).count() << " ticks from the boundary";
    }
}

TEST_F(ReviewRequestTest, TheThirdLaterAnswerStopsItAndEveryLaterStartSaysNever) {
    Remote({{"ReviewRequest_retryInterval", "0"}});
    // Starts one and two stay below the start count of 3. The loop then covers starts three to
    // five, each opening the dialog and answered with "later".
    TitleStart();
    TitleStart();
    for (int answer = 0; answer < 3; ++answer) {
        ASSERT_TRUE(TitleStart()) << "with no retry interval it opens on every start";
        controller->actionReviewRequestLater();
    }
    // Forgets the three "later" reports, so the list below holds what the two refused starts sent:
    // one "never" each, repeated on every start instead of sent once.
    analytics->Clear();
    EXPECT_FALSE(TitleStart());
    EXPECT_FALSE(TitleStart());
    EXPECT_EQ(analytics->userPropertyOrder(),
              (std::vector<std::string>{"review_request", "review_request"}));
    EXPECT_EQ(Never(), "never");
}

TEST_F(ReviewRequestTest, AYesOpensTheStorePageAndTheDialogNeverComesBack) {
    Remote({{"ReviewRequest_retryInterval", "0"}});
    TitleStart();
    TitleStart();
    ASSERT_TRUE(TitleStart());
    controller->storePackageId = "com.example.fyndle17";
    // Empties the list of opened addresses, so the store page must be the single entry and come
    // from the yes.
    engine::Application::ClearOpenedUrls();
    controller->actionReviewRequestYes();
    EXPECT_FALSE(reviewCanvas->sceneObject().activeSelf());
    EXPECT_EQ(engine::Application::openedUrls(),
              std::vector<std::string>{"market://details?id=com.example.fyndle17"});
    EXPECT_EQ(engine::Prefs::GetInt("NEVERDISPREVIEWREQUESTDIALOG"), 1);
    EXPECT_EQ(analytics->eventCount("review_request_yes"), 1u);
    // Nine is past the limit of three, so by itself it would make the next start report "never".
    // Nothing being reported shows that the stored yes is looked at before the later count.
    engine::Prefs::SetInt("HOWMANYREVIEWREQUESTLATER", 9);
    analytics->Clear();
    EXPECT_FALSE(TitleStart());
    EXPECT_TRUE(analytics->userPropertyOrder().empty()) << "no never after a yes";
}

TEST_F(ReviewRequestTest, DamagedCountsAtTheLimitStayThereInsteadOfOverflowing) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Adding one to this value would overflow a signed integer, so the count has to stop at the
    // maximum. With no showing date stored, the retry interval does not hold the dialog back.
    engine::Prefs::SetInt("HOWMANYGAMES", kMax);
    EXPECT_TRUE(TitleStart()) << "past the start count, never shown before";
    EXPECT_EQ(engine::Prefs::GetInt("HOWMANYGAMES"), kMax);
    // The same limit holds for the later count. It is far past the third answer, so the next start
    // stays closed and reports "never".
    engine::Prefs::SetInt("HOWMANYREVIEWREQUESTLATER", kMax);
    controller->actionReviewRequestLater();
    EXPECT_EQ(engine::Prefs::GetInt("HOWMANYREVIEWREQUESTLATER"), kMax);
    EXPECT_FALSE(TitleStart());
    EXPECT_EQ(Never(), "never");
}

// The remote switches, the stored history and their edge values.
TEST_F(ReviewRequestTest, RemoteSwitchesAndAnUnreadableDateDecideOnTheStartCount) {
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> remote;
        const char* lastShown;  // stored before the third start
        bool shownOnThird;
        const char* property;  // "review_request" after the third start
    };
    // With an end count of 0 the limit is reached before any answer, hence "never"; being switched
    // off reports nothing. In the third case the last showing is one second before the fixed
    // clock, well inside the retry interval, so the dialog waits. A date in the wrong format
    // counts as no date and does not block it.
    const std::vector<Case> cases = {
        {"switched off", {{"ReviewRequest_on", "false"}}, "", false, "<unset>"},
        {"end count 0", {{"ReviewRequest_endCount", "0"}}, "", false, "never"},
        {"start count 1", {{"ReviewRequest_startCount", "1"}}, "20261201085959", false, "<unset>"},
        {"unreadable date", {}, "2026-12-01 08:00", true, "<unset>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case, or the starts of the earlier cases would be counted too and
        // the third start would not be the third.
        engine::Prefs::UseMemory();
        analytics->Clear();
        Remote(c.remote);
        TitleStart();
        TitleStart();
        // Written after two starts so that it replaces any date they stored; with a start count of
        // 1 the first start has already opened the dialog.
        if (*c.lastShown) engine::Prefs::SetString("LASTCALLREVIEWDATE", c.lastShown);
        EXPECT_EQ(TitleStart(), c.shownOnThird);
        EXPECT_EQ(engine::Prefs::GetInt("HOWMANYGAMES"), 3) << "every start counts";
        EXPECT_EQ(Never(), c.property);
    }
}

bool Announced(const engine::Canvas* dialog) {
    return dialog->sceneObject().activeSelf();
}

TEST_F(ReviewRequestTest, TheAnnouncementOpensOnlyWithinThirtySecondsOfLaunchAndBesideADueReview) {
    Remote({{"CommonDialog_contents",
             R"({"isDisplay": true, "caption": "Hello", "button1Text": "OK"})"},
            {"ReviewRequest_startCount", "1"}});
    // The start count of 1 makes the review due on the very first start, so both dialogs are
    // wanted in one frame and neither may hold back the other.
    EXPECT_TRUE(TitleStart()) << "the review request is due on the same frame";
    EXPECT_TRUE(Announced(commonCanvas));
    engine::SceneObject* caption = commonCanvas->sceneObject().Find("CommonDialog/Frame/Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<engine::Text>()->text, "Hello");

    // Running the full 30 s on top of the frames already spent puts the next start outside the
    // launch window. The record still asks for display, so time alone keeps it closed.
    Run(30.0);  // later title starts are past the window
    TitleStart();
    EXPECT_FALSE(Announced(commonCanvas));
}

TEST_F(ReviewRequestTest, AnUnreadableAnnouncementShowsNothingAndTheReviewCheckStillRuns) {
    // Three ways to show nothing: text that is no JSON, a field of the wrong type, and a sound
    // record that is switched off.
    for (const char* record : {"not json", R"({"isDisplay": "yes"})", R"({"isDisplay": false})"}) {
        SCOPED_TRACE(record);
        // Clearing the stored history makes each round a first start, so the review is due again
        // and the count below is 1.
        engine::Prefs::UseMemory();
        Remote({{"CommonDialog_contents", record}, {"ReviewRequest_startCount", "1"}});
        EXPECT_TRUE(TitleStart());
        EXPECT_FALSE(Announced(commonCanvas));
        EXPECT_EQ(engine::Prefs::GetInt("HOWMANYGAMES"), 1);
    }
}

}  // namespace
