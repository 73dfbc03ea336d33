// The analytics utility: user properties, events, first start and foreground time.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "AnalyticsRecorder.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "engine/loop/Engine.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"

namespace {

using analytics_tests::AnalyticsTest;
using Tavrek::Helper::Firebase::FirebaseAnalyticsUtility;

// These must equal the keys the utility stores under. The tests read and seed the preferences
// directly through them.
constexpr const char* kPlayKey = "prefKeyPlayTimeSeconds";
constexpr const char* kFirstBootKey = "prefKeyFirstBootDateTimeUTCStr";

class AnalyticsUtilityTest : public AnalyticsTest {
  protected:
    FirebaseAnalyticsUtility& Create() {
        engine::SceneObject& object = engine::SceneObject::Create("FirebaseAnalyticsUtility");
        return object.AddComponent<FirebaseAnalyticsUtility>();
    }
    // The fallback text tells a key that was never written from one that holds an empty string.
    std::string Stored(const char* key) { return engine::Prefs::GetString(key, "<absent>"); }
};

TEST_F(AnalyticsUtilityTest, FirstRunWritesTheFirstBootTimeAndReportsZero) {
    FirebaseAnalyticsUtility& utility = Create();
    utility.SetUserPropertySinceFirstBoot();
    utility.SetUserPropertyPlayTime();

    // The binary form keeps the ticks in the low 62 bits and the kind above them; UTC sets bit 62.
    // The number is built by hand here so that a change in the stored format is noticed.
    const int64_t expected = kStart.ticks() + (int64_t{1} << 62);
    EXPECT_EQ(Stored(kFirstBootKey), std::to_string(expected));
    EXPECT_EQ(analytics->Property("since_first_boot_days"), "0");
    EXPECT_EQ(analytics->Property("since_first_boot_minutes"), "0");
    EXPECT_EQ(analytics->Property("play_time_minutes"), "0");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "since_first_boot_days:0"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "play_time_secs:0"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "play_time_minutes:0"));
}

TEST_F(AnalyticsUtilityTest, TheFirstBootTimeIsWrittenOnceAndCountedFrom) {
    FirebaseAnalyticsUtility& utility = Create();
    utility.SetUserPropertySinceFirstBoot();
    const std::string firstBoot = Stored(kFirstBootKey);

    // 47 hours and 59 minutes are 2879 minutes. The day count is truncated, so one minute short of
    // two days is still 1.
    engine::WallClock::Advance(((24 + 23) * 60 + 59) * 60.0);  // 1 day 23 h 59 min later
    utility.SetUserPropertySinceFirstBoot();
    EXPECT_EQ(Stored(kFirstBootKey), firstBoot);
    EXPECT_EQ(analytics->Property("since_first_boot_days"), "1");
    EXPECT_EQ(analytics->Property("since_first_boot_minutes"), "2879");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "since_first_boot_minutes:2879"));
}

TEST_F(AnalyticsUtilityTest, AFirstBootTextThatIsNoTimeIsReplacedByNow) {
    // Text that does not parse is treated like a first run: the current time is stored and the
    // count starts at 0 days.
    engine::Prefs::SetString(kFirstBootKey, "not a number");
    Create().SetUserPropertySinceFirstBoot();
    EXPECT_EQ(Stored(kFirstBootKey), engine::FormatInt(kStart.ToBinary()));
    EXPECT_EQ(analytics->Property("since_first_boot_days"), "0");
}

TEST_F(AnalyticsUtilityTest, PlayTimeMinutesAreTheStoredSecondsTruncated) {
    struct Case {
        const char* stored;
        const char* minutes;
    };
    // Whole minutes by integer division: 59 gives 0, 119 gives 1 and 120 gives 2. Text that is no
    // number counts as 0 seconds.
    for (const Case c : {Case{"0", "0"}, Case{"59", "0"}, Case{"119", "1"}, Case{"120", "2"},
                         Case{"garbage", "0"}}) {
        engine::Prefs::SetString(kPlayKey, c.stored);
        FirebaseAnalyticsUtility& utility = Create();
        utility.SetUserPropertyPlayTime();
        EXPECT_EQ(analytics->Property("play_time_minutes"), c.minutes) << c.stored;
        // The old instance must be gone before the next round, or the new one would find it and
        // destroy its own object. The Step lets the destruction finish.
        engine::Destroy(utility.sceneObject());
        Step();
    }
}

TEST_F(AnalyticsUtilityTest, ForegroundPeriodsAddTheirWholeSecondsOnPauseAndQuit) {
    Create();
    // 59.9 seconds are stored as 59, because the fraction is cut off and not rounded.
    engine::WallClock::Advance(59.9);
    eng().SetPaused(true);
    EXPECT_EQ(Stored(kPlayKey), "59");
    EXPECT_EQ(analytics->Property("play_time_minutes"), "0");

    // Time in the background does not count.
    engine::WallClock::Advance(3600.0);
    eng().SetPaused(false);
    // The second period adds to the stored total: 59 + 61 = 120 seconds, which is 2 minutes. Had
    // the hour in between counted, the total would be 3720.
    engine::WallClock::Advance(61.0);
    eng().SetPaused(true);
    EXPECT_EQ(Stored(kPlayKey), "120");
    EXPECT_EQ(analytics->Property("play_time_minutes"), "2");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "play_time_secs:120"));

    eng().SetPaused(false);
    engine::WallClock::Advance(30.0);
    eng().Quit();
    Step();  // the frame's real delta moves the wall clock too
    EXPECT_TRUE(eng().hasQuit());
    // The last period is saved by quitting, without a pause: 120 + 30 = 150. The little time added
    // by the frame itself is lost in the truncation to whole seconds.
    EXPECT_EQ(Stored(kPlayKey), "150");
}

TEST_F(AnalyticsUtilityTest, ASaveDoesNotStartANewPeriod) {
    FirebaseAnalyticsUtility& utility = Create();
    const engine::DateTime began = utility.resumeDateTimeUTC();
    engine::WallClock::Advance(10.0);
    eng().SetPaused(true);
    // The start of the period stays where it was after a save, so it cannot be what prevents
    // double counting. The test below covers what happens when a second save follows.
    EXPECT_EQ(utility.resumeDateTimeUTC(), began);
    EXPECT_EQ(Stored(kPlayKey), "10");
}

TEST_F(AnalyticsUtilityTest, QuittingOrPausingAgainWhilePausedAddsNothing) {
    Create();
    engine::WallClock::Advance(10.0);
    eng().SetPaused(true);
    engine::WallClock::Advance(3600.0);
    // No resume lies between the two pauses. Counting again from the unchanged start would add
    // 3610 seconds here.
    eng().SetPaused(true);
    EXPECT_EQ(Stored(kPlayKey), "10");
    eng().Quit();
    Step();
    EXPECT_TRUE(eng().hasQuit());
    EXPECT_EQ(Stored(kPlayKey), "10") << "the hour in the background is no play";
}

// Adding 30 seconds to the largest 64-bit value would overflow, so the total has to stay at the
// limit. The minutes still come from that total, as the limit divided by 60.
TEST_F(AnalyticsUtilityTest, AStoredTotalAtTheLimitSaturates) {
    const std::string limit = std::to_string(std::numeric_limits<int64_t>::max());
    engine::Prefs::SetString(kPlayKey, limit);
    Create();
    engine::WallClock::Advance(30.0);
    eng().SetPaused(true);
    EXPECT_EQ(Stored(kPlayKey), limit);
    EXPECT_EQ(analytics->Property("play_time_minutes"),
              std::to_string(std::numeric_limits<int64_t>::max() / 60));
}

TEST_F(AnalyticsUtilityTest, AClockSetBackAddsNothingInsteadOfTakingTimeAway) {
    engine::Prefs::SetString(kPlayKey, "500");
    Create();
    // The period comes out at -7200 seconds. Added as it is, it would turn 500 into -6700; it
    // counts as zero instead.
    engine::WallClock::Advance(-7200.0);
    eng().SetPaused(true);
    EXPECT_EQ(Stored(kPlayKey), "500");
}

TEST_F(AnalyticsUtilityTest, ASecondInstanceDestroysItsOwnObjectAndCountsNothing) {
    FirebaseAnalyticsUtility& first = Create();
    EXPECT_EQ(first.sceneObject().scene(), &engine::SceneManager::persistentScene());
    FirebaseAnalyticsUtility& second = Create();
    // The reference is taken while the object still exists and turns false once it is destroyed,
    // so it can be checked after the frame, when the plain reference no longer may be used.
    engine::Ref<engine::SceneObject> secondObject(&second.sceneObject());
    EXPECT_EQ(FirebaseAnalyticsUtility::Instance(), &first);
    engine::WallClock::Advance(5.0);
    eng().SetPaused(true);  // the second is still alive until the frame ends
    // Both components receive this pause. A total of 10 would mean that the duplicate had saved
    // its period too.
    EXPECT_EQ(Stored(kPlayKey), "5");
    Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(FirebaseAnalyticsUtility::Instance(), &first);
}

TEST_F(AnalyticsUtilityTest, AspectRatioIsWidthOverHeightInTheFloatTextForm) {
    engine::DeviceProfile phone;
    phone.screenWidth = 1080;
    phone.screenHeight = 2340;
    engine::Application::ApplyDeviceProfile(phone);
    Create().SetUserPropertyAspectRatio();
    // 1080 / 2340 is 0.46153846..., written with the seven significant digits of the float text
    // form.
    EXPECT_EQ(analytics->Property("aspect_ratio"), "0.4615385");
}

TEST_F(AnalyticsUtilityTest, AppVersionIsTheBuildsVersionName) {
    engine::DeviceProfile profile;
    profile.version = "2.3.4";
    engine::Application::ApplyDeviceProfile(profile);
    Create().SetUserPropertyAppVersion();
    EXPECT_EQ(analytics->Property("app_version"), "2.3.4");
}

TEST_F(AnalyticsUtilityTest, StatusTexts) {
    struct Case {
        int32_t status;
        const char* text;
    };
    // Four values have texts of their own. Zero and everything outside them, above or below, falls
    // back to "notDetermined", so an unknown status still gives a usable text.
    for (const Case c :
         {Case{1, "restricted"}, Case{2, "denied"}, Case{3, "authorized"}, Case{-1, "undefined"},
          Case{0, "notDetermined"}, Case{4, "notDetermined"}, Case{-2, "notDetermined"}}) {
        EXPECT_EQ(FirebaseAnalyticsUtility::GetStatusString(c.status), c.text) << c.status;
    }
}

TEST_F(AnalyticsUtilityTest, EventsAndAnswerPropertiesReachTheServiceInOrder) {
    FirebaseAnalyticsUtility& utility = Create();
    // Drops whatever creating the utility may have recorded, so the whole list can be compared
    // from the first call below.
    analytics->Clear();
    utility.LogEventReviewRequestYes();
    utility.LogEventReviewRequestLater();
    utility.SetUserPropertyReviewRequestYes();
    utility.SetUserPropertyReviewRequestLater();
    utility.SetUserPropertyReviewRequestNever();
    utility.LogEventATTDialogCallback(2);
    utility.SetUserPropertyATTStatus(3);
    utility.SetUserPropertyIOSVersion(14.5f);
    const std::vector<std::string> expected = {
        "event review_request_yes()",
        "event review_request_later()",
        "property review_request=yes",
        "property review_request=later",
        "property review_request=never",
        "event ATTDialogCallback(att_status=denied)",
        "property current_att_status=authorized",
        "property ios_version=14.5",
    };
    EXPECT_EQ(analytics->calls(), expected);
}

TEST_F(AnalyticsUtilityTest, WithoutAServiceTheBookkeepingStillHappens) {
    // Removed before the utility is created, so it never sees a service. The calls must be
    // harmless, and both the first-boot time and the play time must still reach the preferences.
    // The detached recorder stays readable and must be empty.
    services::analytics::Analytics::SetInstance(nullptr);
    FirebaseAnalyticsUtility& utility = Create();
    utility.SetUserPropertySinceFirstBoot();
    utility.LogEventATTDialogCallback(1);
    engine::WallClock::Advance(3.0);
    eng().SetPaused(true);
    EXPECT_EQ(Stored(kPlayKey), "3");
    EXPECT_NE(Stored(kFirstBootKey), "<absent>");
    EXPECT_TRUE(analytics->calls().empty());
}

}  // namespace
