// The fifteen stages played in a row, in-process and headless, with nothing drawn: the app's
// headless set-up (manual clock, headless audio device, input installed, preferences in
// memory, the Japanese phone's profile) without the automation driver, the real scenes built
// from the rendered assets, and a scripted player that only uses what the game's components
// offer anyone:
// - pairs: the items' click handlers, two of one `type` at a time, waiting for the board to
//   take taps again (canClick);
// - silhouettes and puzzles: each piece's press, drag-begin, one drag move per frame along a
//   line to its target's screen point (through the main camera) and on it until it has caught
//   up, drag-end and release; then until the game has put it on its target (isCorrect).
// Each stage is entered with GameManager::GoToGame from the title, played, given 3 s of game
// time after the last move for its completion (which must show: the completion effect), and
// left with BackToTitle to the game select.
//
// Its floor, in the same run: the same engine set-up (headless audio device, input, manual
// clock) with one empty scene, stepped as many frames as the playthrough took. It is what any
// game costs a frame on this engine; the playthrough over it is what this game's scenes add.
// (The code before a change cannot run in the same process, so the floor is the peer.) Each
// round is a block of one playthrough, on a session opened for it after a warm-up playthrough
// there (so that reading the clips and atlases is not in the figures), and then a block of the
// floor.
//
// Counters of BM_Playthrough_FifteenStages (an iteration is a round):
//   sim_per_wall          game seconds per wall-clock second over the measured playthroughs
//   warmup_sim_per_wall   the same for the last round's warm-up playthrough
//   {play,floor}_frame_us_{min,median,max}  a round's mean Step time, min / median / max over
//                         the rounds, for the playthrough and for its floor
//   play_over_floor_{min,median,max}  the playthrough's mean Step over the floor's, per round
//   median_frame_us       the largest per-stage median of one engine Step while playing
//   p90_frame_us          the 90th percentile of that same stage
//   worst_p90_frame_us    the largest per-stage 90th percentile
//   budget_fraction       median_frame_us over the 60 fps budget (16.7 ms)
//   longest_flow_frame_us the longest Step outside the play: entering and leaving stages
//   warmup_longest_flow_frame_us  the same in the warm-up, where pictures and music are read
// The label names the stage with the largest median; every stage's figures go to stderr.
//
//   playthrough_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_spread.h"
#include "engine/audio/Audio.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "engine/core/WallClock.h"
#include "engine/input/InputInstall.h"
#include "engine/input/PointerHandlers.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/tween/TweenManager.h"
#include "game/core/GameManager.h"
#include "game/games/GameController.h"
#include "game/games/drag/Draggable.h"
#include "game/games/drag/SnapTargets.h"
#include "game/games/pairs/Game01.h"
#include "game/games/pairs/Item01.h"
#include "game/games/puzzle/Game03.h"
#include "game/games/silhouette/Game02.h"
#include "game/scenes/GameScenes.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"
#include "game_flow.h"

namespace {

namespace F = Tavrek::Fyndle17;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kBudgetUs = 1e6 / 60.0;
constexpr int kMeasuredPlaythroughs = 9;
// What the player leaves between the game's start and the first move, and between two taps.
constexpr double kLookSeconds = 1.0;
constexpr double kTapGapSeconds = 0.3;
// Moves of a drag: along the line, then on the target until the piece has caught up.
constexpr int kPathMoves = 12;
constexpr int kSettleMoves = 30;
constexpr double kAfterLastMoveSeconds = 3.0;
// Any wait of the flow that takes longer than this is a fault of the run.
constexpr double kWaitLimitSeconds = 30.0;

struct StageFrames {
    std::string stage;
    std::vector<double> us;  // the wall time of each engine Step while the stage was played
};

struct PlaythroughResult {
    double simSeconds = 0;
    double wallSeconds = 0;
    double stepSeconds = 0;  // the part of wallSeconds spent in engine Steps
    long frames = 0;
    double longestFlowFrameUs = 0;  // the longest Step outside the play (loads, menus)
};

double Percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto last = values.size() - 1;
    const auto at = static_cast<std::size_t>(q * static_cast<double>(last) + 0.5);
    return values[std::min(at, last)];
}

using bench::LoadingShown;
using bench::Shown;

engine::Vec2 ScreenOf(engine::Vec3 world) {
    const engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// The app, headless and without the driver, at its title.
class Session {
  public:
    bool Open(std::string& error) {
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
        engine::SceneRegistry::Clear();
        engine::Resources::Clear();
        engine::StartupHooks::Clear();
        engine::Tweens::Reset();
        engine::Prefs::UseMemory();
        engine::Random::Seed(17);
        engine::WallClock::UseManual();
        F::GameManager::ResetSceneControllers();
        F::GameManager::testMode = false;
        if (!bench::ApplyPhoneProfile(FYNDLE_SOURCE_DIR, error)) return false;

        engine_ = std::make_unique<engine::Engine>();
        if (!engine::Audio::Open(std::make_unique<engine::HeadlessAudioDevice>())) {
            error = "the headless audio device did not open";
            return false;
        }
        engine::InstallInput(*engine_);
        const std::string first = F::Scenes::RegisterGameScenes(FYNDLE_ASSETS_DIR);
        engine_->Boot(first);
        // Without a configuration service the fetch ends at once and the title follows.
        if (!WaitUntil([] { return Shown("CanvasTitle"); }, error, "the title")) return false;
        return true;
    }

    void Close() {
        engine_.reset();
        engine::Audio::Close();
        engine::Tweens::Reset();
        engine::SceneRegistry::Clear();
        engine::Application::ResetToDefaults();
        F::GameManager::ResetSceneControllers();
    }

    // Every stage of every kind once; the frames of each stage's play go to `frames`.
    bool Playthrough(PlaythroughResult& result, std::vector<StageFrames>& frames,
                     std::string& error) {
        simSeconds_ = 0;
        stepSeconds_ = 0;
        frames_ = 0;
        longestFlowFrameUs_ = 0;
        const auto begin = Clock::now();
        for (const char* kind : {"Game01", "Game02", "Game03"}) {
            for (std::string_view id : F::TitleController::StageIdentifiers(kind)) {
                StageFrames stage{std::string(id), {}};
                if (!PlayStage(stage, error)) {
                    error = "Game" + stage.stage + ": " + error;
                    return false;
                }
                frames.push_back(std::move(stage));
            }
        }
        result.wallSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
        result.simSeconds = simSeconds_;
        result.stepSeconds = stepSeconds_;
        result.frames = frames_;
        result.longestFlowFrameUs = longestFlowFrameUs_;
        return true;
    }

  private:
    void Step() {
        const auto t0 = Clock::now();
        engine_->Step(kFrame);
        const auto t1 = Clock::now();
        simSeconds_ += kFrame;
        ++frames_;
        stepSeconds_ += std::chrono::duration<double>(t1 - t0).count();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        if (recording_)
            recording_->push_back(us);
        else
            longestFlowFrameUs_ = std::max(longestFlowFrameUs_, us);
    }
    void Wait(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.0 + 0.5); i < n; ++i) Step();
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

    bool PlayStage(StageFrames& stage, std::string& error) {
        const std::string name = "Game" + stage.stage;
        F::GameManager::Instance()->GoToGame(name);
        if (!WaitUntil(
                [&] { return engine::SceneManager::GetSceneByName(name) && !LoadingShown(); },
                error, "start of the stage"))
            return false;
        engine::Scene* scene = engine::SceneManager::GetSceneByName(name);
        engine::SceneObject* root = scene->Find("GameController");
        auto* controller = root ? root->GetComponent<F::GameController>() : nullptr;
        if (!controller) {
            error = "no game controller";
            return false;
        }

        recording_ = &stage.us;
        bool played = false;
        if (auto* pairs = dynamic_cast<F::Game01*>(controller))
            played = PlayPairs(*pairs, error);
        else if (auto* silhouettes = dynamic_cast<F::Game02*>(controller))
            played = PlayDrag(silhouettes->itemsT.get(), silhouettes->snapTargets(), error);
        else if (auto* puzzle = dynamic_cast<F::Game03*>(controller))
            played = PlayDrag(puzzle->itemsT.get(), puzzle->snapTargets(), error);
        else
            error = "a controller of no known kind";
        if (!played) return false;

        // The completion shows within the wait after the last move.
        bool completed = false;
        for (int i = 0, n = static_cast<int>(kAfterLastMoveSeconds * 60.0); i < n; ++i) {
            Step();
            const engine::ParticleEffect* effect = controller->completeEffectPS.get();
            completed = completed || (effect && (effect->isPlaying() || effect->time() > 0));
        }
        recording_ = nullptr;
        if (!completed) {
            error = "the stage did not complete";
            return false;
        }

        F::GameManager::Instance()->BackToTitle();
        return WaitUntil([] { return Shown("CanvasGameSelect") && !LoadingShown(); }, error,
                         "game select");
    }

    bool PlayPairs(F::Game01& game, std::string& error) {
        if (!WaitUntil(
                [&] {
                    return game.itemList().size() ==
                           static_cast<std::size_t>(F::Game01::kItemCount);
                },
                error, "board"))
            return false;
        Wait(kLookSeconds);
        auto item = [](const engine::Ref<engine::SceneObject>& o) {
            return o ? o->GetComponent<F::Item01>() : nullptr;
        };
        for (int turns = 0; game.correctCount() < F::Game01::kPairsToComplete; ++turns) {
            if (turns > 4 * F::Game01::kPairsToComplete) {
                error = "the pairs do not come together";
                return false;
            }
            F::Item01* a = nullptr;
            F::Item01* b = nullptr;
            for (const auto& o : game.itemList())
                if (F::Item01* i = item(o); i && !i->isOpen && !a) a = i;
            for (const auto& o : game.itemList())
                if (F::Item01* i = item(o); a && i && i != a && !i->isOpen && i->type == a->type)
                    b = i;
            if (!a || !b) {
                error = "no closed pair on the board";
                return false;
            }
            a->OnPointerClick({});
            Wait(kTapGapSeconds);
            b->OnPointerClick({});
            Step();
            if (!WaitUntil([&] { return a->canClick && b->canClick; }, error, "free board"))
                return false;
        }
        return true;
    }

    bool PlayDrag(engine::SceneObject* itemsT,
                  const std::vector<engine::Ref<F::ShapeSnapTarget>>& targets, std::string& error) {
        if (!itemsT) {
            error = "no pieces";
            return false;
        }
        if (!WaitUntil([&] { return itemsT->childCount() > 0 && !targets.empty(); }, error,
                       "pieces"))
            return false;
        Wait(kLookSeconds);
        std::map<std::string, engine::Vec3> at;
        for (const auto& t : targets)
            if (t) at[t->type] = t->transform().position();
        std::vector<F::Draggable*> pieces;
        for (const auto& child : itemsT->children())
            if (auto* d = child->GetComponent<F::Draggable>(); d && d->canDrag) pieces.push_back(d);
        if (pieces.empty()) {
            error = "no draggable pieces";
            return false;
        }
        for (F::Draggable* piece : pieces) {
            const auto target = at.find(piece->type);
            if (target == at.end()) {
                error = "no target for " + piece->type;
                return false;
            }
            Drag(*piece, ScreenOf(piece->transform().position()), ScreenOf(target->second));
            if (!WaitUntil([&] { return piece->isCorrect; }, error, "piece on its target"))
                return false;
        }
        return true;
    }

    // Press, drag begin, one move a frame, drag end and release, in the event system's order.
    void Drag(F::Draggable& piece, engine::Vec2 from, engine::Vec2 to) {
        engine::PointerEventData e;
        e.position = from;
        e.pressPosition = from;
        e.pressed = &piece.sceneObject();
        piece.OnPointerDown(e);
        Step();
        e.dragging = true;
        piece.OnBeginDrag(e);
        for (int i = 1; i <= kPathMoves + kSettleMoves; ++i) {
            const float t = std::min(1.0f, static_cast<float>(i) / kPathMoves);
            const engine::Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            e.delta = {p.x - e.position.x, p.y - e.position.y};
            e.position = p;
            piece.OnDrag(e);
            Step();
        }
        e.delta = {0, 0};
        piece.OnPointerUp(e);
        piece.OnEndDrag(e);
        Step();
    }

    std::unique_ptr<engine::Engine> engine_;
    std::vector<double>* recording_ = nullptr;
    double simSeconds_ = 0;
    double stepSeconds_ = 0;
    long frames_ = 0;
    double longestFlowFrameUs_ = 0;
};

// The floor: the session's engine set-up with one empty scene, `frames` Steps; their wall time.
double FloorSeconds(long frames) {
    engine::Log::ClearSinks();
    engine::Log::SetEnabled(false);
    engine::SceneRegistry::Clear();
    engine::Tweens::Reset();
    engine::WallClock::UseManual();
    std::string error;
    bench::ApplyPhoneProfile(FYNDLE_SOURCE_DIR, error);
    double seconds = 0;
    {
        engine::Engine engine;
        engine::Audio::Open(std::make_unique<engine::HeadlessAudioDevice>());
        engine::InstallInput(engine);
        engine::SceneRegistry::Register("Empty", [](engine::Scene&) {});
        engine.Boot("Empty");
        for (long i = 0; i < frames; ++i) {
            const auto t0 = Clock::now();
            engine.Step(kFrame);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        engine::Audio::Close();
    }
    engine::Tweens::Reset();
    engine::SceneRegistry::Clear();
    engine::Application::ResetToDefaults();
    return seconds;
}

// One round: a playthrough on a session opened for it, after a first playthrough there that
// reads the clips and atlases (`warmup`, untimed as a block), then the floor for as many frames.
bool Round(PlaythroughResult& warmup, PlaythroughResult& run, double& floorSeconds,
           std::vector<StageFrames>& frames, std::string& error) {
    Session session;
    std::vector<StageFrames> warmupFrames;
    bool ok = session.Open(error) && session.Playthrough(warmup, warmupFrames, error);
    if (!ok) error = "warm-up: " + error;
    ok = ok && session.Playthrough(run, frames, error);
    session.Close();
    if (!ok) return false;
    floorSeconds = FloorSeconds(run.frames);
    return true;
}

void BM_Playthrough_FifteenStages(benchmark::State& state) {
    std::string error;
    PlaythroughResult warmup;
    double sim = 0, wall = 0, longestFlowFrame = 0;
    std::vector<double> playUs, floorUs, ratio;
    std::vector<StageFrames> frames;
    for (auto _ : state) {
        PlaythroughResult run;
        double floorSeconds = 0;
        if (!Round(warmup, run, floorSeconds, frames, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        sim += run.simSeconds;
        wall += run.wallSeconds;
        longestFlowFrame = std::max(longestFlowFrame, run.longestFlowFrameUs);
        const auto n = static_cast<double>(std::max(run.frames, 1L));
        playUs.push_back(run.stepSeconds * 1e6 / n);
        floorUs.push_back(floorSeconds * 1e6 / n);
        ratio.push_back(floorSeconds > 0 ? run.stepSeconds / floorSeconds : 0);
    }
    if (!error.empty()) return;

    // Every stage's frames of all measured playthroughs together.
    std::map<std::string, std::vector<double>> byStage;
    for (StageFrames& s : frames)
        byStage[s.stage].insert(byStage[s.stage].end(), s.us.begin(), s.us.end());
    std::string busiest;
    double worstMedian = -1, busiestP90 = 0, worstP90 = 0;
    std::fprintf(stderr, "%-6s %8s %10s %10s %10s\n", "stage", "frames", "median_us", "p90_us",
                 "max_us");
    for (const auto& [stage, us] : byStage) {
        const double median = Percentile(us, 0.5), p90 = Percentile(us, 0.9),
                     max = Percentile(us, 1.0);
        std::fprintf(stderr, "%-6s %8zu %10.1f %10.1f %10.1f\n", stage.c_str(), us.size(), median,
                     p90, max);
        if (median > worstMedian) {
            worstMedian = median;
            busiestP90 = p90;
            busiest = stage;
        }
        worstP90 = std::max(worstP90, p90);
    }
    std::fprintf(stderr, "warm-up: %.1f s of game time in %.3f s of wall time\n", warmup.simSeconds,
                 warmup.wallSeconds);

    state.counters["sim_per_wall"] = wall > 0 ? sim / wall : 0;
    state.counters["warmup_sim_per_wall"] =
        warmup.wallSeconds > 0 ? warmup.simSeconds / warmup.wallSeconds : 0;
    state.counters["sim_s_per_playthrough"] = sim / static_cast<double>(state.iterations());
    state.counters["median_frame_us"] = worstMedian;
    state.counters["p90_frame_us"] = busiestP90;
    state.counters["worst_p90_frame_us"] = worstP90;
    state.counters["budget_fraction"] = worstMedian / kBudgetUs;
    state.counters["longest_flow_frame_us"] = longestFlowFrame;
    state.counters["warmup_longest_flow_frame_us"] = warmup.longestFlowFrameUs;
    const auto spread = [&](const char* name, const std::vector<double>& v) {
        const bench::Spread s = bench::SpreadOf(v);
        state.counters[std::string(name) + "_min"] = s.min;
        state.counters[std::string(name) + "_median"] = s.median;
        state.counters[std::string(name) + "_max"] = s.max;
    };
    spread("play_frame_us", playUs);
    spread("floor_frame_us", floorUs);
    spread("play_over_floor", ratio);
    state.SetLabel("busiest Game" + busiest);
}
BENCHMARK(BM_Playthrough_FifteenStages)
    ->Iterations(kMeasuredPlaythroughs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
