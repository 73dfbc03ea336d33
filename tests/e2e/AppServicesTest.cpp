// The built app with its outside services: the settings file chooses the remote-configuration
// source, the start-up hooks send the user properties, the fetch runs and is traced, the
// services leave their state in the data folder, and a run without a source or with a bad
// settings file ends the way it should.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppRunFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AppServicesTest : public e2e::AppRunFixture {
  protected:
    std::unique_ptr<e2e::AppProcess> Start(const std::string& run, const fs::path& settings,
                                           std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--settings", settings.string()});
        return AppRunFixture::Start(run, extra);
    }
    static std::set<std::string> UserProperties(const std::vector<json>& trace) {
        std::set<std::string> names;
        for (const json& line : Events(trace, "analytics.userProperty")) names.insert(line["name"]);
        return names;
    }

    const std::set<std::string> startupProperties{"app_version", "aspect_ratio",
                                                  "since_first_boot_days",
                                                  "since_first_boot_minutes", "play_time_minutes"};
};

TEST_F(AppServicesTest, FetchesFromTheFileTheSettingsNameAndSendsTheStartupUserProperties) {
    // A relative source is found beside the settings file, whatever the working folder.
    const fs::path settings = Settings("config", {{"remoteConfigSource", "remote.json"}});
    WriteFile(dir / "config" / "remote.json",
              R"({"parameters":{"Banner_on":false,"Interstitial_startCount":7}})");

    // Frames are stepped until the fetch and the activation it starts have been traced: they
    // end on the service's worker, in real time, not at a frame the test could name.
    auto app = Start("file", settings, {"--automation"});
    bool activated = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!activated && std::chrono::steady_clock::now() < deadline) {
        json step = app->Send({{"cmd", "step"}});
        ASSERT_EQ(step["ok"], true) << step.dump() << ReadText(dir / "file.stderr");
        activated = !Events(Trace("file"), "remoteconfig.activate").empty();
    }
    ASSERT_TRUE(activated) << "no activation traced";
    app->Send({{"cmd", "quit"}});
    ASSERT_EQ(app->Wait(), 0) << ReadText(dir / "file.stderr");

    const std::vector<json> trace = Trace("file");
    const std::vector<json> fetches = Events(trace, "remoteconfig.fetch");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["task"], "completed") << fetches[0].dump();
    EXPECT_EQ(fetches[0]["status"], "success");
    EXPECT_EQ(fetches[0]["source"], (dir / "config" / "remote.json").string());
    EXPECT_EQ(Events(trace, "remoteconfig.activate")[0]["changed"], true);

    EXPECT_EQ(UserProperties(trace), startupProperties);
    EXPECT_TRUE(Errors(trace).empty()) << Errors(trace)[0];
    EXPECT_EQ(trace.back()["ev"], "app.end");

    // The services' state stays in the data folder: the activated values for the next run, and
    // every user property written out by the end of the run.
    const std::string kept = ReadText(dir / "file-data" / "remote-config.json");
    EXPECT_NE(kept.find("Interstitial_startCount"), std::string::npos) << kept;
    const std::string log = ReadText(dir / "file-data" / "analytics.jsonl");
    for (const std::string& name : startupProperties)
        EXPECT_NE(log.find("\"name\":\"" + name + "\""), std::string::npos)
            << name << " missing from\n"
            << log;
}

TEST_F(AppServicesTest, WithoutASourceTheRunStillReachesItsEnd) {
    const fs::path settings = Settings("config", json::object());
    auto app = Start("none", settings, {"--seconds", "1"});
    ASSERT_EQ(app->Wait(), 0) << ReadText(dir / "none.stderr");

    const std::vector<json> trace = Trace("none");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back()["ev"], "app.end");
    EXPECT_EQ(trace.back()["reason"], "run length reached");
    EXPECT_EQ(trace.back()["frames"], 60);
    EXPECT_EQ(UserProperties(trace), startupProperties);
    EXPECT_TRUE(Errors(trace).empty()) << Errors(trace)[0];

    // The one fetch fails for want of a source, long before the run's end (headless frames
    // wait for the service's worker), and its end is what brings the game to its title.
    const std::vector<json> fetches = Events(trace, "remoteconfig.fetch");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["task"], "faulted") << fetches[0].dump();
    EXPECT_EQ(fetches[0]["reason"], "error");
    EXPECT_EQ(fetches[0]["error"], "no source is configured");
    const std::vector<json> titles = Events(trace, "scene.loaded", "scene", "Title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_GE(titles[0]["f"].get<int>(), fetches[0]["f"].get<int>());
    EXPECT_TRUE(Events(trace, "remoteconfig.activate").empty());
}

TEST_F(AppServicesTest, AFetchStillWaitingForTheServerIsCancelledAtTheEnd) {
    // A server that takes the connection and never answers: the kernel accepts it into the
    // backlog, nobody reads the request.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/remote.json";

    const fs::path settings = Settings("config", {{"remoteConfigSource", url}});
    auto app = Start("silent", settings, {"--seconds", "1"});
    // Far below the fetch's own 30 s time-out: the end of the run does not wait for the server.
    const int code = app->Wait(15);
    ::close(server);
    ASSERT_EQ(code, 0) << ReadText(dir / "silent.stderr");

    const std::vector<json> trace = Trace("silent");
    const std::vector<json> fetches = Events(trace, "remoteconfig.fetch");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["task"], "cancelled") << fetches[0].dump();
    EXPECT_EQ(fetches[0]["source"], url);
    EXPECT_EQ(trace.back()["ev"], "app.end");
    EXPECT_TRUE(Errors(trace).empty()) << Errors(trace)[0];
}

TEST_F(AppServicesTest, ABadSettingsFileStopsTheAppBeforeItStarts) {
    struct Case {
        std::string name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"type", R"({"testMode":"yes"})", "testMode: expected true or false"},
        {"site", R"({"makerSiteUrl":"http://www.example.com/"})",
         "makerSiteUrl: expected scheme and host only"},
        {"json", R"({"storePackageId":)", "settings.json"},
    };
    for (const Case& c : cases) {
        fs::create_directories(dir / c.name);
        WriteFile(dir / c.name / "settings.json", c.text);
        auto app = Start(c.name, dir / c.name / "settings.json", {"--seconds", "1"});
        EXPECT_EQ(app->Wait(), 2) << c.name;
        const std::string err = ReadText(dir / (c.name + ".stderr"));
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
    auto missing = Start("missing", dir / "nowhere.json", {"--seconds", "1"});
    EXPECT_EQ(missing->Wait(), 2);
    EXPECT_NE(ReadText(dir / "missing.stderr").find("nowhere.json"), std::string::npos);
}

}  // namespace
