/*
 * Turns argv into CliOptions and finds the files the app starts from. ParseCli describes the
 * options to CLI11, which writes most values straight into the caller's struct and a few through
 * locals, then answers with an exit code or -1. The Resolve functions take an explicit path as
 * given, else look beside the executable, then in the source tree. The profile and settings
 * lookups record the paths they tried for the error message, while the assets lookup falls back to
 * a folder that may not exist.
 */
#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <system_error>

#include "engine/automation/Protocol.h"
#include "services/ads/NetworkEmulation.h"

#ifndef FYNDLE_SOURCE_DIR
#define FYNDLE_SOURCE_DIR ""
#endif

namespace app {

int ParseCli(int argc, char** argv, CliOptions& o) {
    CLI::App cli{
        "fyndle17: the game, in a window or headless, optionally driven by the automation "
        "protocol"};
    cli.set_help_flag("-h,--help", "Show this help and exit");
    // A later option wins, so a script's defaults can be overridden by what is appended.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    cli.add_option("--profile", o.profile,
                   "Device profile: a JSON file, or a bare name such as android-phone-ja looked up "
                   "in the devices "
                   "folder next to the executable, then in the source tree")
        ->capture_default_str();
    cli.add_option("--scene", o.scene, "Scene to boot instead of the registered first scene");
    cli.add_flag("--headless", o.headless, "No window: the manual clock steps 1/fps per frame");
    // The lower bound of 1 keeps the caller's 1.0 / fps step from dividing by zero.
    cli.add_option("--fps", o.fps,
                   "Frames per second: the headless frame step, the window's initial target")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    // Kept in a local so that count() can tell --seed 0 from no seed at all; the optional stays
    // empty when the option is absent. --seconds and --frames work alike.
    uint64_t seed = 0;
    CLI::Option* seedOption = cli.add_option(
        "--seed", seed, "Seed of the one random generator (printed in the trace's first line)");
    cli.add_option("--data-dir", o.dataDir,
                   "Folder for the user's data (default: $XDG_DATA_HOME/fyndle17)");
    double seconds = 0;
    long long frames = 0;
    // main rounds seconds times fps to whole frames: 2.5 at 60 fps gives 150. The upper bounds,
    // 1e7 s at 1000 fps, make 1e10 frames, which still fits a long long.
    CLI::Option* secondsOption =
        cli.add_option("--seconds", seconds,
                       "Run length in seconds (headless: of the manual clock)")
            ->check(CLI::Range(0.0, 1.0e7));
    CLI::Option* framesOption = cli.add_option("--frames", frames, "Run length in frames")
                                    ->check(CLI::Range(0LL, 1000000000LL));
    // Giving both run lengths is a usage error in either order; the take-last policy settles only
    // repeats of one option.
    secondsOption->excludes(framesOption);
    cli.add_option("--trace", o.trace,
                   "Write the trace (JSON lines) to this file; '-' for standard output");
    cli.add_flag("--summary", o.summary,
                 "End with a short summary for a person: what ran, the data folder and how often "
                 "the title opened there, the screenshot");
    cli.add_flag("--automation", o.automation,
                 "Read protocol requests on stdin, answer on stdout (logs go to stderr only)");
    cli.add_option("--screenshot", o.screenshot,
                   "At the end of the run, render the screen off screen to this PNG");
    cli.add_option("--assets", o.assets,
                   "Folder of the game's assets (default: next to the executable)");
    cli.add_option("--time", o.time,
                   "Start the wall clock at this UTC time, yyyy-MM-ddTHH:mm:ssZ (headless default: "
                   "the real "
                   "start time, then moving with the manual clock)")
        ->check(
            [](const std::string& text) {
                // A CLI11 check reports success with an empty string, and any other text is the
                // error. main relies on this check when it dereferences the parsed time without
                // testing it.
                return engine::automation::ParseUtcText(text) ? std::string()
                                                              : "expected yyyy-MM-ddTHH:mm:ssZ";
            },
            "UTC TIME");
    cli.add_flag("--log", o.log, "Enable the engine log, to stderr");
    cli.add_option("--settings", o.settings,
                   "The build's settings (JSON; see docs/settings.md). Default: "
                   "config/settings.json next to the "
                   "executable, then in the source tree");
    cli.add_option("--ads", o.ads,
                   "The emulated ad network, over the settings' ads.emulation (docs/ads.md): off "
                   "(no ads), never "
                   "(loads are never answered), or name=value items such as "
                   "fill=0.8,latency=0.4,closeAfter=3")
        ->check(
            [](const std::string& text) {
                // A throwaway object: the items are only tried here, so a bad one fails as a usage
                // error. main applies them again, over the values from the settings file.
                services::ads::NetworkEmulation probe;
                std::string error;
                return probe.ApplyItems(text, error) ? std::string() : error;
            },
            "ITEMS");
    cli.add_option("--wav", o.wav,
                   "Headless: write what the mixer produced during the run to this WAV file");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit prints the help or the error and returns CLI11's own code; each non-zero one
        // becomes 2, so scripts see a single usage-error code.
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (seedOption->count()) o.seed = seed;
    if (secondsOption->count()) o.seconds = seconds;
    if (framesOption->count()) o.frames = frames;
    if (o.automation && o.trace == "-") {
        std::fprintf(stderr,
                     "--trace -: standard output carries the protocol in --automation mode\n");
        return 2;
    }
    // Not 0, which is the exit code after --help; main leaves on any value of 0 or more.
    return -1;
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    // Linux's link to the running binary. The error_code overload reports a failure instead of
    // throwing.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path ResolveProfile(const std::string& argument, std::string& tried) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path given(argument);
    // android-phone-ja is a bare name, while devices/phone and phone.json count as files and are
    // not looked up in the devices folders. A bare name that is a regular file in the current
    // directory also wins over those folders.
    bool looksLikeFile = given.has_parent_path() || given.extension() == ".json";
    if (looksLikeFile || fs::is_regular_file(given, ec)) {
        tried = given.string();
        return fs::is_regular_file(given, ec) ? given : fs::path();
    }
    std::vector<fs::path> folders;
    if (fs::path exe = ExecutableDir(); !exe.empty()) folders.push_back(exe / "devices");
    if (std::string_view(FYNDLE_SOURCE_DIR).size())
        folders.push_back(fs::path(FYNDLE_SOURCE_DIR) / "devices");
    tried.clear();
    for (const fs::path& folder : folders) {
        // Appended, not swapped in as an extension, so a name with a dot survives: phone-1.5
        // becomes phone-1.5.json.
        fs::path candidate = folder / (argument + ".json");
        tried += (tried.empty() ? "" : ", ") + candidate.string();
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

std::filesystem::path ResolveSettings(const std::string& argument, std::string& tried) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A named file that is missing gives an empty path without trying the default places, so a
    // mistyped --settings cannot quietly run with other settings.
    if (!argument.empty()) {
        tried = argument;
        return fs::is_regular_file(argument, ec) ? fs::path(argument) : fs::path();
    }
    std::vector<fs::path> candidates;
    if (fs::path exe = ExecutableDir(); !exe.empty())
        candidates.push_back(exe / "config" / "settings.json");
    if (std::string_view(FYNDLE_SOURCE_DIR).size())
        candidates.push_back(fs::path(FYNDLE_SOURCE_DIR) / "config" / "settings.json");
    // main passes the same string to both lookups, so the places left by the profile search must
    // go first.
    tried.clear();
    for (const fs::path& candidate : candidates) {
        tried += (tried.empty() ? "" : ", ") + candidate.string();
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

std::filesystem::path ResolveAssets(const std::string& argument) {
    namespace fs = std::filesystem;
    if (!argument.empty()) return argument;
    std::error_code ec;
    // With no known executable folder this is the relative path assets, taken from the current
    // directory; the other two lookups skip that place instead.
    fs::path nextToExe = ExecutableDir() / "assets";
    if (fs::is_directory(nextToExe, ec)) return nextToExe;
    if (std::string_view(FYNDLE_SOURCE_DIR).size()) {
        fs::path inTree = fs::path(FYNDLE_SOURCE_DIR) / "game" / "assets";
        if (fs::is_directory(inTree, ec)) return inTree;
    }
    return nextToExe;
}

}  // namespace app
