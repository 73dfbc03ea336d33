// fyndle17: the application. Parses the command line, sets the platform up from the device
// profile, chooses the backend (a window where there is a display, headless otherwise), wires
// the trace and the automation driver into the frame, installs the outside services the game
// talks to, boots the first scene and runs.
//
// [SECTION] Set-up: log, randomness, folders, profile, settings, wall clock, trace
// [SECTION] Services and the game's start-up hooks
// [SECTION] Engine and backend
// [SECTION] Runs: headless, headless automation, window
// [SECTION] End of the run
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/AppScenes.h"
#include "app/AppServices.h"
#include "app/Cli.h"
#include "app/InstanceLock.h"
#include "engine/audio/Audio.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/automation/Automation.h"
#include "engine/automation/Protocol.h"
#include "engine/backend/OffscreenTarget.h"
#include "engine/backend/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/input/InputInstall.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/Prefs.h"
#include "engine/trace/Trace.h"
#include "engine/trace/TraceSources.h"
#include "game/accesslog/RuntimeInitializer.h"
#include "game/ads/RuntimeInitializer.h"
#include "game/core/BuildSettings.h"
#include "game/core/GameManager.h"
#include "game/remoteconfig/RuntimeInitializer.h"
#include "game/title/TitleController.h"

namespace {

namespace automation = engine::automation;

constexpr double kDefaultHeadlessSeconds = 10.0;
// How long a headless frame waits at most for the services' threads (see MainThread).
constexpr int kBackgroundWaitLimitMs = 5000;

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

void WriteStdoutLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Lines read from stdin on a thread of their own (windowed runs), handed to the driver on the
// main thread.
class LineQueue {
  public:
    void Push(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    void End() {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    void HandTo(automation::Driver& driver) {
        std::deque<std::string> lines;
        bool ended = false;
        {
            std::lock_guard lock(mutex_);
            lines.swap(lines_);
            ended = ended_ && !endHandedOver_;
            if (ended) endHandedOver_ = true;
        }
        for (std::string& line : lines) driver.Post(std::move(line));
        if (ended) driver.PostEndOfInput();
    }

  private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    bool endHandedOver_ = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "fyndle17: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    app::CliOptions options;
    if (int code = app::ParseCli(argc, argv, options); code >= 0) return code;

    // -----------------------------------------------------------------------------------------
    // [SECTION] Set-up: log, randomness, folders, profile, settings, wall clock, trace

    bool headless = options.headless;
    if (!headless && !HasDisplay()) {
        std::fprintf(
            stderr,
            "fyndle17: no display (DISPLAY and WAYLAND_DISPLAY are unset); running headless\n");
        headless = true;
    }

    // The log is on when someone reads it: stderr with --log, the trace with --trace. Whatever
    // the game decides about its log later is its own business.
    engine::Log::ClearSinks();
    if (options.log) engine::Log::AddSink(std::make_shared<engine::StderrSink>());
    engine::Log::SetEnabled(options.log || !options.trace.empty());

    if (options.seed) engine::Random::Seed(*options.seed);
    const uint64_t seed = engine::Random::seed();

    engine::DataFolder::SetApplicationName("fyndle17");
    if (!options.dataDir.empty()) engine::DataFolder::Set(options.dataDir);
    // Before anything reads or writes the data folder: a second instance there would lose the
    // first one's saves and its own.
    // A folder the lock cannot even be made in (read-only, full) is not a second instance: the
    // run goes on, keeping its settings in memory as the preference store does then.
    const app::InstanceLock instanceLock(engine::DataFolder::Path());
    if (instanceLock.inUse()) return Fail(instanceLock.error());
    if (!instanceLock.ok())
        std::fprintf(stderr, "fyndle17: %s; going on without the lock\n",
                     instanceLock.error().c_str());

    std::string tried;
    std::filesystem::path profilePath = app::ResolveProfile(options.profile, tried);
    if (profilePath.empty())
        return Fail("no device profile '" + options.profile + "' (looked at: " + tried + ")");
    engine::DeviceProfileResult profile = engine::LoadDeviceProfile(profilePath.string());
    if (!profile) return Fail("device profile " + profilePath.string() + ": " + profile.error);
    engine::Application::ApplyDeviceProfile(*profile.profile);
    engine::Application::SetTargetFrameRate(options.fps);

    std::filesystem::path settingsPath = app::ResolveSettings(options.settings, tried);
    if (settingsPath.empty()) return Fail("no settings file (looked at: " + tried + ")");
    std::string settingsError;
    if (!Tavrek::Fyndle17::BuildSettings::Load(settingsPath, settingsError))
        return Fail("settings " + settingsError);
    const Tavrek::Fyndle17::BuildSettings& buildSettings =
        Tavrek::Fyndle17::BuildSettings::Current();
    // Before any game object exists, so every reader sees one value for the whole run.
    Tavrek::Fyndle17::GameManager::testMode = buildSettings.testMode;

    if (!options.time.empty())
        engine::WallClock::Set(*automation::ParseUtcText(options.time));
    else if (headless)
        engine::WallClock::UseManual();

    if (options.trace == "-") {
        automation::Trace::SetWriter(WriteStdoutLine);
    } else if (!options.trace.empty() && !automation::Trace::Open(options.trace)) {
        return Fail("cannot write the trace to " + options.trace);
    }
    automation::TraceSourceOptions sources;
    // A headless run never starts a browser: the address is traced and recorded, that is all.
    if (!headless) sources.openUrl = [](const std::string& url) { engine::OpenUrlWithSystem(url); };
    automation::InstallTraceSources(sources);

    app::AppContext context{.assets = app::ResolveAssets(options.assets), .headless = headless};
    std::string firstScene = app::RegisterAppScenes(context);
    if (!options.scene.empty()) firstScene = options.scene;
    if (!engine::SceneRegistry::Contains(firstScene))
        return Fail("no scene named '" + firstScene + "' is registered");

    // The first line of the trace: what it takes to run this again.
    automation::Trace::Emit("app.start",
                            {
                                {"seed", seed},
                                {"utc", automation::FormatUtcText(engine::WallClock::UtcNow())},
                                {"profile", profile.profile->name},
                                {"scene", firstScene},
                                {"headless", headless},
                                {"fps", options.fps},
                                {"automation", options.automation},
                                {"version", engine::Application::version()},
                            });

    // -----------------------------------------------------------------------------------------
    // [SECTION] Services and the game's start-up hooks

    // The services keep their state in the data folder; the trace is open, so what they trace
    // from their own threads is kept.
    services::ads::NetworkEmulation adsEmulation = buildSettings.ads.emulation;
    if (std::string error; !options.ads.empty() && !adsEmulation.ApplyItems(options.ads, error))
        return Fail("--ads " + options.ads + ": " + error);
    auto appServices = std::make_unique<app::AppServices>(app::AppServices::Options{
        .remoteConfigSource = buildSettings.remoteConfigSource,
        .analyticsUploadUrl = buildSettings.analyticsUploadUrl,
        .dataFolder = engine::DataFolder::Path(),
        .adsEmulation = adsEmulation,
        .seed = seed,
    });
    // Explicit calls: registrars inside the game library would be dropped by the linker.
    Tavrek::Helper::Firebase::RegisterFirebaseTemplates();
    Tavrek::Helper::Firebase::RegisterFirebaseStartupHooks();
    Tavrek::Helper::TavrekAccessLogger::RegisterAccessLoggerTemplates();
    Tavrek::Helper::TavrekAccessLogger::RegisterAccessLoggerStartupHooks();
    Tavrek::Helper::Ads::RegisterAdsTemplates();
    Tavrek::Helper::Ads::RegisterAdsStartupHooks();

    // -----------------------------------------------------------------------------------------
    // [SECTION] Engine and backend

    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::SdlBackend> window;
    if (!headless) {
        engine::Engine::Settings settings;
        settings.clock = std::make_unique<engine::SystemClock>();
        engine = std::make_unique<engine::Engine>(std::move(settings));
        window = std::make_unique<engine::SdlBackend>(
            *engine, engine::SdlBackendSettings{.title = "Fyndle 17"});
        if (!window->ok()) {
            std::fprintf(stderr, "fyndle17: the window could not be opened; running headless\n");
            automation::Trace::Emit("app.headless", {{"reason", "the window could not be opened"}});
            window.reset();
            engine.reset();
            headless = true;
            automation::InstallTraceSources({});  // no browser from a headless run
            engine::WallClock::UseManual();
            if (!options.time.empty())
                engine::WallClock::Set(*automation::ParseUtcText(options.time));
        }
    }
    if (!engine) engine = std::make_unique<engine::Engine>();

    // Headless frames run as fast as the machine allows; results from the services' threads
    // (the remote-configuration fetch) must still land on the same frame in every run.
    if (headless)
        engine::MainThread::AwaitBackgroundWork(std::chrono::milliseconds(kBackgroundWaitLimitMs));

    engine::HeadlessAudioDevice* recorder = nullptr;
    if (headless) {
        auto device = std::make_unique<engine::HeadlessAudioDevice>(
            engine::HeadlessAudioDevice::Settings{.record = !options.wav.empty()});
        recorder = device.get();
        if (!engine::Audio::Open(std::move(device))) recorder = nullptr;
    } else if (!engine::Audio::Open(std::make_unique<engine::SdlAudioDevice>())) {
        // Said once; the libraries' own complaints were kept off the terminal (--log has why).
        std::fprintf(stderr, "fyndle17: no sound device found, so the game plays silent\n");
    }

    const double frameDelta = 1.0 / options.fps;
    automation::Driver::Settings driverSettings;
    driverSettings.frameDelta = frameDelta;
    driverSettings.manualClock = headless;
    driverSettings.screenshot = [](const std::string& path) -> std::string {
        return engine::SaveScreenshot(path) ? std::string() : "could not render or write " + path;
    };
    driverSettings.info = {
        {"app", "fyndle17"},
        {"profile", profile.profile->name},
        {"profileFile", profilePath.string()},
        {"scene", firstScene},
        {"seed", seed},
        {"headless", headless},
        {"fps", options.fps},
        {"assets", context.assets.string()},
        {"settings", settingsPath.string()},
    };
    automation::Driver driver(std::move(driverSettings), WriteStdoutLine);

    // Input phase, in this order: the trace's clocks for other threads; the lines a reader
    // thread took from stdin (windowed runs); the driver, which carries them out and delivers
    // its scheduled pointer events; then the input module that drains those.
    auto lines = std::make_shared<LineQueue>();
    engine->AddPhaseHook(engine::FramePhase::Input, [] { automation::Trace::NoteFrame(); });
    if (options.automation && !headless)
        engine->AddPhaseHook(engine::FramePhase::Input,
                             [lines, &driver] { lines->HandTo(driver); });
    if (options.automation) driver.Attach(*engine);
    appServices->AttachTo(*engine);
    engine::InstallInput(*engine);

    // Draw phase: a quit asked of the Application ends the run like one asked of the engine; a
    // windowed run stops at its length. (The engine's frame itself advances the audio clock.)
    std::string endReason = "quit";
    const long long frameLimit = options.frames ? *options.frames
                                 : options.seconds
                                     ? static_cast<long long>(*options.seconds * options.fps + 0.5)
                                     : -1;
    engine->AddPhaseHook(engine::FramePhase::Draw, [&] {
        if (engine::Application::quitRequested() && !engine->quitRequested()) {
            endReason = "the game quit";
            engine->Quit();
        }
        if (!headless && !engine->quitRequested()) {
            bool reached = options.frames    ? engine::Time::frameCount() >= *options.frames
                           : options.seconds ? engine::Time::unscaledTime() >= *options.seconds
                                             : false;
            if (reached) {
                endReason = "run length reached";
                engine->Quit();
            }
        }
    });

    engine->Boot(firstScene);

    // -----------------------------------------------------------------------------------------
    // [SECTION] Runs: headless, headless automation, window

    if (headless && options.automation) {
        long long framesRun = 0;
        while (!engine->hasQuit()) {
            while (!driver.busy() && !driver.quitRequested()) {
                std::string line;
                if (!std::getline(std::cin, line)) {
                    endReason = "end of input";
                    driver.EndOfInput();
                    break;
                }
                driver.HandleLine(line);
            }
            // The quit takes effect at the end of a frame, so it is asked before the last one.
            if (frameLimit >= 0 && framesRun + 1 >= frameLimit && !engine->quitRequested()) {
                endReason = "run length reached";
                engine->Quit();
            }
            engine->Step(frameDelta);
            ++framesRun;
        }
    } else if (headless) {
        long long limit = frameLimit >= 0
                              ? frameLimit
                              : static_cast<long long>(kDefaultHeadlessSeconds * options.fps);
        long long framesRun = 0;
        while (!engine->hasQuit()) {
            if (framesRun + 1 >= limit && !engine->quitRequested()) {
                endReason = "run length reached";
                engine->Quit();
            }
            engine->Step(frameDelta);
            ++framesRun;
        }
    } else {
        if (options.automation) {
            // The reader may be blocked in a read when the run ends; it is left to the process
            // exit, and holds nothing but the queue.
            std::thread([lines] {
                std::string line;
                while (std::getline(std::cin, line)) lines->Push(std::move(line));
                lines->End();
            }).detach();
        }
        window->Run();
    }

    // -----------------------------------------------------------------------------------------
    // [SECTION] End of the run

    driver.OnRunEnded(endReason);

    int exitCode = 0;
    if (!options.screenshot.empty() && !engine::SaveScreenshot(options.screenshot)) {
        std::fprintf(stderr, "fyndle17: could not write the screenshot %s\n",
                     options.screenshot.c_str());
        exitCode = 1;
    }
    if (!options.wav.empty()) {
        if (!recorder) {
            std::fprintf(stderr, "fyndle17: --wav records headless runs only\n");
        } else if (!recorder->WriteWav(options.wav)) {
            std::fprintf(stderr, "fyndle17: could not write %s\n", options.wav.c_str());
            exitCode = 1;
        }
    }
    // Read before the services shut down and the store closes.
    const int titleStarts =
        options.summary
            ? engine::Prefs::GetInt(Tavrek::Fyndle17::TitleController::kPrefKeyHowManyGames, 0)
            : 0;
    // Fetches still queued or in flight end here (cancelled, and traced); analytics are written
    // out. The game's objects, destroyed with the engine below, then find no services.
    appServices->Shutdown();

    automation::Trace::Emit("app.end",
                            {{"reason", endReason}, {"frames", engine::Time::frameCount()}});
    if (options.summary && !options.automation) {
        // On standard output, unless the trace is there: then beside the other messages.
        std::FILE* out = options.trace == "-" ? stderr : stdout;
        std::fprintf(out,
                     "\nFyndle 17 ran %s for %.1f s of game time (%lld frames) on the %s profile, "
                     "until: %s.\n",
                     headless ? "headless" : "in a window", engine::Time::time(),
                     engine::Time::frameCount(), profile.profile->name.c_str(), endReason.c_str());
        std::fprintf(out, "  Data folder: %s (the title has opened %d %s with it)\n",
                     engine::DataFolder::Path().string().c_str(), titleStarts,
                     titleStarts == 1 ? "time" : "times");
        if (!options.screenshot.empty())
            std::fprintf(out, "  Screenshot:  %s\n", options.screenshot.c_str());
        if (!options.trace.empty())
            std::fprintf(out, "  Trace:       %s\n",
                         options.trace == "-" ? "standard output" : options.trace.c_str());
    } else if (!options.automation)
        std::fprintf(stderr, "fyndle17: %s after %lld frames (%.2f s of game time)%s%s\n",
                     endReason.c_str(), engine::Time::frameCount(), engine::Time::time(),
                     options.screenshot.empty() ? "" : "; screenshot ", options.screenshot.c_str());
    automation::UninstallTraceSources();
    automation::Trace::Close();

    window.reset();
    engine.reset();
    engine::Audio::Close();
    return exitCode;
}
