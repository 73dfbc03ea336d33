// The first entry of every stage in a window: how long each frame takes from the stage's
// choice until two seconds after its loading canvas has gone (the board built, the stage music
// started), against the 60 fps budget of 16.7 ms.
//
// In-process, as a player would run it: the game's scenes from the rendered assets on the
// Japanese phone's profile, an SDL window (accelerated renderer when there is one, as the app
// opens it; run under xvfb-run for Mesa's GL), pictures decoded ahead on worker threads as the
// app does in a window, the SDL audio device (SDL's dummy driver when none is set, which pulls
// the mixer from its own thread as a sound card would). Frames run on the manual clock, one
// 1/60 s step each, and are paced to 60 a second of wall time, so that the workers get the
// time a live run gives them; a frame's figure is the wall time of its step (update, draw,
// present), not the pause after it. Each stage is entered once from the title with
// GameManager::GoToGame and left with BackToTitle. Reported: per stage the longest frame and
// the number of frames over the budget, and over all stages the longest frames (min / median /
// max of the per-stage longest).
//
//   stage_entry_bench
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_spread.h"
#include "game_flow.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/backend/SdlBackend.h"
#include "engine/loop/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WallClock.h"
#include "engine/input/InputInstall.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Texture.h"
#include "game/core/GameManager.h"
#include "game/scenes/GameScenes.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"

namespace {

namespace F = Tavrek::Fyndle17;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kAfterLoadingSeconds = 2.0;
constexpr double kWaitLimitSeconds = 30.0;

using bench::LoadingShown;
using bench::Shown;

class Session {
public:
    ~Session() {
        window_.reset();
        engine_.reset();
        engine::Audio::Close();
        engine::Application::ResetToDefaults();
    }

    bool Open(std::string& error) {
        engine::Log::SetEnabled(false);
        engine::Prefs::UseMemory();
        engine::Random::Seed(17);
        engine::WallClock::UseManual();
        if (!bench::ApplyPhoneProfile(FYNDLE_SOURCE_DIR, error)) return false;
        engine::Texture::SetDecodeAhead(true);
        engine_ = std::make_unique<engine::Engine>();
        window_ = std::make_unique<engine::SdlBackend>(*engine_, engine::SdlBackendSettings{.title = "stage_entry_bench"});
        if (!window_->ok()) {
            error = "no window (run under xvfb-run)";
            return false;
        }
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(SDL_GetRenderer(window_->window()), &info) == 0) rendererName_ = info.name;
        engine::Audio::Open(std::make_unique<engine::SdlAudioDevice>());
        engine::InstallInput(*engine_);
        const std::string first = F::Scenes::RegisterGameScenes(FYNDLE_ASSETS_DIR);
        engine_->Boot(first);
        return WaitUntil([] { return Shown("CanvasTitle"); }, error, "title");
    }

    const std::string& rendererName() const { return rendererName_; }

    // Frame times (ms) of the stage's first entry.
    bool Enter(const std::string& stage, std::vector<double>& ms, std::string& error) {
        const std::string name = "Game" + stage;
        recording_ = &ms;
        F::GameManager::Instance()->GoToGame(name);
        bool ok = WaitUntil([&] { return engine::SceneManager::GetSceneByName(name) && !LoadingShown(); }, error,
                            "the stage after its loading canvas");
        for (int i = 0; ok && i < static_cast<int>(kAfterLoadingSeconds * 60); ++i) Step();
        recording_ = nullptr;
        if (!ok) return false;
        F::GameManager::Instance()->BackToTitle();
        return WaitUntil([] { return Shown("CanvasGameSelect") && !LoadingShown(); }, error, "the game select");
    }

private:
    void Step() {
        const auto t0 = Clock::now();
        engine_->Step(kFrame);
        const auto t1 = Clock::now();
        if (recording_) recording_->push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Paced to 60 frames a second of wall time.
        if (next_ < t1) next_ = t1;
        next_ += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next_);
    }
    bool WaitUntil(const std::function<bool()>& done, std::string& error, const char* what) {
        for (double waited = 0; !done(); waited += kFrame) {
            if (waited > kWaitLimitSeconds) {
                error = std::string("no ") + what + " after " + std::to_string(kWaitLimitSeconds) + " s";
                return false;
            }
            Step();
        }
        return true;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::SdlBackend> window_;
    std::vector<double>* recording_ = nullptr;
    Clock::time_point next_ = Clock::now();
    std::string rendererName_ = "?";
};

using bench::Spread;
using bench::SpreadOf;

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("stage_entry_bench: no display; run it under xvfb-run\n");
        return 1;
    }
    std::string error;
    Session session;
    if (!session.Open(error)) {
        std::fprintf(stderr, "stage_entry_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("first entry of each stage, renderer %s, frames from the choice to 2 s after the loading canvas\n",
                session.rendererName().c_str());
    std::printf("  stage   frames   longest ms   median ms   over %.1f ms\n", kBudgetMs);
    std::vector<double> longest;
    int over = 0;
    for (const char* kind : {"Game01", "Game02", "Game03"}) {
        for (std::string_view id : F::TitleController::StageIdentifiers(kind)) {
            std::vector<double> ms;
            if (!session.Enter(std::string(id), ms, error)) {
                std::fprintf(stderr, "stage_entry_bench: Game%s: %s\n", std::string(id).c_str(), error.c_str());
                return 1;
            }
            const Spread s = SpreadOf(ms);
            const auto n = std::count_if(ms.begin(), ms.end(), [](double v) { return v > kBudgetMs; });
            over += static_cast<int>(n);
            longest.push_back(s.max);
            std::printf("  %s   %6zu   %10.2f   %9.2f   %ld\n", std::string(id).c_str(), ms.size(), s.max, s.median,
                        static_cast<long>(n));
        }
    }
    const Spread l = SpreadOf(longest);
    std::printf("longest frame per stage: min %.2f / median %.2f / max %.2f ms; frames over budget: %d; goal (none "
                "over %.1f ms): %s\n",
                l.min, l.median, l.max, over, kBudgetMs, over == 0 ? "met" : "NOT met");
    return over == 0 ? 0 : 1;
}
