// Rendering costs, each against a bare SDL2 peer measured in the same run:
// - Frame: one engine frame with 2,000 sprite renderers (the frame loop, the draw pass:
//   registry, quads through the camera, sort, then submit through SDL_RenderGeometry to the
//   software renderer off screen at 540x960) vs. a bare loop of 2,000 SDL_RenderCopy calls
//   drawing the same quads with the same textures on the same kind of renderer. The setup
//   checks that both produce the same pixels. Limit: ours <= 1.25x bare.
// - Start-up: time from spawning a child process to its first presented frame, and the child's
//   peak memory (its VmHWM, reported by the child: see render_peer_scene.h), for engine_render_peer
//   (the engine with one scene of the same 2,000 sprites, SDL window backend) vs. bare_sdl_peer
//   (SDL2 alone, same picture). Both run on SDL's dummy video driver so that no display server
//   enters the figures. Limits: ours
//   <= 1.5x bare for both.
// The summary after the table prints each ratio against its limit.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/OffscreenTarget.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "render_engine_scene.h"

extern char** environ;

namespace {
using namespace render_peer;

// [SECTION] Frame

struct EngineScene {
    engine::Engine eng;
    engine::OffscreenTarget target{kScreenWidth, kScreenHeight};
    engine::DrawList list;

    EngineScene() {
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = kScreenWidth, .screenHeight = kScreenHeight});
        engine::SceneRegistry::Register("Bench", [](engine::Scene&) {});
        engine::SceneManager::LoadNow("Bench");
        AddDiscScene([](const char* name) -> engine::SceneObject& {
            return engine::SceneObject::Create(name);
        });
    }
    ~EngineScene() { engine::Application::ResetToDefaults(); }

    void Frame() {
        eng.Step();
        engine::RenderSystem::BuildFrame(list);
        target.Render(list);
    }
};

struct BareScene {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* textures[kTextures] = {};
    std::vector<int> order = DrawingOrder();

    BareScene() {
        for (int t = 0; t < kTextures; ++t) {
            std::vector<uint8_t> px = TexturePixels(t), native(px.size());
            SDL_ConvertPixels(kSpriteSize, kSpriteSize, SDL_PIXELFORMAT_RGBA32, px.data(),
                              kSpriteSize * 4, SDL_PIXELFORMAT_ARGB8888, native.data(),
                              kSpriteSize * 4);
            textures[t] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, kSpriteSize, kSpriteSize);
            SDL_UpdateTexture(textures[t], nullptr, native.data(), kSpriteSize * 4);
            SDL_SetTextureBlendMode(textures[t], SDL_BLENDMODE_BLEND);
        }
    }
    ~BareScene() {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Frame() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i : order) {
            const Placement p = PlacementOf(i);
            SDL_Rect dst{p.left, p.top, kSpriteSize, kSpriteSize};
            SDL_RenderCopy(renderer, textures[p.texture], nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
    }
};

// Both sides must draw the same picture for the comparison to mean anything.
bool SamePicture(EngineScene& ours, BareScene& bare) {
    ours.Frame();
    bare.Frame();
    const SDL_Surface* a = ours.target.surface();
    const SDL_Surface* b = bare.surface;
    for (int y = 0; y < kScreenHeight; ++y)
        if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                        static_cast<const uint8_t*>(b->pixels) + y * b->pitch,
                        kScreenWidth * 4) != 0)
            return false;
    return true;
}

void BM_Frame_Engine2000Sprites(benchmark::State& state) {
    EngineScene ours;
    {
        BareScene bare;
        if (!SamePicture(ours, bare)) {
            state.SkipWithError("the engine and the bare loop drew different pictures");
            return;
        }
    }
    for (auto _ : state) ours.Frame();
    state.counters["quads"] = static_cast<double>(ours.list.size());
    state.counters["batches"] = ours.target.renderer()->lastBatchCount();
}
BENCHMARK(BM_Frame_Engine2000Sprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Frame_BareSdl2000Copies(benchmark::State& state) {
    BareScene bare;
    for (auto _ : state) bare.Frame();
}
BENCHMARK(BM_Frame_BareSdl2000Copies)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// [SECTION] Start-up and peak memory

std::string PeerPath(const char* name) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / name).string();
}

// Spawns the peer, returns seconds from spawn to its byte, and its max RSS in KiB; -1 on
// failure.
std::pair<double, long> RunPeerOnce(const std::string& path) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end has to survive exec in the child: duplicate it onto a fixed descriptor.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::string fdArg = "3";
    char* argv[] = {const_cast<char*>(path.c_str()), fdArg.data(), nullptr};
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return {-1, -1};
    }
    char byte = 0;
    ssize_t got = read(fds[0], &byte, 1);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Then the peer's own peak memory, as text, until it closes the pipe by exiting.
    std::string rest;
    char buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        rest.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    return {seconds, std::strtol(rest.c_str(), nullptr, 10)};
}

void StartupBenchmark(benchmark::State& state, const char* peer) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::string path = PeerPath(peer);
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("peer program missing: " + path).c_str());
        return;
    }
    RunPeerOnce(path);  // warm the page cache
    long peakKb = 0;
    for (auto _ : state) {
        auto [seconds, rssKb] = RunPeerOnce(path);
        if (seconds < 0) {
            state.SkipWithError("the peer program failed");
            return;
        }
        state.SetIterationTime(seconds);
        peakKb = std::max(peakKb, rssKb);
    }
    state.counters["max_rss_kb"] = static_cast<double>(peakKb);
}

void BM_Startup_EngineApp(benchmark::State& state) {
    StartupBenchmark(state, "engine_render_peer");
}
BENCHMARK(BM_Startup_EngineApp)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_Startup_BareSdl(benchmark::State& state) {
    StartupBenchmark(state, "bare_sdl_peer");
}
BENCHMARK(BM_Startup_BareSdl)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// [SECTION] Summary against the limits

class Recorder : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, Run> runs;
    void ReportRuns(const std::vector<Run>& report) override {
        for (const Run& r : report)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                runs[r.run_name.function_name] = r;
        ConsoleReporter::ReportRuns(report);
    }
};

void PrintRatio(const Recorder& rec, const char* what, const std::string& ours,
                const std::string& peer, double limit, const char* counter = nullptr) {
    auto a = rec.runs.find(ours), b = rec.runs.find(peer);
    if (a == rec.runs.end() || b == rec.runs.end()) return;
    auto value = [&](const benchmark::BenchmarkReporter::Run& r) {
        return counter ? static_cast<double>(r.counters.at(counter)) : r.GetAdjustedRealTime();
    };
    const double ratio = value(a->second) / value(b->second);
    std::printf("%-28s ours %10.2f  bare %10.2f  ratio %.2f  limit %.2f  %s\n", what,
                value(a->second), value(b->second), ratio, limit,
                ratio <= limit ? "within" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf("\n");
    PrintRatio(recorder, "frame, 2000 sprites (ms)", "BM_Frame_Engine2000Sprites",
               "BM_Frame_BareSdl2000Copies", 1.25);
    PrintRatio(recorder, "start-up to first frame (ms)", "BM_Startup_EngineApp",
               "BM_Startup_BareSdl", 1.5);
    PrintRatio(recorder, "peak memory (KiB)", "BM_Startup_EngineApp", "BM_Startup_BareSdl", 1.5,
               "max_rss_kb");
    benchmark::Shutdown();
    return 0;
}
