// render_sample: a small scene that shows what the render module draws, for looking at.
//
//   render_sample [--out PATH]                 headless: off-screen PNG (default
//                                              /tmp/render_sample.png)
//   render_sample --window [--out PATH] [--hold SECONDS]
//                                              a window: the same frames on screen, then the
//                                              window's own read-back to PATH (default
//                                              /tmp/render_window_capture.png); stays open for
//                                              SECONDS (default 3) so a screen grab can be taken
//
// The scene: a sky and a ground strip, a row of round characters (one drawn with the
// greyscale material beside its coloured twin), a rotated card, a half-transparent card, a
// sorting group that keeps a card and its badge together, a character in mid-hop (animator
// trigger), and a confetti burst 0.35 s into its flight. Time runs on the manual clock with a
// fixed seed, so every run draws the same picture.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace {
using engine::Color;
using engine::SceneObject;
using engine::Vec3;

struct Rgba {
    float r, g, b, a;
};

// A texture from a coverage function: f(x, y) in texture pixels (origin top left) gives a
// colour; edges are smoothed by supersampling 4x4.
template <class F>
std::shared_ptr<engine::Texture> Paint(int w, int h, F f, const char* name) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    Rgba c = f(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4,
                               static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            const float inv = a > 0 ? 1.0f / a : 0;
            p[0] = static_cast<uint8_t>(std::lround(255 * r * inv));
            p[1] = static_cast<uint8_t>(std::lround(255 * g * inv));
            p[2] = static_cast<uint8_t>(std::lround(255 * b * inv));
            p[3] = static_cast<uint8_t>(std::lround(255 * a / 16));
        }
    return std::make_shared<engine::Texture>(w, h, std::move(px), name);
}

// A round character: body colour, two eyes, a smile.
std::shared_ptr<engine::Texture> Character(Rgba body) {
    return Paint(
        96, 96,
        [body](float x, float y) -> Rgba {
            const float dx = x - 48, dy = y - 50;
            if (dx * dx + dy * dy > 44 * 44) return {0, 0, 0, 0};
            for (float ex : {34.0f, 62.0f}) {
                const float ux = x - ex, uy = y - 40;
                if (ux * ux + uy * uy < 7 * 7) return {0.1f, 0.1f, 0.15f, 1};
                if (ux * ux + uy * uy < 11 * 11) return {1, 1, 1, 1};
            }
            const float sx = x - 48, sy = y - 56;
            const float d = std::sqrt(sx * sx + sy * sy);
            if (sy > 0 && d > 14 && d < 19) return {0.35f, 0.1f, 0.1f, 1};
            const float shade = 1.0f - 0.25f * std::max(0.0f, (dx + dy) / 62);
            return {body.r * shade, body.g * shade, body.b * shade, 1};
        },
        "character");
}

std::shared_ptr<engine::Texture> Card(Rgba fill, Rgba border) {
    return Paint(
        120, 160,
        [=](float x, float y) -> Rgba {
            const float r = 18;
            const float cx = std::clamp(x, r, 120 - r), cy = std::clamp(y, r, 160 - r);
            const float d = std::hypot(x - cx, y - cy);
            if (d > r) return {0, 0, 0, 0};
            const bool edge = d > r - 6 || x < 6 || x > 114 || y < 6 || y > 154;
            return edge ? border : fill;
        },
        "card");
}

std::shared_ptr<engine::Texture> Star() {
    return Paint(
        64, 64,
        [](float x, float y) -> Rgba {
            const float dx = x - 32, dy = y - 32;
            const float angle = std::atan2(dy, dx);
            const float radius = 14 + 16 * std::pow(std::abs(std::cos(2.5f * angle)), 2.0f);
            return std::hypot(dx, dy) < radius ? Rgba{1, 0.85f, 0.2f, 1} : Rgba{0, 0, 0, 0};
        },
        "star");
}

engine::SpriteRenderer& Place(const char* name, engine::SpritePtr sprite, Vec3 at, int order,
                              SceneObject* parent = nullptr) {
    SceneObject& o = SceneObject::Create(name, parent);
    o.transform().SetPosition(at);
    auto& r = o.AddComponent<engine::SpriteRenderer>(std::move(sprite));
    r.sortingOrder = order;
    return r;
}

void BuildScene(engine::Scene&) {
    SceneObject& cam = SceneObject::Create("Main Camera");
    cam.transform().SetPosition({0, 0, -10});
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.isMain = true;
    camera.orthographicSize = 5;
    camera.background = {0.55f, 0.78f, 0.95f, 1};

    auto ground =
        engine::Sprite::FromTexture(engine::Texture::Solid(4, 4, 120, 190, 90), "ground", 0.7f);
    Place("Ground", ground, {0, -4.2f, 5}, -10);

    const Rgba colours[] = {
        {0.95f, 0.35f, 0.35f, 1}, {0.35f, 0.75f, 0.4f, 1}, {0.3f, 0.5f, 0.95f, 1}};
    float x = -1.9f;
    for (const Rgba& c : colours) {
        Place("Character", engine::Sprite::FromTexture(Character(c), "character", 96), {x, 2.6f, 0},
              1);
        x += 1.25f;
    }
    // The coloured twin and the greyscale one.
    auto orange = engine::Sprite::FromTexture(Character({1.0f, 0.6f, 0.15f, 1}), "orange", 96);
    Place("Coloured", orange, {1.9f, 2.6f, 0}, 1);
    Place("Greyscale", orange, {1.9f, 1.3f, 0}, 1).material = engine::Material::Greyscale;

    auto card = engine::Sprite::FromTexture(Card({1, 0.97f, 0.9f, 1}, {0.85f, 0.45f, 0.2f, 1}),
                                            "card", 100);
    engine::SpriteRenderer& turned = Place("Turned card", card, {-1.5f, -0.3f, 0}, 2);
    turned.transform().SetLocalEulerAngles({0, 0, 15});
    engine::SpriteRenderer& faint = Place("Faint card", card, {-0.6f, -0.6f, 0}, 3);
    faint.color = {0.6f, 0.8f, 1, 0.55f};

    // A card and its badge as one unit (group order 4), the badge over its card by its own order.
    SceneObject& group = SceneObject::Create("Grouped");
    group.transform().SetPosition({1.3f, -0.4f, 0});
    group.AddComponent<engine::SortingGroup>().sortingOrder = 4;
    Place("Group card", card, {1.3f, -0.4f, 0}, 0, &group).color = {0.9f, 1, 0.9f, 1};
    Place("Badge", engine::Sprite::FromTexture(Star(), "star", 80), {1.7f, 0.2f, 0}, 1, &group);

    auto& hopper =
        Place("Hopper", engine::Sprite::FromTexture(Character({0.7f, 0.4f, 0.9f, 1}), "hopper", 96),
              {-1.2f, -3.2f, 0}, 1);
    auto& animator = hopper.sceneObject().AddComponent<engine::Animator>();
    animator.AddTrigger("Action", engine::AnimationClip::Hop(0.8f, 0.6));

    SceneObject& burst = SceneObject::Create("Confetti");
    burst.transform().SetPosition({0.6f, -2.6f, -1});
    auto& fx = burst.AddComponent<engine::ParticleEffect>();
    fx.burstCount = 90;
    fx.sortingOrder = 10;
    fx.speedMin = 4;
    fx.speedMax = 8;
    fx.spreadAngle = 45;
    fx.lifetimeMin = 1.2f;
    fx.lifetimeMax = 2.0f;
}

// Frames until the picture: hop triggered at 0.1 s, confetti at 0.15 s, picture at 0.5 s.
template <class StepFn>
void RunToPicture(StepFn step) {
    for (int frame = 1; frame <= 30; ++frame) {
        if (frame == 6)
            SceneObject::FindActive("Hopper")->GetComponent<engine::Animator>()->SetTrigger(
                "Action");
        if (frame == 9)
            SceneObject::FindActive("Confetti")->GetComponent<engine::ParticleEffect>()->Play();
        step();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool window = false;
    std::string out;
    double hold = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0)
            window = true;
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc)
            hold = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: render_sample [--window] [--out PATH] [--hold SECONDS]\n");
            return 2;
        }
    }
    if (out.empty()) out = window ? "/tmp/render_window_capture.png" : "/tmp/render_sample.png";

    engine::Application::ApplyDeviceProfile(
        engine::DeviceProfile{.screenWidth = 540, .screenHeight = 960});
    engine::Random::Seed(2024);
    engine::Engine eng;  // manual clock: the same picture every run
    engine::SceneRegistry::Register("Sample", BuildScene);

    if (!window) {
        engine::HeadlessBackend headless(eng);
        eng.Boot("Sample");
        RunToPicture([&] { headless.Step(); });
        if (!headless.SaveScreenshot(out)) return 1;
        std::printf("wrote %s\n", out.c_str());
        return 0;
    }

    engine::SdlBackend backend(eng, engine::SdlBackendSettings{.title = "render sample"});
    if (!backend.ok()) {
        std::fprintf(stderr, "no window could be opened\n");
        return 1;
    }
    eng.Boot("Sample");
    RunToPicture([&] { eng.Step(); });
    if (!backend.SaveWindowCapture(out)) return 1;
    std::printf("wrote %s\n", out.c_str());
    std::fflush(stdout);
    // Keep showing the same frame (time stands still) while someone looks or grabs the screen.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(hold);
    while (std::chrono::steady_clock::now() < until && !eng.quitRequested()) {
        eng.Step(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return 0;
}
