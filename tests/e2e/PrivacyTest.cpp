// docs/privacy.md against a traced run: every request a local server receives from the app and
// every address the app opens is one of the page's rows, and the rows a launch and a press of the
// more-apps button cause are all seen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppRunFixture.h"
#include "RecordingServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A row of the page's table of requests: what it is and the request as a pattern.
struct Row {
    std::string what;
    std::string
        request;  // "GET <remoteConfigSource>", "open market://details?id=<storePackageId>", ...
};

std::vector<Row> DocumentedRequests(const std::string& page) {
    std::vector<Row> rows;
    const std::size_t section = page.find("## Requests that leave the device");
    if (section == std::string::npos) return rows;
    const std::size_t end = page.find("\n## ", section + 1);
    std::istringstream in(
        page.substr(section, end == std::string::npos ? std::string::npos : end - section));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        for (std::size_t at = 1; at < line.size();) {
            const std::size_t bar = line.find(" |", at);
            if (bar == std::string::npos) break;
            cells.push_back(line.substr(at + 1, bar - at - 1));
            at = bar + 2;
        }
        if (cells.size() < 2 || cells[0] == "What") continue;
        const std::size_t open = cells[1].find('`');
        const std::size_t close = open == std::string::npos ? open : cells[1].find('`', open + 1);
        if (close == std::string::npos) continue;  // no request of its own ("none in this build")
        rows.push_back({cells[0], cells[1].substr(open + 1, close - open - 1)});
    }
    return rows;
}

// The pattern as a regular expression: settings members by their values in this run, any other
// <word> by anything.
std::regex PatternOf(const std::string& request,
                     const std::map<std::string, std::string>& settings) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    const auto literal = [](const std::string& text) {
        return std::regex_replace(text, special, R"(\$&)");
    };
    std::string out;
    std::size_t at = 0;
    while (at < request.size()) {
        const std::size_t open = request.find('<', at);
        const std::size_t close = open == std::string::npos ? open : request.find('>', open);
        if (close == std::string::npos) {
            out += literal(request.substr(at));
            break;
        }
        out += literal(request.substr(at, open - at));
        const std::string name = request.substr(open + 1, close - open - 1);
        const auto value = settings.find(name);
        out += value != settings.end() ? literal(value->second) : ".+?";
        at = close + 1;
    }
    return std::regex(out);
}

class PrivacyTest : public e2e::AppRunFixture {};

TEST_F(PrivacyTest, EveryRequestOfATracedRunIsOnThePrivacyPage) {
    const std::vector<Row> rows =
        DocumentedRequests(ReadText(fs::path(FYNDLE_SOURCE_DIR) / "docs" / "privacy.md"));
    ASSERT_GE(rows.size(), 5u) << "the table of requests was not found";

    // A configuration for the fetch, "ok" for the uploads and the access log.
    e2e::RecordingServer server([](const std::string& path) {
        return path == "/remote.json" ? R"({"parameters":{}})" : "ok";
    });
    const std::map<std::string, std::string> settings = {
        {"remoteConfigSource", server.site() + "/remote.json"},
        {"analyticsUploadUrl", server.site() + "/collect"},
        {"makerSiteUrl", server.site()},
        {"moreAppsUrl", server.site() + "/apps"},
        {"storePackageId", "com.example.fyndle17"},
    };
    json members = {{"testMode", true}};
    for (const auto& [name, value] : settings) members[name] = value;
    auto app =
        Start("run", {"--automation", "--profile", "android-phone-ja", "--time",
                      "2024-05-01T09:00:00Z", "--settings", Settings("config", members).string()});
    const json title = app->Send({{"cmd", "step"},
                                  {"frames", 600},
                                  {"until",
                                   {{"field",
                                     {{"object", "CanvasTitle"},
                                      {"component", "UguiCanvas"},
                                      {"field", "shown"},
                                      {"equals", true}}}}}});
    ASSERT_EQ(title["met"], true) << title.dump() << Stderr("run");
    const json tap = app->Send(
        {{"cmd", "tap"}, {"object", "CanvasTitle/FitArea/ButtonMoreApps"}, {"wait", true}});
    ASSERT_EQ(tap["ok"], true) << tap.dump();
    // The analytics writer uploads from its own thread when it gets there: frames until it has.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Events(Trace("run"), "analytics.upload").empty() &&
           std::chrono::steady_clock::now() < deadline)
        app->Send({{"cmd", "step"}, {"frames", 1}});
    app->Send({{"cmd", "quit"}});
    ASSERT_EQ(app->Wait(), 0) << Stderr("run");

    std::vector<std::string> seen;
    for (const std::string& request : server.received()) {
        const std::size_t space = request.find(' ');
        seen.push_back(request.substr(0, space + 1) + server.site() + request.substr(space + 1));
    }
    const std::vector<json> trace = Trace("run");
    for (const json& e : Events(trace, "http.request"))
        seen.push_back("GET " + e["url"].get<std::string>());
    for (const json& e : Events(trace, "url.open"))
        seen.push_back("open " + e["url"].get<std::string>());

    std::set<std::string> matched;
    for (const std::string& request : seen) {
        bool listed = false;
        for (const Row& row : rows) {
            if (std::regex_match(request, PatternOf(row.request, settings))) {
                matched.insert(row.what);
                listed = true;
            }
        }
        EXPECT_TRUE(listed) << request << " is not on docs/privacy.md";
    }
    for (const std::string what :
         {"Remote configuration", "Analytics upload", "Access log", "More apps"})
        EXPECT_EQ(matched.count(what), 1u) << what << " was not seen in the run";
}

}  // namespace
