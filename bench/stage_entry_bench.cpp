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
// The floor, in the same window and renderer, in blocks interleaved with the engine's (stage
// 0101 by the engine, then by the floor, then 0102 ...): bare SDL loading and drawing the
// pictures that the stage's scene draws and that no scene shown before it drew (the files the
// engine had to read for it): the same number of decode threads as the engine's workers each
// IMG_Load a file while the frames only clear and present; once all are decoded, one frame
// makes them textures (SDL_CreateTextureFromSurface) and every frame draws each of them, at
// its size scaled to fit the window, for 2 s. Frames paced and timed the same way. It is what
// entering the stage costs at the least; the engine's longest frame over the floor's longest
// is reported per stage and min / median / max over the stages.
//
//   stage_entry_bench
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_spread.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/backend/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/WallClock.h"
#include "engine/core/Workers.h"
#include "engine/input/InputInstall.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Prefs.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/scenes/GameScenes.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"
#include "game_flow.h"

namespace {

namespace F = Tavrek::Fyndle17;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kAfterLoadingSeconds = 2.0;
constexpr double kWaitLimitSeconds = 30.0;

using bench::LoadingShown;
using bench::Shown;

// The names of the file-backed pictures the sprites and images of `object` and below draw.
void CollectPictures(const engine::SceneObject& object, std::set<std::string>& out) {
    for (const auto& component : object.components()) {
        const engine::Sprite* sprite = nullptr;
        if (const auto* r = dynamic_cast<const engine::SpriteRenderer*>(component.get()))
            sprite = r->sprite.get();
        else if (const auto* i = dynamic_cast<const engine::Image*>(component.get()))
            sprite = i->sprite.get();
        if (sprite && sprite->texture && sprite->texture->fileBacked())
            out.insert(sprite->texture->name());
    }
    for (const auto& child : object.children()) CollectPictures(*child, out);
}

std::set<std::string> PicturesOfLoadedScenes() {
    std::set<std::string> names;
    for (engine::SceneObject* root : engine::SceneManager::persistentScene().GetRootObjects())
        CollectPictures(*root, names);
    for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
        if (engine::Scene* scene = engine::SceneManager::GetSceneAt(i))
            for (engine::SceneObject* root : scene->GetRootObjects()) CollectPictures(*root, names);
    return names;
}

// The PNG a picture of the rendered assets is read from: a loose picture or an atlas page.
std::string PictureFile(const std::string& name) {
    for (const char* folder : {"art", "atlas"}) {
        const std::filesystem::path file =
            std::filesystem::path(FYNDLE_ASSETS_DIR) / folder / (name + ".png");
        if (std::filesystem::exists(file)) return file.string();
    }
    return {};
}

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
        window_ = std::make_unique<engine::SdlBackend>(
            *engine_, engine::SdlBackendSettings{.title = "stage_entry_bench"});
        if (!window_->ok()) {
            error = "no window (run under xvfb-run)";
            return false;
        }
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(SDL_GetRenderer(window_->window()), &info) == 0)
            rendererName_ = info.name;
        engine::Audio::Open(std::make_unique<engine::SdlAudioDevice>());
        engine::InstallInput(*engine_);
        const std::string first = F::Scenes::RegisterGameScenes(FYNDLE_ASSETS_DIR);
        engine_->Boot(first);
        return WaitUntil([] { return Shown("CanvasTitle"); }, error, "title");
    }

    const std::string& rendererName() const { return rendererName_; }

    // Frame times (ms) of the stage's first entry; `files`: the pictures it had to read.
    bool Enter(const std::string& stage, std::vector<double>& ms, std::vector<std::string>& files,
               std::string& error) {
        const std::string name = "Game" + stage;
        const std::set<std::string> before = PicturesOfLoadedScenes();
        recording_ = &ms;
        F::GameManager::Instance()->GoToGame(name);
        bool ok =
            WaitUntil([&] { return engine::SceneManager::GetSceneByName(name) && !LoadingShown(); },
                      error, "the stage after its loading canvas");
        for (int i = 0; ok && i < static_cast<int>(kAfterLoadingSeconds * 60); ++i) Step();
        recording_ = nullptr;
        if (!ok) return false;
        std::set<std::string> drawn;
        for (engine::SceneObject* root :
             engine::SceneManager::GetSceneByName(name)->GetRootObjects())
            CollectPictures(*root, drawn);
        files.clear();
        for (const std::string& picture : drawn)
            if (!before.contains(picture))
                if (std::string file = PictureFile(picture); !file.empty())
                    files.push_back(std::move(file));
        F::GameManager::Instance()->BackToTitle();
        return WaitUntil([] { return Shown("CanvasGameSelect") && !LoadingShown(); }, error,
                         "the game select");
    }

    // The floor's entry of a stage whose pictures are `files`: frame times (ms).
    void Floor(const std::vector<std::string>& files, std::vector<double>& ms) {
        SDL_Renderer* renderer = SDL_GetRenderer(window_->window());
        std::vector<SDL_Surface*> surfaces(files.size(), nullptr);
        std::atomic<std::size_t> next{0}, decoded{0};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < engine::Workers::threadCount(); ++t)
            threads.emplace_back([&] {
                for (std::size_t i; (i = next.fetch_add(1)) < files.size(); decoded.fetch_add(1))
                    surfaces[i] = IMG_Load(files[i].c_str());
            });
        std::vector<SDL_Texture*> textures;
        bool uploaded = false;
        int after = 0;
        int outW = 1, outH = 1;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        while (after < static_cast<int>(kAfterLoadingSeconds * 60)) {
            const auto t0 = Clock::now();
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            if (!uploaded && decoded.load() == files.size()) {
                for (SDL_Surface* surface : surfaces)
                    if (surface) {
                        if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface))
                            textures.push_back(t);
                        SDL_FreeSurface(surface);
                    }
                uploaded = true;
            }
            for (SDL_Texture* t : textures) {
                int w = 0, h = 0;
                SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
                const float fit =
                    std::min({1.0f, static_cast<float>(outW) / static_cast<float>(std::max(w, 1)),
                              static_cast<float>(outH) / static_cast<float>(std::max(h, 1))});
                const SDL_FRect to{0, 0, static_cast<float>(w) * fit, static_cast<float>(h) * fit};
                SDL_RenderCopyF(renderer, t, nullptr, &to);
            }
            SDL_RenderPresent(renderer);
            const auto t1 = Clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            Pace(t1);
            if (uploaded) ++after;
        }
        for (std::thread& t : threads) t.join();
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    }

  private:
    void Step() {
        const auto t0 = Clock::now();
        engine_->Step(kFrame);
        const auto t1 = Clock::now();
        if (recording_)
            recording_->push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        Pace(t1);
    }
    // Paced to 60 frames a second of wall time.
    void Pace(Clock::time_point now) {
        if (next_ < now) next_ = now;
        next_ += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next_);
    }
    bool WaitUntil(const std::function<bool()>& done, std::string& error, const char* what) {
        for (double waited = 0; !done(); waited += kFrame) {
            if (waited > kWaitLimitSeconds) {
                error = std::string("no ") + what + " after " + std::to_string(kWaitLimitSeconds) +
                        " s";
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
    std::printf(
        "first entry of each stage, renderer %s, frames from the choice to 2 s after the loading "
        "canvas\n",
        session.rendererName().c_str());
    std::printf(
        "  stage   frames   longest ms   median ms   over %.1f ms   floor: pictures  frames   "
        "longest ms   "
        "median ms   longest engine/floor\n",
        kBudgetMs);
    std::vector<double> longest, floorLongest, ratio;
    int over = 0;
    for (const char* kind : {"Game01", "Game02", "Game03"}) {
        for (std::string_view id : F::TitleController::StageIdentifiers(kind)) {
            std::vector<double> ms, floorMs;
            std::vector<std::string> files;
            if (!session.Enter(std::string(id), ms, files, error)) {
                std::fprintf(stderr, "stage_entry_bench: Game%s: %s\n", std::string(id).c_str(),
                             error.c_str());
                return 1;
            }
            session.Floor(files, floorMs);
            const Spread s = SpreadOf(ms);
            const Spread f = SpreadOf(floorMs);
            const auto n =
                std::count_if(ms.begin(), ms.end(), [](double v) { return v > kBudgetMs; });
            over += static_cast<int>(n);
            longest.push_back(s.max);
            floorLongest.push_back(f.max);
            ratio.push_back(f.max > 0 ? s.max / f.max : 0);
            std::printf(
                "  %s   %6zu   %10.2f   %9.2f   %12ld   %15zu  %6zu   %10.2f   %9.2f   %20.2f\n",
                std::string(id).c_str(), ms.size(), s.max, s.median, static_cast<long>(n),
                files.size(), floorMs.size(), f.max, f.median, ratio.back());
        }
    }
    const Spread l = SpreadOf(longest);
    const Spread fl = SpreadOf(floorLongest);
    const Spread r = SpreadOf(ratio);
    std::printf(
        "longest frame per stage: min %.2f / median %.2f / max %.2f ms (floor %.2f / %.2f / %.2f "
        "ms; engine "
        "over floor %.2f / %.2f / %.2f); frames over budget: %d; goal (none over %.1f ms): %s\n",
        l.min, l.median, l.max, fl.min, fl.median, fl.max, r.min, r.median, r.max, over, kBudgetMs,
        over == 0 ? "met" : "NOT met");
    return over == 0 ? 0 : 1;
}
