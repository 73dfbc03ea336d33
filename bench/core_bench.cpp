// Frame-loop costs of the core, each beside a peer measured in the same run:
// - resuming 10,000 waiting routines per frame vs. 10,000 hand-written per-frame callbacks
//   doing the same counting (what one would write without coroutines);
// - one frame with 1,000 scene objects (one component each, empty Update) vs. a bare loop of
//   1,000 virtual calls, and against the 60 fps frame budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Engine.h"

namespace {

class Idle : public engine::Component {
  public:
    int frames = 0;

  protected:
    void Update() override { ++frames; }
};

engine::Routine CountFrames(int& counter) {
    for (;;) {
        co_await engine::NextFrame{};
        ++counter;
    }
}

engine::Routine WaitLong(int& counter) {
    for (;;) {
        co_await engine::WaitSeconds{3600};
        ++counter;
    }
}

struct World {
    engine::Engine engine;
    World() {
        engine::SceneRegistry::Register("Bench", [](engine::Scene&) {});
        engine::SceneManager::LoadNow("Bench");
    }
};

void BM_Routines_NextFrame(benchmark::State& state) {
    World world;
    int counter = 0;
    auto n = static_cast<int>(state.range(0));
    auto& owner = engine::SceneObject::Create("Owner").AddComponent<Idle>();
    for (int i = 0; i < n; ++i) owner.StartRoutine(CountFrames(counter));
    world.engine.Step();
    for (auto _ : state) world.engine.Step();
    benchmark::DoNotOptimize(counter);
    state.counters["per_routine_ns"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Routines_NextFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Routines whose wait is not over: what a frame pays for sleeping routines.
void BM_Routines_Waiting(benchmark::State& state) {
    World world;
    int counter = 0;
    auto n = static_cast<int>(state.range(0));
    auto& owner = engine::SceneObject::Create("Owner").AddComponent<Idle>();
    for (int i = 0; i < n; ++i) owner.StartRoutine(WaitLong(counter));
    for (auto _ : state) world.engine.Step();
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Routines_Waiting)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Peer_Callbacks(benchmark::State& state) {
    int counter = 0;
    auto n = static_cast<int>(state.range(0));
    std::vector<std::function<void()>> callbacks;
    for (int i = 0; i < n; ++i) callbacks.emplace_back([&counter] { ++counter; });
    for (auto _ : state) {
        for (auto& c : callbacks) c();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Peer_Callbacks)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Frame_1000Objects(benchmark::State& state) {
    World world;
    for (int i = 0; i < 1000; ++i)
        engine::SceneObject::Create(std::to_string(i)).AddComponent<Idle>();
    world.engine.Step();
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) world.engine.Step();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Share of a 60 fps frame (16.7 ms) that one frame of the loop costs.
    state.counters["budget_percent"] =
        100.0 * seconds / static_cast<double>(state.iterations()) * 60.0;
}
BENCHMARK(BM_Frame_1000Objects)->Unit(benchmark::kMicrosecond);

struct Virtual {
    virtual ~Virtual() = default;
    virtual void Update() = 0;
};
struct VirtualIdle final : Virtual {
    int frames = 0;
    void Update() override { ++frames; }
};

void BM_Peer_1000VirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Virtual>> objects;
    for (int i = 0; i < 1000; ++i) objects.push_back(std::make_unique<VirtualIdle>());
    for (auto _ : state) {
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Peer_1000VirtualCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
