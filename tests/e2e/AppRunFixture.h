// AppRunFixture: what every end-to-end test of the built app needs around its runs.
//
// Each test gets a fresh folder under the system's temporary folder (kept when the test fails,
// so the traces and the app's stderr can be read afterwards). A "run" is one start of the app,
// named by the test: its data folder is <dir>/<run>-data, its trace <dir>/<run>.jsonl and its
// stderr <dir>/<run>.stderr. Two runs given the same data folder name share the player's
// preferences and the services' state, as two starts of the app on one device would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "AppProcess.h"
#include "TempFolder.h"

namespace e2e {

// A step condition: the object's component field equals `value`.
inline nlohmann::json FieldIs(const std::string& object, const std::string& component,
                              const std::string& field, const nlohmann::json& value) {
    return {{"field",
             {{"object", object}, {"component", component}, {"field", field}, {"equals", value}}}};
}
// A step condition: the canvas is shown.
inline nlohmann::json Shown(const std::string& canvas) {
    return FieldIs(canvas, "UguiCanvas", "shown", true);
}

class AppRunFixture : public ::testing::Test {
  protected:
    using json = nlohmann::json;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised tests carry a '/' in their names
        temp_.emplace("fyndle17-e2e-" + name);
        ASSERT_TRUE(temp_->ok());
        dir = temp_->path();
    }
    void TearDown() override {
        if (HasFailure() && temp_) {
            temp_->Keep();
            std::fprintf(stderr, "app output kept in %s\n", dir.c_str());
        }
        temp_.reset();
    }

    // Headless, seed 1, the run's data folder and trace; `extra` follows (a later option wins).
    std::vector<std::string> Args(const std::string& run,
                                  const std::vector<std::string>& extra = {},
                                  const std::string& data = {}) const {
        std::vector<std::string> args = {"--headless",
                                         "--seed",
                                         "1",
                                         "--data-dir",
                                         DataDir(data.empty() ? run : data).string(),
                                         "--trace",
                                         TracePath(run).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Starts a run; `data` names another run whose data folder this one uses.
    std::unique_ptr<AppProcess> Start(const std::string& run,
                                      const std::vector<std::string>& extra = {},
                                      const std::string& data = {}) {
        auto app = std::make_unique<AppProcess>(Args(run, extra, data),
                                                (dir / (run + ".stderr")).string());
        EXPECT_TRUE(app->ok()) << "could not start " << FYNDLE_APP_PATH;
        return app;
    }

    // One automation request that must succeed; its answer.
    static json Do(AppProcess& app, const json& request) {
        json answer = app.Send(request);
        EXPECT_EQ(answer["ok"], true) << request.dump() << "\n -> " << answer.dump();
        return answer;
    }
    static json Get(AppProcess& app, const std::string& object, const std::string& component,
                    const std::string& field) {
        return Do(app, {{"cmd", "get"},
                        {"object", object},
                        {"component", component},
                        {"field", field}})["value"];
    }
    // Runs `frames` frames; the frame it is at then.
    static int Step(AppProcess& app, int frames) {
        return Do(app, {{"cmd", "step"}, {"frames", frames}})["frame"].get<int>();
    }
    // Steps until the condition holds (at most `limit` frames); the frame it held at, or -1.
    static int StepUntil(AppProcess& app, const json& condition, int limit = 600) {
        json answer = Do(app, {{"cmd", "step"}, {"until", condition}, {"frames", limit}});
        return answer["met"] == true ? answer["frame"].get<int>() : -1;
    }

    std::filesystem::path DataDir(const std::string& run) const { return dir / (run + "-data"); }
    std::filesystem::path TracePath(const std::string& run) const { return dir / (run + ".jsonl"); }

    // The trace so far; a line the app is writing right now may be incomplete and is skipped.
    std::vector<json> Trace(const std::string& run) const {
        std::vector<json> lines;
        std::ifstream in(TracePath(run));
        for (std::string line; std::getline(in, line);) {
            json parsed = json::parse(line, nullptr, false);
            if (!parsed.is_discarded()) lines.push_back(std::move(parsed));
        }
        return lines;
    }
    static std::vector<json> Events(const std::vector<json>& trace, const std::string& ev) {
        std::vector<json> out;
        for (const json& line : trace)
            if (line["ev"] == ev) out.push_back(line);
        return out;
    }
    // The events `ev` whose member `key` is `value` (a canvas's shows, one clip's plays, ...).
    static std::vector<json> Events(const std::vector<json>& trace, const std::string& ev,
                                    const std::string& key, const json& value) {
        std::vector<json> out;
        for (const json& line : trace)
            if (line["ev"] == ev && line.contains(key) && line[key] == value) out.push_back(line);
        return out;
    }
    static std::vector<std::string> Errors(const std::vector<json>& trace) {
        std::vector<std::string> out;
        for (const json& line : Events(trace, "log"))
            if (line["level"] == "error") out.push_back(line["msg"]);
        return out;
    }

    std::string Stderr(const std::string& run) const { return ReadText(dir / (run + ".stderr")); }
    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A settings file in its own folder <dir>/<name>; members left out keep their defaults, but
    // for the access log: a test that names neither its site nor its switch sends nothing to
    // the shipped example site.
    std::filesystem::path Settings(const std::string& name, const json& members) const {
        std::filesystem::create_directories(dir / name);
        const std::filesystem::path path = dir / name / "settings.json";
        json written = members;
        if (written.is_object() && !written.contains("makerSiteUrl") &&
            !written.contains("accessLog"))
            written["accessLog"] = false;
        WriteFile(path, written.dump(2));
        return path;
    }

    std::optional<testing_support::TempFolder> temp_;
    std::filesystem::path dir;
};

}  // namespace e2e
