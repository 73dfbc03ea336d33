// The built app's ad network: the settings' ads.emulation with --ads over it, ads switched
// off, and what stops the app before it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppRunFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the built app for a frame or two with a settings file and extra arguments, then checks
// which ad network came out of the two. NetworkLine takes the combinations that must work: it
// waits for exit code 0 and hands back the trace line in which the app reports its network.
// Combinations that must fail are started directly, since they end with exit code 2 and a message
// on standard error. Traces and error output are looked up by run name, so runs within a test use
// different names.
class AppAdsOptionsTest : public e2e::AppRunFixture {
  protected:
    // Returns a null value unless the trace holds exactly one network line, so a missing or
    // doubled report is not taken for an answer.
    json NetworkLine(const std::string& run, const json& settings, std::vector<std::string> extra) {
        // The frame limit ends the run by itself, so Wait needs no quit command first.
        extra.insert(extra.begin(),
                     {"--settings", Settings(run + "-config", settings).string(), "--frames", "2"});
        auto app = Start(run, extra);
        EXPECT_EQ(app->Wait(), 0) << Stderr(run);
        const auto lines = Events(Trace(run), "ads.network");
        return lines.size() == 1 ? lines[0] : json();
    }
};

TEST_F(AppAdsOptionsTest, TheCommandLineChangesTheSettingsEmulationForOneRun) {
    // The two sources overlap on purpose: fill 0.5 comes from the settings alone, latency 0.25
    // from the command line alone, and closeAfter is 2 in the settings but 0 on the command line,
    // which must win.
    const json settings = {{"ads", {{"emulation", {{"fill", 0.5}, {"closeAfter", 2}}}}}};
    const json line = NetworkLine("items", settings, {"--ads", "latency=0.25,closeAfter=0"});
    EXPECT_EQ(line["backend"], "emulated");
    const std::string items = line.value("emulation", "");
    // The comma closes each value, so "fill=0.5," does not match a longer number such as 0.55.
    for (const char* part : {"fill=0.5,", "latency=0.25,", "closeAfter=0,", "enabled=true,"})
        EXPECT_NE(items.find(part), std::string::npos) << part << " in " << items;

    EXPECT_EQ(NetworkLine("off", json::object(), {"--ads", "off"})["backend"], "none");
    EXPECT_EQ(NetworkLine("offInSettings", {{"ads", {{"emulation", {{"enabled", false}}}}}},
                          {})["backend"],
              "none");
    EXPECT_NE(NetworkLine("never", json::object(), {"--ads", "never"})
                  .value("emulation", "")
                  .find("neverAnswer=true"),
              std::string::npos);
}

TEST_F(AppAdsOptionsTest, ABadEmulationStopsTheAppBeforeItStarts) {
    struct Case {
        std::string name;
        json settings;
        std::vector<std::string> extra;
        std::string message;
    };
    // A message about a settings value carries the full path, as in ads.emulation.latency, while
    // one about a command-line item names just the item.
    const std::vector<Case> cases{
        {"cliShare", json::object(), {"--ads", "fill=2"}, "fill: expected a share from 0 to 1"},
        {"cliName", json::object(), {"--ads", "speed=3"}, "unknown member \"speed\""},
        {"settingsShare",
         {{"ads", {{"emulation", {{"latency", -1}}}}}},
         {},
         "ads.emulation.latency: expected seconds"},
        {"settingsType",
         {{"ads", {{"emulation", {{"fill", "all"}}}}}},
         {},
         "ads.emulation.fill: expected a number"},
        // Each side alone is fine; together the failure shares pass 1.
        {"sum",
         {{"ads", {{"emulation", {{"networkErrors", 0.7}}}}}},
         {"--ads", "internalErrors=0.7"},
         "together more than 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra = c.extra;
        extra.insert(
            extra.begin(),
            {"--settings", Settings(c.name + "-config", c.settings).string(), "--frames", "1"});
        auto app = Start(c.name, extra);
        // Checked together with the message, because the exit code alone does not tell which
        // mistake stopped the app.
        EXPECT_EQ(app->Wait(), 2) << c.name;
        EXPECT_NE(Stderr(c.name).find(c.message), std::string::npos)
            << c.name << ": " << Stderr(c.name);
    }
}

}  // namespace
