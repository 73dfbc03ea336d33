#include "engine/loop/Engine.h"

#include <thread>

#include "engine/audio/Audio.h"
#include "engine/core/Assert.h"
#include "engine/core/CoreSession.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StartupHooks.h"
#include "engine/core/Time.h"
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
void StepTweens(double scaled, double real) {
    Tweens::Update(scaled, real);
}
void ShutdownTweens() {
    Tweens::Reset();
}
}  // namespace

Engine::Engine() : Engine(Settings{}) {}

Engine::Engine(Settings settings) : clock_(std::move(settings.clock)) {
    ENGINE_ASSERT(!g_engine, "an engine::Engine already exists; destroy it before making another");
    if (!clock_) clock_ = std::make_unique<ManualClock>();
    core_ = std::make_unique<CoreSession>(*clock_, settings.maximumDeltaTime);
    g_engine = this;
}

Engine::~Engine() {
    ENGINE_ASSERT(!inFrame_, "engine::Engine destroyed from inside its own frame");
    core_->UnloadEverything();
    ShutdownTweens();
    MainThread::Clear();
    core_.reset();
    g_engine = nullptr;
}

Engine& Engine::current() {
    ENGINE_ASSERT(g_engine, "no engine::Engine exists");
    return *g_engine;
}

bool Engine::exists() {
    return g_engine != nullptr;
}

ManualClock* Engine::manualClock() {
    return dynamic_cast<ManualClock*>(clock_.get());
}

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

    // 1. Clocks.
    double real = core_->AdvanceTime(clock_->Now(), stepDelta_);
    stepDelta_ = -1;
    AdvanceFrameClocks(real);

    // 2. Input and trigger contacts.
    for (auto& hook : inputHooks_) hook();
    // 3. Work posted from other threads.
    MainThread::Drain();
    // 4. Start, in creation order.
    core_->RunStarts();
    // 5. Update, in creation order, over a snapshot.
    core_->RunUpdates();
    // 6. Routines.
    core_->ResumeRoutines();
    // 7. Tweens.
    StepTweens(Time::deltaTime(), Time::unscaledDeltaTime());
    // 8. Scene loads and unloads.
    core_->ProgressSceneOperations();
    // 9. Deferred destruction.
    core_->ApplyDeferredDestruction();
    // 10. Draw.
    for (auto& hook : drawHooks_) hook();

    if (quitRequested_ && !hasQuit_) {
        hasQuit_ = true;
        core_->BroadcastQuit();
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
        auto period =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
        next += period;
        auto now = clock::now();
        // Fell behind by more than a frame (a stall): pace from now instead of catching up.
        if (now - next > period)
            next = now;
        else
            std::this_thread::sleep_until(next);
    }
}

void Engine::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    core_->BroadcastPause(paused);
}

}  // namespace engine
