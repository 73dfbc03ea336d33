// The fyndle17 command line, and where the app finds its device profiles, settings and assets.
//
// Every option is described by `fyndle17 --help` and in docs/automation.md. Parsing checks
// forms only (numbers, the time text, exclusive options); whether files exist is checked by
// the app when it uses them, so the error names what was wrong with that file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct CliOptions {
    std::string profile = "desktop";  // a file, or a bare name found in the devices folders
    bool headless = false;
    int fps = 60;
    std::optional<uint64_t> seed;
    std::string dataDir;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::string trace;  // "-": standard output
    bool automation = false;
    std::string screenshot;
    std::string assets;
    std::string time;  // "yyyy-MM-ddTHH:mm:ssZ"
    bool log = false;
    std::string scene;     // empty: the registered first scene
    std::string wav;       // headless: what the mixer produced, as a WAV file
    bool summary = false;  // end with a few lines for a person instead of the one-line end
    std::string settings;  // the build's settings file; empty: the default lookup
    std::string ads;       // the ad network's emulation over the settings' (NetworkEmulation items)
};

// Parses argv into `options`. Returns -1 to go on, or the exit code to leave with (0 after
// --help, 2 after a usage error; the message is already on stderr or stdout).
int ParseCli(int argc, char** argv, CliOptions& options);

// The folder of the running executable (empty when it cannot be told).
std::filesystem::path ExecutableDir();

// A profile argument to a file: a path as given when it names a file or ends in ".json";
// otherwise "<name>.json" in <exe dir>/devices, then in the source tree's devices/. Empty when
// no such file exists; `tried` lists the places looked at.
std::filesystem::path ResolveProfile(const std::string& argument, std::string& tried);

// --settings as given, or config/settings.json in <exe dir>, then in the source tree. Empty when
// no such file exists; `tried` lists the places looked at.
std::filesystem::path ResolveSettings(const std::string& argument, std::string& tried);

// --assets, or <exe dir>/assets when it exists, or the source tree's game/assets when that
// exists, or <exe dir>/assets anyway (the game then reports what it misses).
std::filesystem::path ResolveAssets(const std::string& argument);

}  // namespace app
