// The ad layer's cost per frame, against the same frame without ads, in one run.
//
// The frame is app-like and built at the level of the ad layer (the game's ads code is not
// involved): an engine on the manual clock with the input installed, on the shipped Japanese
// phone's profile (devices/android-phone-ja.json: 1080 x 2340, scale 2.625), a canvas of 40 images
// and 6 texts standing in for a game screen, and per frame one engine Step plus the draw pass
// (RenderSystem::BuildFrame: every quad the backend would submit, texts laid out and cached).
// Rasterising is left out: it is the backend's, the same with and without ads, and would only add
// noise.
//
// Conditions, each block on a fresh engine and network:
//   no-ads        no ad network installed at all;
//   banner        the emulated network with an adaptive banner loaded and on screen;
//   loading       the emulated network with an interstitial loading (a latency of a day);
//   interstitial  the emulated network with an interstitial on screen (its overlay drawn).
// Blocks of 400 measured frames (after 60 warm-up frames) run interleaved: no-ads, banner,
// loading, interstitial, no-ads, ... 12 rounds. Reported per condition: min / median / max over
// its blocks of the block's median frame time, the longest frame of all its blocks, and the
// median's difference to no-ads.
//
//   ads_bench [--rounds N] [--screenshots DIR]
// --screenshots writes banner.png, interstitial.png and rewarded.png of the same screen (what
// the emulated ads look like) and exits.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_spread.h"
#include "engine/backend/OffscreenTarget.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputInstall.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "services/ads/EmulatedAdNetwork.h"

namespace {

using services::ads::AdPosition;
using services::ads::AdRequest;
using services::ads::EmulatedAdNetwork;
using services::ads::NetworkEmulation;

enum class Condition { NoAds, Banner, Loading, Interstitial, Rewarded };
const char* Name(Condition c) {
    switch (c) {
        case Condition::NoAds:
            return "no-ads";
        case Condition::Banner:
            return "banner";
        case Condition::Loading:
            return "loading";
        case Condition::Interstitial:
            return "interstitial";
        case Condition::Rewarded:
            return "rewarded";
    }
    return "?";
}

// The shipped Japanese phone (1080 x 2340, gesture bar, scale 2.625).
engine::DeviceProfile Phone() {
    static const engine::DeviceProfileResult loaded = engine::LoadDeviceProfile(
        std::string(FYNDLE_SOURCE_DIR) + "/devices/android-phone-ja.json");
    if (!loaded) {
        std::fprintf(stderr, "ads_bench: %s\n", loaded.error.c_str());
        std::exit(2);
    }
    return *loaded.profile;
}

// A game-like screen: a backdrop, a grid of 40 tiles and 6 labels.
void BuildScreen(engine::Scene& scene) {
    auto& root = scene.CreateObject("Screen");
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.scaleMode = engine::Canvas::ScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = {1080, 1920};
    canvas.matchWidthOrHeight = 0.5f;
    auto add = [&](const std::string& name, engine::Vec2 min,
                   engine::Vec2 max) -> engine::SceneObject& {
        auto& o = engine::SceneObject::Create(name, &root);
        auto& r = o.AddComponent<engine::UiRect>();
        r.anchorMin = min;
        r.anchorMax = max;
        r.sizeDelta = {0, 0};
        return o;
    };
    add("Backdrop", {0, 0}, {1, 1}).AddComponent<engine::Image>().color = {0.95f, 0.9f, 0.8f, 1};
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(i % 5) / 5, y = 0.15f + static_cast<float>(i / 5) / 10;
        auto& tile =
            add("Tile" + std::to_string(i), {x + 0.01f, y + 0.005f}, {x + 0.19f, y + 0.095f});
        tile.AddComponent<engine::Image>().color = {0.3f + 0.015f * static_cast<float>(i), 0.5f,
                                                    0.7f, 1};
    }
    for (int i = 0; i < 6; ++i) {
        auto& label =
            add("Label" + std::to_string(i), {0.05f, 0.92f - 0.02f * static_cast<float>(i)},
                {0.95f, 0.94f - 0.02f * static_cast<float>(i)});
        auto& text = label.AddComponent<engine::Text>();
        text.text = "Stage " + std::to_string(i + 1);
        text.fontSize = 40;
    }
}

struct World {
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<EmulatedAdNetwork> network;
    std::shared_ptr<services::ads::BannerView> banner;
    std::shared_ptr<services::ads::InterstitialAd> interstitial;
    engine::DrawList list;

    void Frame() {
        engine->Step(1.0 / 60);
        engine::RenderSystem::BuildFrame(list);
    }
};

World Make(Condition condition) {
    World w;
    engine::SceneRegistry::Clear();
    engine::Application::ApplyDeviceProfile(Phone());
    w.engine = std::make_unique<engine::Engine>();
    engine::SceneRegistry::Register("Bench", BuildScreen);
    engine::SceneManager::LoadNow("Bench");
    if (condition != Condition::NoAds) {
        NetworkEmulation emulation;
        emulation.latency = condition == Condition::Loading ? 86400 : 0;
        emulation.closeAfter = 0;
        w.network =
            std::make_shared<EmulatedAdNetwork>(EmulatedAdNetwork::Options{.emulation = emulation});
        w.network->Attach(*w.engine);
    }
    engine::InstallInput(*w.engine);
    const AdRequest request = AdRequest::Builder().AddTestDevice("BENCH-DEVICE").Build();
    if (condition == Condition::Banner) {
        w.banner = w.network->CreateBannerView("bench-banner-unit",
                                               w.network->PortraitAnchoredAdaptiveBannerSize(411),
                                               AdPosition::Bottom);
        w.banner->LoadAd(request);
    }
    if (condition == Condition::Loading || condition == Condition::Interstitial) {
        w.interstitial = w.network->CreateInterstitialAd("bench-interstitial-unit");
        w.interstitial->LoadAd(request);
    }
    if (condition == Condition::Rewarded)
        w.network->RewardBasedVideo()->LoadAd(request, "bench-rewarded-unit");
    w.Frame();
    if (condition == Condition::Interstitial) w.interstitial->Show();
    if (condition == Condition::Rewarded) w.network->RewardBasedVideo()->Show();
    for (int i = 0; i < 60; ++i) w.Frame();
    return w;
}

void End(World& w) {
    if (w.network) w.network->Shutdown();
    w.banner.reset();
    w.interstitial.reset();
    w.network.reset();
    w.engine.reset();
    engine::MainThread::Clear();
}

int Screenshots(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (Condition c : {Condition::Banner, Condition::Interstitial, Condition::Rewarded}) {
        World w = Make(c);
        if (c != Condition::Banner) {
            // A banner under the full-screen ad too, as in the game.
            auto banner = w.network->CreateBannerView(
                "bench-banner-unit", w.network->PortraitAnchoredAdaptiveBannerSize(411),
                AdPosition::Bottom);
            banner->LoadAd(AdRequest());
            for (int i = 0; i < 120; ++i) w.Frame();
        }
        const std::string file = (folder / (std::string(Name(c)) + ".png")).string();
        if (!engine::SaveScreenshot(file)) {
            std::fprintf(stderr, "ads_bench: could not write %s\n", file.c_str());
            return 1;
        }
        std::printf("wrote %s\n", file.c_str());
        End(w);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 12;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
            return Screenshots(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: ads_bench [--rounds N] [--screenshots DIR]\n");
            return 2;
        }
    }
    constexpr int kFrames = 400;
    const std::vector<Condition> conditions = {Condition::NoAds, Condition::Banner,
                                               Condition::Loading, Condition::Interstitial};
    // Per condition, each block's median frame and longest frame.
    std::vector<std::vector<double>> medians(conditions.size()), longest(conditions.size());
    std::vector<double> us(kFrames);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < conditions.size(); ++c) {
            World w = Make(conditions[c]);
            for (double& frame : us) {
                const auto start = std::chrono::steady_clock::now();
                w.Frame();
                const auto end = std::chrono::steady_clock::now();
                frame = std::chrono::duration<double, std::micro>(end - start).count();
            }
            End(w);
            const bench::Spread block = bench::SpreadOf(us);
            medians[c].push_back(block.median);
            longest[c].push_back(block.max);
        }
    }
    const double base = bench::SpreadOf(medians[0]).median;
    std::printf(
        "ad layer per frame (Step + draw pass), %d rounds x %d frames, interleaved blocks\n",
        rounds, kFrames);
    std::printf("%-13s %34s %12s %14s\n", "condition", "block median us min/median/max",
                "longest_us", "median-no_ads");
    for (std::size_t c = 0; c < conditions.size(); ++c) {
        const bench::Spread m = bench::SpreadOf(medians[c]);
        std::printf("%-13s %10.1f / %8.1f / %8.1f %12.1f %+14.1f\n", Name(conditions[c]), m.min,
                    m.median, m.max, bench::SpreadOf(longest[c]).max, m.median - base);
    }
    return 0;
}
