// The tween system against tweeny, in one run: N float tweens, each moving its own float.
//
//   create  building N tweens (pool warm, as in a running game)
//   first   the first step of N fresh tweens (ours captures the start values here)
//   steady  one more 16 ms step of N running tweens
//
// For each: time per tween and heap allocations per tween (counted by the replaced global
// operator new below). Both sides use linear tweens from 0 to 10 over 60 s (tweeny keeps
// durations in 16-bit milliseconds, so 65 s is its limit) stepped by 16 ms; ours goes through
// Tweens::Update as the frame loop does, tweeny through tween::step(int). "ours+owner" binds
// every tween to a live Object, so each step also runs the liveness test that transform
// tweens pay. A table at the end gives ours / tweeny and checks the goal: steady step at 64,000
// no slower than tweeny and no allocation per steady step.
#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench_spread.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

// [SECTION] Allocation counting ---------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::uint64_t Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}
}  // namespace

// Out of line: inlined into a caller, the compiler would see operator new's pointer handed to
// free and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// Over-aligned types (the tween pool's chunks) come through these.
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

// [SECTION] The two sides -----------------------------------------------------------------------

constexpr int kFrameMs = 16;
constexpr double kFrame = kFrameMs / 1000.0;
constexpr int kDurationMs = 60000;
// 32 s of frames: no tween ends while the steady step is measured.
constexpr benchmark::IterationCount kSteadySteps = 2000;

struct Ours {
    static constexpr const char* kName = "ours";
    std::vector<float> values;
    void Prepare(int n) { values.assign(static_cast<std::size_t>(n), 0.0f); }
    void Create() {
        for (float& v : values) {
            engine::Tween::To(engine::VariableTarget(engine::ObjectId{}, v), 10.0f,
                              kDurationMs / 1000.0)
                .SetEase(engine::Ease::Linear);
        }
    }
    void Step() { engine::Tweens::Update(kFrame, kFrame); }
    void Clear() { engine::Tweens::Reset(); }
    float Sample() const { return values.back(); }
};

struct Holder : engine::Object {
    float value = 0;
};

struct OursWithOwner {
    static constexpr const char* kName = "ours+owner";
    std::vector<Holder> holders;
    void Prepare(int n) {
        holders.clear();
        holders = std::vector<Holder>(static_cast<std::size_t>(n));
    }
    void Create() {
        for (Holder& h : holders) {
            engine::Tween::To(engine::VariableTarget(h.id(), h.value), 10.0f, kDurationMs / 1000.0)
                .SetEase(engine::Ease::Linear);
        }
    }
    void Step() { engine::Tweens::Update(kFrame, kFrame); }
    void Clear() { engine::Tweens::Reset(); }
    float Sample() const { return holders.back().value; }
};

struct Tweeny {
    static constexpr const char* kName = "tweeny";
    std::vector<float> values;
    std::vector<tweeny::tween<float>> tweens;
    void Prepare(int n) {
        values.assign(static_cast<std::size_t>(n), 0.0f);
        tweens.clear();
        tweens.reserve(static_cast<std::size_t>(n));
    }
    void Create() {
        for (std::size_t i = 0; i < values.size(); ++i) {
            tweens.push_back(tweeny::from(0.0f).to(10.0f).during(kDurationMs));
        }
    }
    void Step() {
        for (std::size_t i = 0; i < tweens.size(); ++i) values[i] = tweens[i].step(kFrameMs);
    }
    void Clear() { tweens.clear(); }
    float Sample() const { return values.back(); }
};

// [SECTION] Measurements ------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

struct Result {
    double nsPerTween = 0;
    double allocationsPerTween = 0;
};
// (phase, side, n) -> the best time over the runs of that benchmark (repetitions, or the
// library's own trial runs) and the most allocations seen: the least noisy comparison on a
// shared machine, and the conservative allocation count.
std::map<std::string, Result> g_results;

std::string Key(const char* phase, const char* side, int n) {
    return std::string(phase) + "/" + side + "/" + std::to_string(n);
}

void Record(benchmark::State& state, const std::string& key, double seconds,
            std::uint64_t allocations, int n) {
    const double count = static_cast<double>(state.iterations()) * n;
    const double ns = seconds * 1e9 / count;
    const double perTween = static_cast<double>(allocations) / count;
    state.counters["ns/tween"] = ns;
    state.counters["allocs/tween"] = perTween;
    Result& best = g_results[key];
    if (best.nsPerTween == 0 || ns < best.nsPerTween) best.nsPerTween = ns;
    best.allocationsPerTween = std::max(best.allocationsPerTween, perTween);
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class Side>
void Create(benchmark::State& state, int n) {
    Side side;
    std::uint64_t allocations = 0;
    double total = 0;
    for (auto _ : state) {
        side.Prepare(n);
        const std::uint64_t before = Allocations();
        const auto start = Clock::now();
        side.Create();
        const double took = Seconds(Clock::now() - start);
        allocations += Allocations() - before;
        total += took;
        state.SetIterationTime(took);
        side.Clear();
    }
    Record(state, Key("create", Side::kName, n), total, allocations, n);
}

template <class Side>
void FirstStep(benchmark::State& state, int n) {
    Side side;
    std::uint64_t allocations = 0;
    double total = 0;
    for (auto _ : state) {
        side.Prepare(n);
        side.Create();
        const std::uint64_t before = Allocations();
        const auto start = Clock::now();
        side.Step();
        const double took = Seconds(Clock::now() - start);
        allocations += Allocations() - before;
        total += took;
        state.SetIterationTime(took);
        benchmark::DoNotOptimize(side.Sample());
        side.Clear();
    }
    Record(state, Key("first", Side::kName, n), total, allocations, n);
}

template <class Side>
void SteadyStep(benchmark::State& state, int n) {
    Side side;
    side.Prepare(n);
    side.Create();
    side.Step();
    const std::uint64_t before = Allocations();
    const auto start = Clock::now();
    for (auto _ : state) {
        side.Step();
        benchmark::ClobberMemory();
    }
    const double took = Seconds(Clock::now() - start);
    const std::uint64_t allocations = Allocations() - before;
    const float sample = side.Sample();
    if (!(sample > 0 && sample < 10)) state.SkipWithError("the tweens did not run as set up");
    Record(state, Key("steady", Side::kName, n), took, allocations, n);
    side.Clear();
}

template <class Side>
void RegisterSide(int n) {
    const std::string suffix = std::string("/") + Side::kName + "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("create" + suffix).c_str(),
                                 [n](benchmark::State& s) { Create<Side>(s, n); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("first" + suffix).c_str(),
                                 [n](benchmark::State& s) { FirstStep<Side>(s, n); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("steady" + suffix).c_str(),
                                 [n](benchmark::State& s) { SteadyStep<Side>(s, n); })
        ->Iterations(kSteadySteps)
        ->Unit(benchmark::kMicrosecond);
}

// Allocations of the very first tweens, before the pool has grown (tweeny has no pool).
template <class Side>
double ColdCreationAllocations(int n) {
    Side side;
    side.Prepare(n);
    const std::uint64_t before = Allocations();
    side.Create();
    const double perTween = static_cast<double>(Allocations() - before) / n;
    side.Clear();
    return perTween;
}

void PrintSummary(double coldOurs, double coldTweeny) {
    std::printf(
        "\nper tween               ours ns  tweeny ns  ours/tweeny  ours allocs  tweeny allocs\n");
    bool goal = true;
    for (const int n : {10000, 64000}) {
        for (const char* phase : {"create", "first", "steady"}) {
            const Result ours = g_results[Key(phase, Ours::kName, n)];
            const Result peer = g_results[Key(phase, Tweeny::kName, n)];
            const double ratio = peer.nsPerTween > 0 ? ours.nsPerTween / peer.nsPerTween : 0;
            std::printf("%-6s %6d        %8.2f   %8.2f   %10.3f   %10.5f   %12.5f\n", phase, n,
                        ours.nsPerTween, peer.nsPerTween, ratio, ours.allocationsPerTween,
                        peer.allocationsPerTween);
            if (std::string(phase) == "steady" && n == 64000) {
                goal = ratio > 0 && ratio <= 1.0 && ours.allocationsPerTween == 0;
            }
        }
        const Result owned = g_results[Key("steady", OursWithOwner::kName, n)];
        const Result peer = g_results[Key("steady", Tweeny::kName, n)];
        std::printf("steady %6d owner  %8.2f   %8.2f   %10.3f   %10.5f\n", n, owned.nsPerTween,
                    peer.nsPerTween, peer.nsPerTween > 0 ? owned.nsPerTween / peer.nsPerTween : 0,
                    owned.allocationsPerTween);
    }
    std::printf("allocations per created tween, empty pool: ours %.5f, tweeny %.5f\n", coldOurs,
                coldTweeny);
    std::printf("goal (steady step at 64000: ours/tweeny <= 1.0, 0 allocations): %s\n",
                goal ? "met" : "NOT met");
}

// [SECTION] Steady step, the two sides interleaved ----------------------------------------------

// Both sides live at once with n tweens each; blocks of kBlockSteps steady steps alternate
// between them (ours first in even blocks, tweeny first in odd ones), so that whatever the
// machine does meanwhile reaches both alike. Per block: ns per tween of each side and their
// ratio; reported as min / median / max over the blocks.
constexpr int kBlocks = 15;
constexpr int kBlockSteps = 50;  // 2 x 15 x 50 steps of 16 ms: 24 s, inside the 60 s tweens

using bench::Spread;
using bench::SpreadOf;

template <class Side>
double TimeBlock(Side& side, int n) {
    const auto start = Clock::now();
    for (int i = 0; i < kBlockSteps; ++i) {
        side.Step();
        benchmark::ClobberMemory();
    }
    return Seconds(Clock::now() - start) * 1e9 / (static_cast<double>(kBlockSteps) * n);
}

// True when the goal (median ratio at most 0.5) is met.
bool InterleavedSteady(int n) {
    Ours ours;
    Tweeny peer;
    ours.Prepare(n);
    ours.Create();
    ours.Step();
    peer.Prepare(n);
    peer.Create();
    peer.Step();
    std::vector<double> oursNs, peerNs, ratio;
    for (int b = 0; b < kBlocks; ++b) {
        double o = 0, t = 0;
        if (b % 2 == 0) {
            o = TimeBlock(ours, n);
            t = TimeBlock(peer, n);
        } else {
            t = TimeBlock(peer, n);
            o = TimeBlock(ours, n);
        }
        oursNs.push_back(o);
        peerNs.push_back(t);
        ratio.push_back(o / t);
    }
    const bool ran =
        ours.Sample() > 0 && ours.Sample() < 10 && peer.Sample() > 0 && peer.Sample() < 10;
    ours.Clear();
    peer.Clear();
    const Spread a = SpreadOf(oursNs), b = SpreadOf(peerNs), r = SpreadOf(ratio);
    std::printf(
        "steady %6d   ours %6.2f %6.2f %6.2f   tweeny %6.2f %6.2f %6.2f   ours/tweeny %5.3f %5.3f "
        "%5.3f\n",
        n, a.min, a.median, a.max, b.min, b.median, b.max, r.min, r.median, r.max);
    return ran && r.median <= 0.5;
}

void PrintInterleaved() {
    std::printf(
        "\nsteady step, %d interleaved blocks of %d steps, ns per tween (min / median / max)\n",
        kBlocks, kBlockSteps);
    bool goal = true;
    for (const int n : {10000, 64000}) goal = InterleavedSteady(n) && goal;
    std::printf("goal (median ours/tweeny <= 0.5 at 10000 and 64000): %s\n",
                goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    const double coldOurs = ColdCreationAllocations<Ours>(64000);
    const double coldTweeny = ColdCreationAllocations<Tweeny>(64000);
    for (const int n : {10000, 64000}) {
        RegisterSide<Ours>(n);
        RegisterSide<OursWithOwner>(n);
        RegisterSide<Tweeny>(n);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(coldOurs, coldTweeny);
    PrintInterleaved();
    return 0;
}
