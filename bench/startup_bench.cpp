// Start-up of the app, against the engine's empty app measured in the same run. Both are
// child processes, timed from just before the spawn to the line that says their first
// meaningful frame is done:
// - fyndle17 to the title: `--headless --automation`, a fresh data folder every time (so the
//   first-run path is what is measured: no preferences, nothing cached) and a settings file
//   without a remote-configuration source. Its stdin already holds a `step` request that runs
//   frames until the title canvas reads as shown; the answer to it is the stop mark. Then the
//   app is told to quit and must exit with 0.
// - startup_empty_app: the same engine boot with one empty scene; it prints its line after the
//   first frame.
// BM_Startup_Fyndle17Title spawns the empty app right after each fyndle17 run as well, and
// reports `empty_ms` and `ratio` (mean app time over mean empty-app time of those pairs), so
// the ratio does not depend on the other benchmark having run. `title_frame` is the frame at
// which the title was shown; `max_rss_kb` the child's peak memory.
//
//   startup_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child that has not answered by then is taken as hung and killed.
constexpr int kAnswerTimeoutMs = 60000;
constexpr int kIterations = 10;

// [SECTION] Scratch folder, settings

// One folder for the whole run: the settings file, and under it the per-run data folders.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "startup_bench.XXXXXX").string();
        if (mkdtemp(pattern.data())) root_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& root() const { return root_; }

    // A data folder that has never been used.
    fs::path FreshDataDir() {
        fs::path dir = root_ / ("data-" + std::to_string(next_++));
        std::error_code ec;
        fs::create_directories(dir, ec);
        return ec ? fs::path() : dir;
    }

private:
    fs::path root_;
    int next_ = 0;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// The build's own settings with the remote-configuration source emptied; empty on failure.
fs::path SettingsWithoutRemoteSource(std::string& error) {
    static fs::path written;
    if (!written.empty()) return written;
    const fs::path source = fs::path(FYNDLE_SOURCE_DIR) / "config" / "settings.json";
    std::ifstream in(source);
    nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        error = "cannot read " + source.string();
        return {};
    }
    settings["remoteConfigSource"] = "";
    const fs::path target = TheScratch().root() / "settings.json";
    std::ofstream out(target);
    out << settings.dump(2) << '\n';
    if (!out) {
        error = "cannot write " + target.string();
        return {};
    }
    written = target;
    return written;
}

// [SECTION] Spawning and timing one child

struct ChildRun {
    double seconds = -1;      // spawn to the end of the first stdout line
    std::string firstLine;
    long maxRssKb = 0;
    std::string error;        // empty when the child answered and exited with 0
};

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to and including the first newline; false on end of file or timeout.
bool ReadLine(int fd, std::string& buffer, std::string& line) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    for (;;) {
        if (std::size_t nl = buffer.find('\n'); nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string Tail(const fs::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 400 ? text.substr(text.size() - 400) : text;
}

// Spawns `argv`, hands it `input` on stdin at once, times the first line it writes, then
// sends `afterAnswer`, closes its stdin, drains its stdout and reaps it.
ChildRun RunChild(const std::vector<std::string>& args, const std::string& input,
                  const std::string& afterAnswer, const fs::path& stderrFile) {
    ChildRun run;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {.error = "pipe failed"};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {.error = "pipe failed"};
    }
    // A child that exits early must not take the bench down with it.
    signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const auto begin = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return {.error = "cannot spawn " + args[0]};
    }

    std::string buffer;
    bool answered = WriteAll(in[1], input) && ReadLine(out[0], buffer, run.firstLine);
    run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (!answered) {
        kill(pid, SIGKILL);
        run.error = "no answer from " + args[0];
    } else if (!afterAnswer.empty()) {
        WriteAll(in[1], afterAnswer);
    }
    close(in[1]);
    // Whatever else it says (the quit answer) until it exits.
    std::string rest;
    while (answered && ReadLine(out[0], buffer, rest)) {
    }
    close(out[0]);

    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.maxRssKb = usage.ru_maxrss;
    if (run.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.error = args[0] + " did not exit with 0";
    if (!run.error.empty()) run.error += "; stderr: " + Tail(stderrFile);
    return run;
}

// [SECTION] The two programs

std::string TitleShownRequest() {
    const nlohmann::json request = {
        {"id", 1},
        {"cmd", "step"},
        {"until",
         {{"field", {{"object", "CanvasTitle"}, {"component", "UguiCanvas"}, {"field", "shown"}, {"equals", true}}}}},
        {"frames", 600},
    };
    return request.dump() + "\n";
}

struct Sample {
    double seconds = -1;
    long frame = -1;
    long maxRssKb = 0;
    std::string error;
};

Sample RunFyndle17ToTitle() {
    std::string error;
    const fs::path settings = SettingsWithoutRemoteSource(error);
    if (settings.empty()) return {.error = error};
    const fs::path data = TheScratch().FreshDataDir();
    if (data.empty()) return {.error = "cannot make a data folder"};
    ChildRun run = RunChild({FYNDLE17_EXE, "--headless", "--automation", "--data-dir", data.string(),
                             "--settings", settings.string()},
                            TitleShownRequest(), "{\"id\":2,\"cmd\":\"quit\"}\n",
                            TheScratch().root() / "fyndle17.stderr");
    std::error_code ec;
    fs::remove_all(data, ec);
    if (!run.error.empty()) return {.error = run.error};
    const nlohmann::json answer = nlohmann::json::parse(run.firstLine, nullptr, false);
    if (answer.is_discarded() || answer.value("ok", false) != true || answer.value("met", false) != true)
        return {.error = "the title was not shown: " + run.firstLine};
    return {.seconds = run.seconds, .frame = answer.value("frame", -1L), .maxRssKb = run.maxRssKb};
}

Sample RunEmptyApp() {
    ChildRun run = RunChild({STARTUP_EMPTY_APP_EXE}, "", "", TheScratch().root() / "empty.stderr");
    if (!run.error.empty()) return {.error = run.error};
    const nlohmann::json line = nlohmann::json::parse(run.firstLine, nullptr, false);
    if (line.is_discarded() || line.value("ok", false) != true)
        return {.error = "the empty app's first frame failed: " + run.firstLine};
    return {.seconds = run.seconds, .frame = line.value("frame", -1L), .maxRssKb = run.maxRssKb};
}

bool Missing(benchmark::State& state, const char* path) {
    if (fs::exists(path)) return false;
    state.SkipWithError((std::string("program missing: ") + path).c_str());
    return true;
}

// [SECTION] Benchmarks

void BM_Startup_EmptyApp(benchmark::State& state) {
    if (Missing(state, STARTUP_EMPTY_APP_EXE)) return;
    RunEmptyApp();  // warms the page cache
    long peak = 0;
    for (auto _ : state) {
        Sample s = RunEmptyApp();
        if (!s.error.empty()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        state.SetIterationTime(s.seconds);
        peak = std::max(peak, s.maxRssKb);
    }
    state.counters["max_rss_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_Startup_EmptyApp)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

void BM_Startup_Fyndle17Title(benchmark::State& state) {
    if (Missing(state, FYNDLE17_EXE) || Missing(state, STARTUP_EMPTY_APP_EXE)) return;
    // Warms the page cache for both programs and the game's assets.
    RunFyndle17ToTitle();
    RunEmptyApp();
    double appTotal = 0, emptyTotal = 0;
    long peak = 0, frame = -1;
    for (auto _ : state) {
        Sample app = RunFyndle17ToTitle();
        if (!app.error.empty()) {
            state.SkipWithError(app.error.c_str());
            return;
        }
        state.SetIterationTime(app.seconds);
        // The reference, right after: both see the same machine load.
        Sample empty = RunEmptyApp();
        if (!empty.error.empty()) {
            state.SkipWithError(empty.error.c_str());
            return;
        }
        appTotal += app.seconds;
        emptyTotal += empty.seconds;
        peak = std::max(peak, app.maxRssKb);
        frame = app.frame;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["empty_ms"] = emptyTotal / n * 1e3;
    state.counters["ratio"] = appTotal / emptyTotal;
    state.counters["title_frame"] = static_cast<double>(frame);
    state.counters["max_rss_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_Startup_Fyndle17Title)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// [SECTION] Summary

class Recorder : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a log file stays plain text.
    Recorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    std::map<std::string, Run> runs;
    void ReportRuns(const std::vector<Run>& report) override {
        for (const Run& r : report)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) runs[r.run_name.function_name] = r;
        ConsoleReporter::ReportRuns(report);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    auto app = recorder.runs.find("BM_Startup_Fyndle17Title");
    if (app != recorder.runs.end()) {
        const auto& c = app->second.counters;
        std::printf("\nstart-up to the title's first shown frame: fyndle17 %.2f ms, empty app %.2f ms (paired), ratio %.2f\n",
                    app->second.GetAdjustedRealTime(), static_cast<double>(c.at("empty_ms")),
                    static_cast<double>(c.at("ratio")));
    }
    benchmark::Shutdown();
    return 0;
}
