// Engine: the frame loop. It owns the core's state (a CoreSession, engine/core/CoreSession.h)
// and runs the frame over the modules: the core's steps, the tweens and the audio clock
// directly, input and drawing through the hooks that the input module and the backends add.
// Module order: engine/loop sits above core, tween and audio and includes nothing else; the
// modules that plug into the frame (input, backend) sit above it.
//
// One Engine exists at a time (tests make one per test); the static facades (Time,
// SceneManager, Destroy, ...) act on its core state. Destroying the Engine unloads everything:
// every live object of every scene, persistent scene included, is destroyed with its
// lifecycle calls, and tweens, routines and posted work are dropped.
//
// One frame, in this order:
//   1. advance the clocks (game time by the scaled delta, real time unscaled; the wall clock
//      and the audio clock of a device the frame pulls, by the real delta);
//   2. input hooks (pointer events, trigger contacts: added by the presentation layer);
//   3. work posted to the main thread, in posting order;
//   4. Start for components waiting for their first frame, in creation order;
//   5. Update for every enabled component, in creation order;
//   6. routines whose wait is over;
//   7. tweens (game-time tweens by the scaled delta, real-time ones by the real delta);
//   8. scene loads and unloads;
//   9. deferred destruction;
//  10. draw hooks.
// (tests/engine/loop/FrameOrderTest.cpp pins this order.)
// A quit request (Engine::Quit) takes effect at the end of the frame: OnApplicationQuit is
// broadcast and the live loop returns.
//
// Misuse: a frame started from inside a frame asserts. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"

namespace engine {

class CoreSession;

enum class FramePhase { Input, Draw };

class Engine {
  public:
    struct Settings {
        // Null: a ManualClock owned by the engine (tests, headless).
        std::unique_ptr<Clock> clock;
        double maximumDeltaTime = 1.0 / 3.0;
    };

    Engine();
    explicit Engine(Settings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    Clock& clock() { return *clock_; }
    // The manual clock, or null when the engine runs on another clock.
    ManualClock* manualClock();

    // Runs the before-first-scene hooks, loads the scene at once, runs the after-first-scene
    // hooks.
    void Boot(std::string_view firstScene);

    // One frame at the clock's current time.
    void Frame();
    // Manual clock: advance by `delta` seconds, then run a frame whose real delta is exactly
    // `delta` (not the difference of two growing totals, which drifts in the last bits).
    void Step(double delta = 1.0 / 60.0);
    void RunFrames(int frames, double delta = 1.0 / 60.0);
    // Manual clock: frames of `delta` until `seconds` more have passed.
    void RunFor(double seconds, double delta = 1.0 / 60.0);
    // Live loop: frames paced to the target frame rate until Quit.
    void Run(const std::function<int()>& targetFrameRate);

    void AddPhaseHook(FramePhase phase, std::function<void()> hook);

    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    bool hasQuit() const { return hasQuit_; }
    // Application focus: broadcasts OnApplicationPause(paused) when it changes.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

  private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<CoreSession> core_;
    std::vector<std::function<void()>> inputHooks_;
    std::vector<std::function<void()>> drawHooks_;
    bool inFrame_ = false;
    // Set by Step for the frame it runs: that frame's exact real delta.
    double stepDelta_ = -1;
    bool quitRequested_ = false;
    bool hasQuit_ = false;
    bool paused_ = false;
};

}  // namespace engine
