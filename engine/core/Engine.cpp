#include "engine/core/Engine.h"

#include <algorithm>
#include <thread>

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/StartupHooks.h"
#include "engine/audio/Audio.h"
#include "engine/core/WallClock.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {
Engine* g_engine = nullptr;

// Clocks that follow the frame's real time: the wall clock (when set by hand) and the audio
// clock of a device that is pulled by the frame (headless, or the silent fallback).
void AdvanceFrameClocks(double realDelta) {
    WallClock::Advance(realDelta);
    Audio::Update(realDelta);
}
// The frame drives the tween module directly: tweens are part of every frame, and a hook
// that each test would have to install could be forgotten.
void StepTweens(double scaled, double real) { Tweens::Update(scaled, real); }
void ShutdownTweens() { Tweens::Reset(); }

template <class F>
void ForEachRegistered(F&& f) {
    // Snapshot: a hook may create or destroy components.
    std::vector<Ref<Component>> snapshot(Core().components.begin(), Core().components.end());
    for (auto& ref : snapshot)
        if (Component* c = ref.get()) f(*c);
}
}  // namespace

Engine::Engine() : Engine(Settings{}) {}

Engine::Engine(Settings settings) : clock_(std::move(settings.clock)) {
    ENGINE_ASSERT(!g_engine, "an engine::Engine already exists; destroy it before making another");
    if (!clock_) clock_ = std::make_unique<ManualClock>();
    g_engine = this;
    auto* core = new CoreState;
    SetCore(core);
    core->persistent = std::make_unique<Scene>("Persistent");
    core->persistent->loaded_ = true;
    core->persistent->persistent_ = true;
    core->time.maximumDeltaTime = settings.maximumDeltaTime;
    core->time.lastClock = core->time.startClock = clock_->Now();
}

Engine::~Engine() {
    ENGINE_ASSERT(!inFrame_, "engine::Engine destroyed from inside its own frame");
    CoreState& core = Core();
    // Everything goes with its lifecycle calls: loaded scenes latest first, then the
    // persistent scene, then whatever their OnDestroy hooks asked for.
    while (!core.scenes.empty()) Lifecycle::UnloadScene(*core.scenes.back());
    while (!core.persistent->roots_.empty()) Lifecycle::DestroyNow(*core.persistent->roots_.back());
    Lifecycle::ApplyDeferredDestruction();
    Lifecycle::DestroyAllRoutines();
    ShutdownTweens();
    MainThread::Clear();
    SetCore(nullptr);
    delete &core;
    g_engine = nullptr;
}

Engine& Engine::current() {
    ENGINE_ASSERT(g_engine, "no engine::Engine exists");
    return *g_engine;
}

bool Engine::exists() { return g_engine != nullptr; }

ManualClock* Engine::manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }

void Engine::Boot(std::string_view firstScene) {
    StartupHooks::Run(StartupStage::BeforeFirstScene);
    SceneManager::LoadNow(firstScene);
    StartupHooks::Run(StartupStage::AfterFirstScene);
}

void Engine::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
    (phase == FramePhase::Input ? inputHooks_ : drawHooks_).push_back(std::move(hook));
}

void Engine::Frame() {
    ENGINE_ASSERT(!inFrame_, "Engine::Frame called from inside a frame");
    inFrame_ = true;
    struct FrameScope {
        bool& flag;
        ~FrameScope() { flag = false; }
    } scope{inFrame_};
    CoreState& core = Core();
    TimeState& t = core.time;

    // 1. Clocks.
    double now = clock_->Now();
    double real = stepDelta_ >= 0 ? stepDelta_ : std::max(0.0, now - t.lastClock);
    stepDelta_ = -1;
    t.lastClock = now;
    t.unscaledDeltaTime = real;
    t.unscaledTime += real;
    t.deltaTime = std::min(real, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    ++t.frameCount;
    AdvanceFrameClocks(real);

    // 2. Input and trigger contacts.
    for (auto& hook : inputHooks_) hook();
    // 3. Work posted from other threads.
    MainThread::Drain();

    // 4. Start, in creation order.
    core.startScratch.clear();
    core.startScratch.swap(core.pendingStart);
    std::sort(core.startScratch.begin(), core.startScratch.end(),
              [](const Ref<Component>& a, const Ref<Component>& b) {
                  return Lifecycle::SerialOf(a) < Lifecycle::SerialOf(b);
              });
    for (auto& ref : core.startScratch) {
        Component* c = ref.get();
        if (c) Lifecycle::RunStart(*c);
    }

    // 5. Update, in creation order, over a snapshot.
    core.updateScratch.assign(core.components.begin(), core.components.end());
    for (std::size_t i = 0; i < core.updateScratch.size(); ++i) Lifecycle::RunUpdate(*core.updateScratch[i]);

    // 6. Routines.
    Lifecycle::ResumeRoutines();
    // 7. Tweens.
    StepTweens(t.deltaTime, t.unscaledDeltaTime);
    // 8. Scene loads and unloads.
    Lifecycle::ProgressSceneOperations();
    // 9. Deferred destruction.
    Lifecycle::ApplyDeferredDestruction();
    // 10. Draw.
    for (auto& hook : drawHooks_) hook();

    if (quitRequested_ && !hasQuit_) {
        hasQuit_ = true;
        ForEachRegistered([](Component& c) { Lifecycle::RunQuit(c); });
    }
}

void Engine::Step(double delta) {
    ManualClock* manual = manualClock();
    ENGINE_ASSERT(manual, "Engine::Step needs the manual clock; the live loop uses Run");
    manual->Advance(delta);
    stepDelta_ = delta > 0 ? delta : 0;
    Frame();
}

void Engine::RunFrames(int frames, double delta) {
    for (int i = 0; i < frames && !hasQuit_; ++i) Step(delta);
}

void Engine::RunFor(double seconds, double delta) {
    ENGINE_ASSERT(delta > 0, "Engine::RunFor needs a positive frame delta");
    // Frame count rounded so that 1 s at 1/60 s is exactly 60 frames.
    auto frames = static_cast<long long>(seconds / delta + 0.5);
    for (long long i = 0; i < frames && !hasQuit_; ++i) Step(delta);
}

void Engine::Run(const std::function<int()>& targetFrameRate) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    while (!hasQuit_) {
        Frame();
        int fps = targetFrameRate ? targetFrameRate() : 60;
        if (fps <= 0) {
            next = clock::now();
            continue;
        }
        auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
        next += period;
        auto now = clock::now();
        // Fell behind by more than a frame (a stall): pace from now instead of catching up.
        if (now - next > period) next = now;
        else std::this_thread::sleep_until(next);
    }
}

void Engine::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    ForEachRegistered([paused](Component& c) { Lifecycle::RunPause(c, paused); });
}

}  // namespace engine
