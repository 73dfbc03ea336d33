// 2,000 turned sprites a frame, the engine against bare SDL2 on the same renderer, for each
// renderer there is: SDL's software renderer on a 540x960 surface, and the accelerated one
// (OpenGL) in a 540x960 window when a display offers it (run under xvfb-run for Mesa's).
//
// The picture is the render benchmarks' (render_peer_scene.h): 2,000 discs of 48 px with four
// textures in seven sorting orders, each sprite turned by its own angle, never a multiple of
// 90 degrees. Per frame:
// - engine: one engine frame (Engine::Step), the draw list (RenderSystem::BuildFrame) and its
//   submission through SdlRenderer, as a game frame does;
// - bare copy-ex: SDL_RenderCopyExF per sprite, SDL's rotate-and-blit;
// - bare geometry: the sprites' turned quads through SDL_RenderGeometry, one call per run of
//   sprites with the same texture;
// each ending with what makes the renderer finish the frame (a flush on the surface, a present
// in the window). The three run in interleaved blocks (the order turning from block to block);
// reported per block in ms a frame (min / median / max), and the engine over the faster bare
// path of the same block (min / median / max) against the goal of 1.1.
//
//   rotated_bench [--blocks N]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_spread.h"
#include "engine/backend/Letterbox.h"
#include "engine/backend/SdlRenderer.h"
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

namespace {
using namespace render_peer;
using Clock = std::chrono::steady_clock;

constexpr int kFramesPerBlock = 10;

// Degrees, anticlockwise on screen (the engine's sense); never a quarter turn.
float AngleOf(int i) {
    return static_cast<float>((i * 37) % 360) + 7.5f;
}

// The sprite's centre in SDL's pixels (y down).
SDL_FPoint CentreOf(int i) {
    const Placement p = PlacementOf(i);
    return {static_cast<float>(p.left) + kSpriteSize / 2.0f,
            static_cast<float>(p.top) + kSpriteSize / 2.0f};
}

// [SECTION] The engine's side

struct EngineSide {
    engine::Engine eng;
    engine::SdlRenderer renderer;
    engine::DrawList list;
    engine::Letterbox box =
        engine::Letterbox::Fit(kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight);
    bool window;

    EngineSide(SDL_Renderer* sdl, bool inWindow) : renderer(sdl), window(inWindow) {
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = kScreenWidth, .screenHeight = kScreenHeight});
        engine::SceneRegistry::Register("Bench", [](engine::Scene&) {});
        engine::SceneManager::LoadNow("Bench");
        AddDiscScene(
            [](const char* name) -> engine::SceneObject& {
                return engine::SceneObject::Create(name);
            },
            AngleOf);
    }
    ~EngineSide() { engine::Application::ResetToDefaults(); }

    void Frame() {
        eng.Step();
        engine::RenderSystem::BuildFrame(list);
        renderer.Submit(list, box);
        Finish(renderer.sdl(), window);
    }
    static void Finish(SDL_Renderer* sdl, bool inWindow) {
        if (inWindow)
            SDL_RenderPresent(sdl);
        else
            SDL_RenderFlush(sdl);
    }
};

// [SECTION] The bare sides

struct BareSide {
    SDL_Renderer* sdl;
    bool window;
    SDL_Texture* textures[kTextures] = {};
    std::vector<int> order = DrawingOrder();
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    BareSide(SDL_Renderer* renderer, bool inWindow) : sdl(renderer), window(inWindow) {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(sdl, &info);
        const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        // The renderer's native format, as a careful SDL program would upload.
        const Uint32 format = software ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32;
        for (int t = 0; t < kTextures; ++t) {
            std::vector<uint8_t> px = TexturePixels(t), native(px.size());
            SDL_ConvertPixels(kSpriteSize, kSpriteSize, SDL_PIXELFORMAT_RGBA32, px.data(),
                              kSpriteSize * 4, format, native.data(), kSpriteSize * 4);
            textures[t] =
                SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_STATIC, kSpriteSize, kSpriteSize);
            SDL_UpdateTexture(textures[t], nullptr, native.data(), kSpriteSize * 4);
            SDL_SetTextureBlendMode(textures[t], SDL_BLENDMODE_BLEND);
        }
    }
    ~BareSide() {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    }
    void Clear() {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
    }
    void CopyEx() {
        Clear();
        for (int i : order) {
            const SDL_FPoint c = CentreOf(i);
            const SDL_FRect dst{c.x - kSpriteSize / 2.0f, c.y - kSpriteSize / 2.0f, kSpriteSize,
                                kSpriteSize};
            // SDL turns clockwise on its y-down screen.
            SDL_RenderCopyExF(sdl, textures[PlacementOf(i).texture], nullptr, &dst, -AngleOf(i),
                              nullptr, SDL_FLIP_NONE);
        }
        EngineSide::Finish(sdl, window);
    }
    void Geometry() {
        Clear();
        int batchTexture = -1;
        auto flush = [&] {
            if (!vertices.empty())
                SDL_RenderGeometry(sdl, textures[batchTexture], vertices.data(),
                                   static_cast<int>(vertices.size()), indices.data(),
                                   static_cast<int>(indices.size()));
            vertices.clear();
            indices.clear();
        };
        for (int i : order) {
            const int t = PlacementOf(i).texture;
            if (t != batchTexture) {
                flush();
                batchTexture = t;
            }
            const SDL_FPoint c = CentreOf(i);
            const float a = -AngleOf(i) * 3.14159265f / 180.0f, h = kSpriteSize / 2.0f;
            const float cs = std::cos(a), sn = std::sin(a);
            const int base = static_cast<int>(vertices.size());
            const float corners[4][2] = {
                {-h, h}, {h, h}, {h, -h}, {-h, -h}};  // y down: bottom-left first
            const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k = 0; k < 4; ++k) {
                const float x = corners[k][0], y = corners[k][1];
                vertices.push_back(
                    {{c.x + x * cs - y * sn, c.y + x * sn + y * cs}, {255, 255, 255, 255}, uv[k]});
            }
            indices.insert(indices.end(), {base + 3, base, base + 1, base + 1, base + 2, base + 3});
        }
        flush();
        EngineSide::Finish(sdl, window);
    }
};

// [SECTION] Rounds and the report

using bench::Spread;
using bench::SpreadOf;

double BlockMs(const std::function<void()>& frame) {
    const auto start = Clock::now();
    for (int f = 0; f < kFramesPerBlock; ++f) frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
           kFramesPerBlock;
}

// Share of pixels where the engine's picture and the bare copy-ex picture differ (surfaces).
double DifferingShare(SDL_Surface* a, SDL_Surface* b) {
    long differ = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const auto* pa = static_cast<const uint8_t*>(a->pixels) + y * a->pitch + x * 4;
            const auto* pb = static_cast<const uint8_t*>(b->pixels) + y * b->pitch + x * 4;
            if (std::memcmp(pa, pb, 4) != 0) ++differ;
        }
    return static_cast<double>(differ) / (kScreenWidth * kScreenHeight);
}

bool Measure(const char* name, EngineSide& ours, BareSide& bare, int blocks, double goal) {
    for (int warm = 0; warm < 3; ++warm) {
        ours.Frame();
        bare.CopyEx();
        bare.Geometry();
    }
    std::vector<double> engineMs, copyMs, geometryMs, ratio;
    const std::function<void()> sides[3] = {
        [&] { engineMs.push_back(BlockMs([&] { ours.Frame(); })); },
        [&] { copyMs.push_back(BlockMs([&] { bare.CopyEx(); })); },
        [&] { geometryMs.push_back(BlockMs([&] { bare.Geometry(); })); }};
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < 3; ++k) sides[(b + k) % 3]();
        ratio.push_back(engineMs.back() / std::min(copyMs.back(), geometryMs.back()));
    }
    const Spread e = SpreadOf(engineMs), c = SpreadOf(copyMs), g = SpreadOf(geometryMs),
                 r = SpreadOf(ratio);
    std::printf("\n%s, %d blocks of %d frames        ms a frame (min / median / max)\n", name,
                blocks, kFramesPerBlock);
    std::printf("  engine                  %7.2f %7.2f %7.2f   (%d SDL calls a frame)\n", e.min,
                e.median, e.max, ours.renderer.lastBatchCount());
    std::printf("  bare copy-ex            %7.2f %7.2f %7.2f\n", c.min, c.median, c.max);
    std::printf("  bare geometry           %7.2f %7.2f %7.2f\n", g.min, g.median, g.max);
    std::printf("  engine / best bare      %7.2f %7.2f %7.2f x   goal (median <= %.1f): %s\n",
                r.min, r.median, r.max, goal, r.median <= goal ? "met" : "NOT met");
    return r.median <= goal;
}

}  // namespace

int main(int argc, char** argv) {
    int blocks = 11;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc)
            blocks = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: rotated_bench [--blocks N]\n");
            return 2;
        }
    }
    constexpr double kGoal = 1.1;
    bool ok = true;
    {
        // Software: the engine's renderer and the bare calls draw on two surfaces of their own,
        // so that their pictures can be compared.
        SDL_Surface* ourSurface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                                 SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* bareSurface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight,
                                                                  32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* bareRenderer = SDL_CreateSoftwareRenderer(bareSurface);
        {
            EngineSide ours(SDL_CreateSoftwareRenderer(ourSurface), false);
            BareSide bare(bareRenderer, false);
            ours.Frame();
            bare.CopyEx();
            std::printf(
                "software: pixels where the engine's picture differs from bare copy-ex: %.4f%%\n",
                100 * DifferingShare(ourSurface, bareSurface));
            ok = Measure("software renderer", ours, bare, blocks, kGoal) && ok;
        }
        SDL_DestroyRenderer(bareRenderer);
        SDL_FreeSurface(bareSurface);
        SDL_FreeSurface(ourSurface);
    }
    const char* display = std::getenv("DISPLAY");
    SDL_Window* window = nullptr;
    SDL_Renderer* gl = nullptr;
    if (display && *display && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        window = SDL_CreateWindow("rotated_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  kScreenWidth, kScreenHeight, SDL_WINDOW_SHOWN);
        if (window) gl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    SDL_RendererInfo info{};
    if (gl && SDL_GetRendererInfo(gl, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE)) {
        {
            // One renderer for both sides: the window has one.
            EngineSide ours(gl, true);
            BareSide bare(gl, true);
            ok = Measure((std::string(info.name) + " renderer, in a window").c_str(), ours, bare,
                         blocks, kGoal) &&
                 ok;
        }  // the engine's SdlRenderer has destroyed the renderer
    } else {
        if (gl) SDL_DestroyRenderer(gl);
        std::printf(
            "\naccelerated renderer: none here (no display, or no GL in it); run under xvfb-run "
            "for it\n");
    }
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return ok ? 0 : 1;
}
