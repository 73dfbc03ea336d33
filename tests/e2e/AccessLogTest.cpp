// The access log of the built app against a server on 127.0.0.1: one request at launch with the
// address and query the Android profile gives, none on a resume ten minutes later, one on a
// resume after 61 minutes (the wall clock moved while the app is in the background), the
// answer in the debug log; the analytics' foreground time keeps counting only the foreground
// across those pauses; and a server that never answers leaves the title on its frame and the
// time-out logged once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppRunFixture.h"
#include "LoopbackPorts.h"
#include "RecordingServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStart = "2024-05-01T09:00:00Z";
constexpr const char* kProfile = "android-phone-en";
constexpr const char* kAddressPath = "/apps_settings/and/ad/Fyndle17EN";
constexpr const char* kTimeoutText = "Timed out after 10 s";

class AccessLogTest : public e2e::AppRunFixture {
  protected:
    // A driven run on the Android phone, in test mode (the debug log on), with the maker's site.
    std::unique_ptr<e2e::AppProcess> StartOn(const std::string& run, const json& settings) {
        json members = settings;
        members["testMode"] = true;
        return Start(run, {"--automation", "--profile", kProfile, "--settings",
                           Settings(run + "-config", members).string(), "--time", kStart});
    }
    // The frame the title showed at, or -1.
    static int ReachTitle(e2e::AppProcess& app) {
        return StepUntil(app, e2e::Shown("CanvasTitle"), 600);
    }
    static std::string Stored(e2e::AppProcess& app) {
        return Do(app, {{"cmd", "pref"}, {"key", "prefKeySendLogInterval"}}).value("value", "");
    }
    static std::vector<std::string> Messages(const std::vector<json>& trace) {
        std::vector<std::string> out;
        for (const json& line : Events(trace, "log")) out.push_back(line["msg"]);
        return out;
    }
    static long Count(const std::vector<std::string>& messages, const std::string& text) {
        return std::count(messages.begin(), messages.end(), text);
    }
    // The query the profile's plug-in and package give: user id, country, version code.
    static std::string ProfileQuery() {
        const fs::path file =
            fs::path(FYNDLE_APP_PATH).parent_path() / "devices" / (std::string(kProfile) + ".json");
        const json profile = json::parse(ReadText(file));
        const json& plugin =
            profile["native"]["com.tavrek.util.TavrekAccessLogUtility"]["staticMethods"];
        return plugin["getUserId"].get<std::string>() + "&" +
               plugin["getCountry"].get<std::string>() + "&" +
               std::to_string(profile["versionCode"].get<int>());
    }
    // Every "play_time_secs:" the analytics utility logged, as numbers.
    static std::vector<long> PlayTimes(const std::vector<std::string>& messages) {
        std::vector<long> out;
        for (const std::string& m : messages)
            if (m.rfind("play_time_secs:", 0) == 0) out.push_back(std::stol(m.substr(15)));
        return out;
    }
};

// Whether the process has the HTTP library mapped.
bool MapsCurl(const e2e::AppProcess& app) {
    std::ifstream in("/proc/" + std::to_string(app.pid()) + "/maps");
    const std::string maps{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(maps.empty());
    return maps.find("libcurl") != std::string::npos;
}

TEST_F(AccessLogTest, TheHttpLibraryIsLoadedOnlyOnceARequestIsMade) {
    {
        auto app = StartOn("quiet", {{"accessLog", false}});
        ASSERT_GE(ReachTitle(*app), 0) << Stderr("quiet");
        Step(*app, 2);
        EXPECT_FALSE(MapsCurl(*app));
        Do(*app, {{"cmd", "quit"}});
        EXPECT_EQ(app->Wait(), 0);
    }
    e2e::RecordingServer server;
    auto app = StartOn("sending", {{"makerSiteUrl", server.site()}});
    ASSERT_GE(ReachTitle(*app), 0) << Stderr("sending");
    Step(*app, 2);  // the answer lands in the frame after the request
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_TRUE(MapsCurl(*app));
    Do(*app, {{"cmd", "quit"}});
    EXPECT_EQ(app->Wait(), 0);
}

TEST_F(AccessLogTest, OneRequestAtLaunchNoneOnAResumeTenMinutesLaterOneAfterAnHour) {
    e2e::RecordingServer server;
    auto app = StartOn("hourly", {{"makerSiteUrl", server.site()}});
    // Local time nine hours east of UTC, before the first frame decides the send.
    Do(*app, {{"cmd", "clock"}, {"offset", 32400}});
    ASSERT_GE(ReachTitle(*app), 0) << Stderr("hourly");
    Step(*app, 2);  // the answer lands in the frame after the request

    const std::string address = server.site() + kAddressPath + "?" + ProfileQuery();
    const std::string request = std::string("GET ") + kAddressPath + "?" + ProfileQuery();
    ASSERT_EQ(server.received(), std::vector<std::string>{request});
    // Decided on the first frame, 1/60 s after the start, in local time with milliseconds.
    EXPECT_EQ(Stored(*app), "20240501180000016");
    // The debug log, in this order among the other lines.
    std::vector<std::string> messages = Messages(Trace("hourly"));
    auto at = messages.begin();
    for (const std::string& line :
         {std::string("SendLog"), address, std::string("Response Code:200"), std::string("ok")}) {
        at = std::find(at, messages.end(), line);
        ASSERT_NE(at, messages.end()) << "\"" << line << "\" not logged in order";
    }

    // Ten minutes in the background: "SendLog" again, nothing sent, the stored time kept.
    Do(*app, {{"cmd", "background"}});
    Step(*app, 1);
    Do(*app, {{"cmd", "clock"}, {"advance", 600}});
    Do(*app, {{"cmd", "foreground"}});
    Step(*app, 30);
    messages = Messages(Trace("hourly"));
    EXPECT_EQ(Count(messages, "SendLog"), 2);
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_EQ(Events(Trace("hourly"), "http.request").size(), 1u);
    EXPECT_EQ(Stored(*app), "20240501180000016");

    // Another 51 minutes away, 61 since the send: one request, the stored time renewed.
    Do(*app, {{"cmd", "background"}});
    Step(*app, 1);
    Do(*app, {{"cmd", "clock"}, {"advance", 51 * 60}});
    const json resumed = Do(*app, {{"cmd", "foreground"}});
    EXPECT_EQ(resumed["changed"], true);
    Step(*app, 2);
    EXPECT_EQ(server.received(), (std::vector<std::string>(2, request)));
    const std::string renewed = Stored(*app);
    EXPECT_GT(renewed, "20240501190100000") << renewed;
    EXPECT_LT(renewed, "20240501190200000") << renewed;

    Do(*app, {{"cmd", "quit"}});
    ASSERT_EQ(app->Wait(), 0) << Stderr("hourly");
    const std::vector<json> trace = Trace("hourly");
    messages = Messages(trace);
    EXPECT_EQ(Count(messages, "SendLog"), 3);
    EXPECT_EQ(Count(messages, "Response Code:200"), 2);
    EXPECT_EQ(Events(trace, "app.pause").size(), 4u);
    EXPECT_TRUE(Errors(trace).empty()) << Errors(trace)[0];

    // The analytics' foreground time: one save per pause and one at the quit, each adding the
    // foreground since the last resume; the hour in the background is not counted.
    const std::vector<long> played = PlayTimes(messages);
    ASSERT_EQ(played.size(), 4u);  // start-up, two pauses, quit
    EXPECT_EQ(played[0], 0);
    for (std::size_t i = 1; i < played.size(); ++i) {
        EXPECT_GE(played[i], played[i - 1]);
        EXPECT_LT(played[i] - played[i - 1], 60) << "a pause added background time";
    }
}

TEST_F(AccessLogTest, AServerThatNeverAnswersLeavesTheTitleOnItsFrameAndTimesOutOnce) {
    // The same launch with the access log off gives the title's frame.
    int expected = -1;
    {
        auto app = StartOn("off", {{"accessLog", false}});
        expected = ReachTitle(*app);
        Do(*app, {{"cmd", "quit"}});
        ASSERT_EQ(app->Wait(), 0) << Stderr("off");
        EXPECT_TRUE(Events(Trace("off"), "http.request").empty());
    }
    ASSERT_GT(expected, 0);

    testing_support::SilentPort silent;
    ASSERT_TRUE(silent.ok());
    auto app = StartOn("silent", {{"makerSiteUrl", silent.site()}});
    EXPECT_EQ(ReachTitle(*app), expected);
    Step(*app, 700);  // past the ten seconds of real time since the send
    Do(*app, {{"cmd", "quit"}});
    ASSERT_EQ(app->Wait(), 0) << Stderr("silent");

    const std::vector<json> trace = Trace("silent");
    const std::vector<json> requests = Events(trace, "http.request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["url"], silent.site() + kAddressPath + "?" + ProfileQuery());
    const std::vector<json> timeouts = Events(trace, "log", "msg", kTimeoutText);
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0]["f"].get<int>() - requests[0]["f"].get<int>(), 600);
    EXPECT_EQ(Count(Messages(trace), "SendLog"), 1);
    EXPECT_TRUE(Errors(trace).empty()) << Errors(trace)[0];
    EXPECT_EQ(trace.back()["ev"], "app.end");
}

}  // namespace
