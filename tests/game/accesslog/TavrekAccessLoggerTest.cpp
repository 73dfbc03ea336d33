// The access logger on the manual clock: its start-up hook, the hourly rule by the stored local
// time (on a wall clock set by hand and on the system's), a clock set back, a stored time that
// does not read, the address per language, the plug-in's values in the query as they come (and
// every Android profile's values fit there), the answer, a network error and the time-out in the
// log, and the builds and devices that send nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../services/remoteconfig/ServiceTestSupport.h"
#include "GameTestFixture.h"
#include "LoopbackPorts.h"
#include "engine/core/DateTime.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StartupHooks.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/HttpRequest.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Prefs.h"
#include "game/accesslog/AccessLoggerPlatformUtility.h"
#include "game/accesslog/RuntimeInitializer.h"
#include "game/accesslog/TavrekAccessLogger.h"
#include "game/core/BuildSettings.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::SystemLanguage;
using engine::WallClock;
using Tavrek::Fyndle17::BuildSettings;
using Tavrek::Helper::TavrekAccessLogger::AccessLoggerPlatformUtility;
using Tavrek::Helper::TavrekAccessLogger::TavrekAccessLogger;
namespace accesslog = Tavrek::Helper::TavrekAccessLogger;

// Drives the logger through its start-up hook and through resumes, and watches it from three
// sides: the requests the client reports, the targets the local server receives and the lines in
// the log. The set-up fixes the clock, the device profile and the site before the logger exists,
// because it sends on its first frame. Tests then change the stored time, the clock or the profile
// and resume, which makes the logger decide again. Clock, settings, bridge and observer are shared
// by the process, so the tear-down puts each of them back.
constexpr std::string_view kKey = TavrekAccessLogger::prefKeySendLogInterval;
constexpr std::string_view kPattern = TavrekAccessLogger::dateTimeStrFormat;
// The local time of the tests' launch: 2024-05-01 09:00 UTC at two hours east of UTC.
constexpr int64_t kOffset = 2 * 3600;

class AccessLoggerTest : public testing_support::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        WallClock::Set(DateTime(2024, 5, 1, 9, 0, 0, 0, DateTimeKind::Utc));
        WallClock::SetUtcOffset(kOffset);
        Use(Android(SystemLanguage::English, "user-1", "US", 12));
        UseSite(server_.Url(""));
        // Sent events give their address to `sent`; other events go whole into `results`, where
        // the error text can be read.
        engine::HttpRequest::SetObserver([this](const engine::HttpRequest::Event& e) {
            if (e.kind == engine::HttpRequest::Event::Kind::Sent)
                sent.push_back(e.url);
            else
                results.push_back(e);
        });
        // A quick answer lands in the frame after the request, as in a headless run.
        engine::MainThread::AwaitBackgroundWork(std::chrono::milliseconds(5000));
    }
    void TearDown() override {
        engine::MainThread::AwaitBackgroundWork(std::nullopt);
        // The observer captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        engine::HttpRequest::SetObserver({});
        GameTest::TearDown();
        engine::NativeBridge::Reset();
        BuildSettings::Reset();
        WallClock::UseSystem();
    }

    static engine::DeviceProfile Android(SystemLanguage language, const std::string& user,
                                         const std::string& country, int versionCode) {
        engine::DeviceProfile p{.name = "android", .platform = engine::RuntimePlatform::Android};
        p.systemLanguage = language;
        p.versionCode = versionCode;
        p.native = nlohmann::json::object();
        // The plug-in is played by the profile: its class name maps to static methods with fixed
        // answers. The user id and country become the first two parts of the query, and the
        // version code the third.
        p.native[std::string(AccessLoggerPlatformUtility::kPluginClass)] = {
            {"staticMethods", {{"getUserId", user}, {"getCountry", country}}}};
        return p;
    }
    static void Use(const engine::DeviceProfile& profile) {
        engine::Application::ApplyDeviceProfile(profile);
        // The bridge is reset once the new profile is in place, since the plug-in's answers come
        // from the profile.
        engine::NativeBridge::Reset();
    }
    static void UseSite(const std::string& site, bool on = true) {
        // Starts from fresh settings, so each call replaces the site and the switch together and
        // keeps nothing of an earlier call.
        BuildSettings settings;
        settings.makerSiteUrl = site;
        settings.accessLog = on;
        BuildSettings::SetCurrent(settings);
    }

    // The start-up hook as the app runs it, then the logger's first frame.
    void Launch() {
        accesslog::RegisterAccessLoggerTemplates();
        accesslog::RegisterAccessLoggerStartupHooks();
        engine::StartupHooks::Run(engine::StartupStage::BeforeFirstScene);
        // The hook only creates the logger; this frame is the one that sends.
        Step();
    }
    // The logger decides inside this call, so tests read `sent` and the stored time before the
    // next step. That step then lets the answer arrive.
    void Resume() {
        eng().SetPaused(true);
        eng().SetPaused(false);
    }
    // Gives the text the logger is expected to store: 09:00 UTC becomes 11:00 local before it is
    // formatted.
    static std::string Local(const DateTime& utc) { return utc.ToLocal(kOffset).Format(kPattern); }
    static std::string Stored() { return engine::Prefs::GetString(kKey); }
    std::vector<std::string> Logged() const {
        std::vector<std::string> lines;
        for (const auto& e : log->entries()) lines.push_back(e.message);
        return lines;
    }
    long Count(std::string_view line) const {
        const auto lines = Logged();
        return std::count(lines.begin(), lines.end(), line);
    }
    std::vector<std::string> Requests() {
        // The server's handler adds targets on a thread of its own, so the list is copied under
        // the lock.
        std::lock_guard lock(mutex_);
        return targets_;
    }

    std::vector<std::string> sent;
    std::vector<engine::HttpRequest::Event> results;

  private:
    std::mutex mutex_;
    std::vector<std::string> targets_;
    // Declared after the mutex and the list its handler uses, so it is built after them and
    // destroyed before them.
    services_test::LocalServer server_{[this](httplib::Server& s) {
        s.Get(R"(/apps_settings/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(req.target);
            }
            res.status = 202;
            res.set_content("logged", "text/plain");
        });
    }};
};

TEST_F(AccessLoggerTest, TheHookMakesTheLoggerWhichSendsOnItsFirstFrameAndLogsTheAnswer) {
    // The first frame moves the clock by a sixtieth of a second before the logger reads it, so the
    // expected time is worked out with that step added.
    const std::string decided = Local(WallClock::UtcNow().AddSeconds(1.0 / 60));
    Launch();
    EXPECT_TRUE(log->Contains(
        engine::LogLevel::Info,
        "TavrekAccessLogger RuntimeInitializer::InitializeBeforeSceneLoad() called."));
    const auto roots = engine::SceneManager::persistentScene().GetRootObjects();
    ASSERT_EQ(std::count_if(roots.begin(), roots.end(),
                            [](auto* o) { return o->name() == "TavrekAccessLogger"; }),
              1);

    const std::string address =
        BuildSettings::Current().makerSiteUrl + "/apps_settings/and/ad/Fyndle17EN";
    EXPECT_EQ(TavrekAccessLogger::LanguageAddress(), address);
    ASSERT_EQ(sent, std::vector<std::string>{address + "?user-1&US&12"});
    // The local time of the decision, to the millisecond, is stored before anything is sent.
    EXPECT_EQ(Stored(), decided);
    // The answer to the first frame's request lands in this one.
    Step();
    EXPECT_EQ(Requests(),
              std::vector<std::string>{"/apps_settings/and/ad/Fyndle17EN?user-1&US&12"});
    const auto lines = Logged();
    // Compares from the first "SendLog" to the end of the log: start-up lines before it do not
    // matter, but an extra line after it fails the test.
    const auto at = std::find(lines.begin(), lines.end(), "SendLog");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(std::vector<std::string>(at, lines.end()),
              (std::vector<std::string>{"SendLog", address + "?user-1&US&12", "Response Code:202",
                                        "logged"}));

    // It stays across scene loads; later frames send nothing more.
    engine::SceneRegistry::Register("Other", [](engine::Scene&) {});
    // Replacing the main scene would destroy a logger that lived there; this one sits in the
    // persistent scene.
    auto load = engine::SceneManager::LoadAsync("Other");
    auto unload = engine::SceneManager::UnloadAsync("Main");
    Frames(60);
    EXPECT_TRUE(load.IsDone() && unload.IsDone());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_NE(engine::SceneManager::persistentScene().Find("TavrekAccessLogger"), nullptr);
}

TEST_F(AccessLoggerTest, AResumeSendsOnlyOnceSixtyMinutesHavePassedOnAClockSetByHand) {
    struct Case {
        const char* what;
        double secondsAfter;
        bool sends;
    };
    // The limit is inclusive: 3600 s sends and 3599.999 s does not.
    const std::vector<Case> cases = {
        {"ten minutes", 600, false},   {"just before", 3599.999, false},
        {"at 60 minutes", 3600, true}, {"just after", 3600.001, true},
        {"61 minutes", 3660, true},
    };
    Launch();
    ASSERT_EQ(sent.size(), 1u);
    const std::string first = Stored();
    // Counted from the stored text, which holds whole milliseconds. The clock itself carries a
    // fraction from the frame step, which would blur the cases one millisecond from the limit.
    const DateTime sentAt = *DateTime::ParseExact(first, kPattern, DateTimeKind::Local);
    for (const Case& c : cases) {
        // A case that sends replaces the stored time, so each case starts again from the first
        // one.
        engine::Prefs::SetString(kKey, first);
        sent.clear();
        // The stored time is local and the clock is set in UTC, so the offset comes off again: one
        // hour after 11:00 local is 12:00 local, or 10:00 UTC.
        WallClock::Set(
            sentAt.AddSeconds(c.secondsAfter).ToUniversal(kOffset).WithKind(DateTimeKind::Utc));
        log->Clear();
        Resume();
        // The line marks the decision, not a request, so it appears in the cases that send nothing
        // too.
        EXPECT_EQ(Count("SendLog"), 1) << c.what;
        EXPECT_EQ(sent.size(), c.sends ? 1u : 0u) << c.what;
        EXPECT_EQ(Stored(), c.sends ? Local(WallClock::UtcNow()) : first) << c.what;
        Step();
    }
}

TEST_F(AccessLoggerTest, TheHourCountsOnTheSystemClockToo) {
    WallClock::UseSystem();
    WallClock::SetUtcOffset(kOffset);
    Launch();
    ASSERT_EQ(sent.size(), 1u);
    // A stored time a second short of the hour, then a second past it.
    for (const auto& [secondsAgo, sends] :
         std::vector<std::pair<double, bool>>{{3599, false}, {3601, true}}) {
        // The margin is a whole second because real time goes by between writing this text and the
        // logger's check.
        const std::string stored = WallClock::Now().AddSeconds(-secondsAgo).Format(kPattern);
        engine::Prefs::SetString(kKey, stored);
        sent.clear();
        Resume();
        EXPECT_EQ(sent.size(), sends ? 1u : 0u) << secondsAgo;
        // The system clock cannot be predicted to the millisecond, so the test asks only whether
        // the stored time changed.
        EXPECT_EQ(Stored() != stored, sends) << secondsAgo;
        Step();
    }
}

TEST_F(AccessLoggerTest, AClockSetBackAfterASendWaitsUntilItPassesTheHourAgain) {
    Launch();
    ASSERT_EQ(sent.size(), 1u);
    const std::string first = Stored();
    const DateTime sentAt = WallClock::UtcNow();
    // The elapsed time is now minus two hours. A rule that looked at the size of the difference
    // alone would send here.
    WallClock::Advance(-2 * 3600.0);
    Resume();
    WallClock::Advance(2 * 3600.0 + 3599);  // still under an hour after the stored time
    Resume();
    // Neither resume may touch the stored time. Had the first one stored the earlier time, the
    // second would have come 2 h 59 min 59 s after it and sent.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(Stored(), first);
    WallClock::Set(sentAt.AddMinutes(60));
    Resume();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(Stored(), Local(sentAt.AddMinutes(60)));
}

TEST_F(AccessLoggerTest, AStoredTimeThatDoesNotReadCountsAsNone) {
    Launch();
    sent.clear();
    // A word, one digit too few, one too many, month 13, hour 25, another format and a leading
    // space. Without its space the last would read as 10:59:59, about a second before the clock,
    // and would hold the send back.
    for (const std::string stored :
         {"yesterday", "2024050110000000", "202405011000000000", "20241301100000000",
          "20240501250000000", "2024-05-01T10:00", " 20240501105959000"}) {
        engine::Prefs::SetString(kKey, stored);
        sent.clear();
        Resume();
        EXPECT_EQ(sent.size(), 1u) << stored;
        EXPECT_EQ(Stored(), Local(WallClock::UtcNow())) << stored;
        Step();
    }
}

TEST_F(AccessLoggerTest, TheAddressFollowsTheSystemLanguage) {
    Launch();
    sent.clear();
    for (const SystemLanguage language :
         {SystemLanguage::Japanese, SystemLanguage::English, SystemLanguage::French,
          SystemLanguage::ChineseSimplified, SystemLanguage::Unknown}) {
        Use(Android(language, "u", "c", 1));
        // Without a stored time the send is due at once, so the clock need not move between
        // languages.
        engine::Prefs::DeleteAll();
        sent.clear();
        Resume();
        // Japanese alone has its own address; the other languages here, Unknown among them, share
        // the English one.
        const std::string ending = language == SystemLanguage::Japanese
                                       ? "/apps_settings/and/ad/Fyndle17JP?u&c&1"
                                       : "/apps_settings/and/ad/Fyndle17EN?u&c&1";
        ASSERT_EQ(sent.size(), 1u) << engine::ToString(language);
        EXPECT_EQ(sent[0], BuildSettings::Current().makerSiteUrl + ending)
            << engine::ToString(language);
        Step();
    }
}

TEST_F(AccessLoggerTest, ThePluginsTextsStandInTheQueryAsTheyCome) {
    Launch();
    sent.clear();
    Use(Android(SystemLanguage::English, "A", "B", 12));
    engine::Prefs::DeleteAll();
    Resume();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], TavrekAccessLogger::LanguageAddress() + "?A&B&12");
    // Checks the ending against a literal as well, apart from the logger's own address function.
    EXPECT_TRUE(sent[0].ends_with("?A&B&12")) << sent[0];
    // Nothing is escaped or named: a text already in query form goes through untouched.
    Use(Android(SystemLanguage::English, "id%2D7", "JP", 10003));
    engine::Prefs::DeleteAll();
    Resume();
    ASSERT_EQ(sent.size(), 2u);
    // Escaping the text again would turn its percent sign into %25 and give id%252D7.
    EXPECT_TRUE(sent[1].ends_with("?id%2D7&JP&10003")) << sent[1];
    Step();
    // The server sees the very text (the requests overlap here, so in any order).
    const auto seen = Requests();
    EXPECT_NE(
        std::find(seen.begin(), seen.end(), "/apps_settings/and/ad/Fyndle17EN?id%2D7&JP&10003"),
        seen.end());
}

TEST_F(AccessLoggerTest, EveryAndroidProfileHandsOutTextsThatCanStandInTheQuery) {
    // What may stand in a query without escaping and without ending it: unreserved characters.
    const auto fits = [](const std::string& text) {
        // An empty text is refused too, as it would leave a gap in the query, such as "?&US&12".
        // The cast keeps isalnum defined for characters that are negative as char.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ||
                   c == '_' || c == '~';
        });
    };
    int android = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FYNDLE_DEVICES_DIR)) {
        const engine::DeviceProfileResult loaded = engine::LoadDeviceProfile(entry.path().string());
        // Each profile in the folder must load, whatever its platform; only the Android ones go on
        // to the checks below.
        ASSERT_TRUE(loaded) << entry.path() << ": " << loaded.error;
        if (loaded.profile->platform != engine::RuntimePlatform::Android) continue;
        ++android;
        Use(*loaded.profile);
        const std::string user = AccessLoggerPlatformUtility::AccesslogIdv2();
        const std::string country = AccessLoggerPlatformUtility::AccesslogCtry();
        EXPECT_TRUE(fits(user)) << entry.path() << ": user id \"" << user << "\"";
        EXPECT_TRUE(fits(country)) << entry.path() << ": country \"" << country << "\"";
        EXPECT_EQ(AccessLoggerPlatformUtility::AccesslogApp(),
                  std::to_string(loaded.profile->versionCode));
        EXPECT_EQ(AccessLoggerPlatformUtility::AccesslogDevice(), "");
        EXPECT_EQ(AccessLoggerPlatformUtility::AccesslogSystem(), "");
    }
    // Without this the test would pass on a folder that holds no Android profile.
    EXPECT_GE(android, 1);
}

TEST_F(AccessLoggerTest, ANetworkErrorIsLoggedWithItsText) {
    const testing_support::RefusedPort refused;
    ASSERT_TRUE(refused.ok());
    // The site is changed before the launch because the first frame already sends to it.
    UseSite(refused.site());
    Launch();
    Step();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].networkError);
    // The error's own text is the last line, and no response code of 0 is logged in its place.
    EXPECT_EQ(Logged().back(), results[0].error);
    EXPECT_EQ(Count("Response Code:0"), 0);
}

TEST_F(AccessLoggerTest, AServerThatNeverAnswersTimesOutAfterTenSecondsOfRealTime) {
    const testing_support::SilentPort silent;
    ASSERT_TRUE(silent.ok());
    UseSite(silent.site());
    // Frames do not wait for the hanging transfer; the logger counts the frames' real time.
    engine::MainThread::AwaitBackgroundWork(std::nullopt);
    Launch();
    ASSERT_EQ(sent.size(), 1u);
    // Real time: a stopped game (time scale 0) does not stretch it.
    engine::Time::SetTimeScale(0.0);
    const std::string text(TavrekAccessLogger::kTimeoutText);
    Frames(599);  // 9.98 s after the send
    EXPECT_EQ(Count(text), 0);
    // The 600th frame after the send completes 600 / 60 = 10 s.
    Step();
    EXPECT_EQ(Count(text), 1);
    // Nothing else follows.
    Frames(120);
    // The time-out is reported once and is not followed by another try.
    EXPECT_EQ(Count(text), 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AccessLoggerTest, NothingIsSentWithoutThePluginOrWhenTheBuildTurnsItOff) {
    Launch();
    sent.clear();
    // `stores` tells whether the send time is written although no request goes out.
    struct Case {
        const char* what;
        engine::DeviceProfile profile;
        std::string site;
        bool on;
        bool stores;
    };
    engine::DeviceProfile throwing = Android(SystemLanguage::English, "u", "c", 1);
    // Replaces the user id's answer with one that throws, while the country still answers.
    throwing.native[std::string(AccessLoggerPlatformUtility::kPluginClass)]["staticMethods"]
                   ["getUserId"] = {{"throws", "no id yet"}};
    // A plug-in that is absent or throws still uses up the hour, as the time is stored first. A
    // build that is switched off or has no site stops earlier and stores nothing.
    const std::vector<Case> cases = {
        {"desktop: no Java VM", engine::DeviceProfile{}, "http://127.0.0.1:1", true, true},
        {"Android without the plug-in",
         engine::DeviceProfile{.platform = engine::RuntimePlatform::Android}, "http://127.0.0.1:1",
         true, true},
        {"a plug-in that throws", throwing, "http://127.0.0.1:1", true, true},
        {"access log off", Android(SystemLanguage::English, "u", "c", 1), "http://127.0.0.1:1",
         false, false},
        {"no maker's site", Android(SystemLanguage::English, "u", "c", 1), "", true, false},
    };
    for (const Case& c : cases) {
        Use(c.profile);
        UseSite(c.site, c.on);
        // Clears the stored time so that the key checked below can come from this case alone.
        engine::Prefs::DeleteAll();
        log->Clear();
        Resume();
        // One more frame gives a late request the chance to show before `sent` is checked.
        Step();
        EXPECT_TRUE(sent.empty()) << c.what;
        EXPECT_EQ(Count("SendLog"), 1) << c.what;
        EXPECT_EQ(engine::Prefs::HasKey(kKey), c.stores) << c.what;
        // A device or build that cannot send is a normal state, so not even the throwing plug-in
        // may leave an error in the log.
        for (const auto& e : log->entries())
            EXPECT_NE(e.level, engine::LogLevel::Error) << c.what << ": " << e.message;
    }
}

}  // namespace
