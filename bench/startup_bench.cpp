// Start-up of the app to its title, against its floor measured in the same run, headless and
// (when there is a display) in a window. Every program is a child process, timed from just
// before the spawn to the first line it writes, the moment its title is on screen; its peak
// memory (VmHWM) is read from /proc while it is still alive, right after that line:
// - fyndle17: `--automation` (plus `--headless` for the headless mode), a fresh data folder
//   every time (so the first-run path is what is measured: no preferences, nothing cached) and
//   a settings file without a remote-configuration source. Its stdin already holds a `step`
//   request that runs frames until the title canvas reads as shown; the answer to it is the
//   stop mark. Then the app is told to quit and must exit with 0.
// - startup_floor: SDL, the title's picture and the first second of the title music, and in a
//   window that picture drawn and presented (see startup_floor.cpp). The least any program
//   does to show that title.
// - startup_empty_app (headless only): the engine's boot with one empty scene and one frame.
// The programs run in rounds; each round runs each of them once, the order turning from round
// to round, so that a change of machine load reaches every side alike. Reported per mode: the
// time and peak memory of each side (min / median / max over the rounds), and fyndle17 over the
// floor, per round (min / median / max), against the goal of 1.3.
//
//   startup_bench [--rounds N] [--app PATH] [--headless-only]
//
// --app measures another fyndle17 (an older build, say) against the same floor; its assets
// are the ones next to it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_spread.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child that has not answered by then is taken as hung and killed.
constexpr int kAnswerTimeoutMs = 60000;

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
    double seconds = -1;  // spawn to the end of the first stdout line
    std::string firstLine;
    long peakKb = -1;   // the child's VmHWM right after that line, KiB
    std::string error;  // empty when the child answered and exited with 0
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
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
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

// The peak resident memory (VmHWM) of a live process, KiB; -1 when it cannot be read. Read
// from /proc rather than wait4's ru_maxrss, which a spawned child inherits from the parent's
// own peak at exec.
long PeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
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
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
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
    if (answered) run.peakKb = PeakKb(pid);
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
    waitpid(pid, &status, 0);
    if (run.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.error = args[0] + " did not exit with 0";
    if (!run.error.empty()) run.error += "; stderr: " + Tail(stderrFile);
    return run;
}

// [SECTION] The programs

std::string TitleShownRequest() {
    const nlohmann::json request = {
        {"id", 1},
        {"cmd", "step"},
        {"until",
         {{"field",
           {{"object", "CanvasTitle"},
            {"component", "UguiCanvas"},
            {"field", "shown"},
            {"equals", true}}}}},
        {"frames", 600},
    };
    return request.dump() + "\n";
}

struct Sample {
    double seconds = -1;
    long peakKb = -1;
    std::string error;
};

Sample RunFyndle17ToTitle(const std::string& app, bool window) {
    std::string error;
    const fs::path settings = SettingsWithoutRemoteSource(error);
    if (settings.empty()) return {.error = error};
    const fs::path data = TheScratch().FreshDataDir();
    if (data.empty()) return {.error = "cannot make a data folder"};
    std::vector<std::string> args = {app,           "--automation", "--data-dir",
                                     data.string(), "--settings",   settings.string()};
    if (!window) args.insert(args.begin() + 1, "--headless");
    ChildRun run = RunChild(args, TitleShownRequest(), "{\"id\":2,\"cmd\":\"quit\"}\n",
                            TheScratch().root() / "fyndle17.stderr");
    std::error_code ec;
    fs::remove_all(data, ec);
    if (!run.error.empty()) return {.error = run.error};
    const nlohmann::json answer = nlohmann::json::parse(run.firstLine, nullptr, false);
    if (answer.is_discarded() || answer.value("ok", false) != true ||
        answer.value("met", false) != true)
        return {.error = "the title was not shown: " + run.firstLine};
    return {.seconds = run.seconds, .peakKb = run.peakKb};
}

Sample RunFloor(bool window, std::string& rendererName) {
    std::vector<std::string> args = {STARTUP_FLOOR_EXE, FYNDLE_ASSETS_DIR};
    if (window) args.push_back("--window");
    ChildRun run = RunChild(args, "", "", TheScratch().root() / "floor.stderr");
    if (!run.error.empty()) return {.error = run.error};
    const nlohmann::json line = nlohmann::json::parse(run.firstLine, nullptr, false);
    if (line.is_discarded() || line.value("ok", false) != true)
        return {.error = "the floor failed: " + run.firstLine};
    rendererName = line.value("renderer", "");
    return {.seconds = run.seconds, .peakKb = run.peakKb};
}

Sample RunEmptyApp() {
    ChildRun run = RunChild({STARTUP_EMPTY_APP_EXE}, "", "", TheScratch().root() / "empty.stderr");
    if (!run.error.empty()) return {.error = run.error};
    const nlohmann::json line = nlohmann::json::parse(run.firstLine, nullptr, false);
    if (line.is_discarded() || line.value("ok", false) != true)
        return {.error = "the empty app's first frame failed: " + run.firstLine};
    return {.seconds = run.seconds, .peakKb = run.peakKb};
}

// [SECTION] Rounds and the report

using bench::Spread;
using bench::SpreadOf;

struct Side {
    std::string name;
    std::function<Sample()> run;
    std::vector<double> ms, mib;
};

// False when a run failed (reported on stderr).
bool RunMode(const char* mode, std::vector<Side>& sides, int rounds, double goal) {
    // One unmeasured run each warms the page cache for the programs and the assets.
    for (Side& side : sides) side.run();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[(r % 2 == 0) ? k : sides.size() - 1 - k];
            Sample s = side.run();
            if (!s.error.empty()) {
                std::fprintf(stderr, "%s: %s: %s\n", mode, side.name.c_str(), s.error.c_str());
                return false;
            }
            side.ms.push_back(s.seconds * 1e3);
            side.mib.push_back(static_cast<double>(s.peakKb) / 1024.0);
        }
    }
    std::printf(
        "\n%s, %d rounds                 time ms (min / median / max)      peak MiB (min / median "
        "/ max)\n",
        mode, rounds);
    for (const Side& side : sides) {
        const Spread t = SpreadOf(side.ms), m = SpreadOf(side.mib);
        std::printf("  %-22s %8.1f %8.1f %8.1f          %7.1f %7.1f %7.1f\n", side.name.c_str(),
                    t.min, t.median, t.max, m.min, m.median, m.max);
    }
    // fyndle17 over the floor, round by round.
    std::vector<double> time, memory;
    for (int r = 0; r < rounds; ++r) {
        time.push_back(sides[0].ms[static_cast<std::size_t>(r)] /
                       sides[1].ms[static_cast<std::size_t>(r)]);
        memory.push_back(sides[0].mib[static_cast<std::size_t>(r)] /
                         sides[1].mib[static_cast<std::size_t>(r)]);
    }
    const Spread t = SpreadOf(time), m = SpreadOf(memory);
    std::printf("  fyndle17 / floor       %8.2f %8.2f %8.2f x        %7.2f %7.2f %7.2f x\n", t.min,
                t.median, t.max, m.min, m.median, m.max);
    std::printf("  goal (median ratio <= %.1f): time %s, memory %s\n", goal,
                t.median <= goal ? "met" : "NOT met", m.median <= goal ? "met" : "NOT met");
    return true;
}

bool Exists(const std::string& path) {
    if (fs::exists(path)) return true;
    std::fprintf(stderr, "program missing: %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    std::string app = FYNDLE17_EXE;
    bool headlessOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--app" && i + 1 < argc)
            app = argv[++i];
        else if (a == "--headless-only")
            headlessOnly = true;
        else {
            std::fprintf(stderr,
                         "usage: startup_bench [--rounds N] [--app PATH] [--headless-only]\n");
            return 2;
        }
    }
    if (!Exists(app) || !Exists(STARTUP_FLOOR_EXE) || !Exists(STARTUP_EMPTY_APP_EXE)) return 1;
    // A child that exits early must not take the bench down with it.
    signal(SIGPIPE, SIG_IGN);
    constexpr double kGoal = 1.3;
    std::string rendererName;
    bool ok = true;
    {
        std::vector<Side> sides = {
            {"fyndle17 headless", [&] { return RunFyndle17ToTitle(app, false); }, {}, {}},
            {"floor headless", [&] { return RunFloor(false, rendererName); }, {}, {}},
            {"engine's empty app", [] { return RunEmptyApp(); }, {}, {}}};
        ok = RunMode("headless", sides, rounds, kGoal) && ok;
    }
    const char* display = std::getenv("DISPLAY");
    if (!headlessOnly && display && *display) {
        std::vector<Side> sides = {
            {"fyndle17 window", [&] { return RunFyndle17ToTitle(app, true); }, {}, {}},
            {"floor window", [&] { return RunFloor(true, rendererName); }, {}, {}}};
        ok = RunMode("window", sides, rounds, kGoal) && ok;
        std::printf("  the floor's renderer in the window: %s\n", rendererName.c_str());
    } else if (!headlessOnly) {
        std::printf("\nwindow: skipped (no DISPLAY; run under xvfb-run for it)\n");
    }
    return ok ? 0 : 1;
}
