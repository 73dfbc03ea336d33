// Time: the clocks of the current frame, read by game code.
//
// time() is game time since start (the sum of scaled deltas); unscaledTime() is real time at
// the frame; realtimeSinceStartup() reads the clock now. Deltas of one frame are clamped to
// maximumDeltaTime (a stall in a debugger must not make the game jump). Frame 1 is the first
// frame; its delta is the time since the engine started.
// Main thread only; written by the engine at the start of each frame.
#pragma once

namespace engine {

class Time {
  public:
    static double time();
    static double deltaTime();
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double realtimeSinceStartup();
    static double timeScale();
    static void SetTimeScale(double scale);
    static long long frameCount();
    static double maximumDeltaTime();
    static void SetMaximumDeltaTime(double seconds);
};

}  // namespace engine
