// HeadlessBackend: the engine without a window (CI, automation, the headless demo).
//
// Frames run on the engine's manual clock: each step advances it by exactly the delta given,
// so every timing is reproducible. Nothing is drawn per frame; a picture is made on demand,
// off screen at the profile's size, through the same renderer the window uses (so a
// screenshot here has the window's pixels). No SDL video initialisation is needed. Pointer
// input comes from whoever pushes to PointerQueue (automation, tests).
//
// The engine must run on the manual clock (asserts otherwise) and outlive the backend.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/backend/OffscreenTarget.h"

namespace engine {

class Engine;

class HeadlessBackend {
  public:
    explicit HeadlessBackend(Engine& engine);

    void Step(double delta = 1.0 / 60.0);
    // Frames of `delta` until `seconds` more have passed (or the engine quit).
    void RunFor(double seconds, double delta = 1.0 / 60.0);
    // Frames of 1 / Application::targetFrameRate (1/60 when that is not positive) until the
    // engine quits or `maxSeconds` of manual time have passed; returns the frames run.
    long long Run(double maxSeconds);

    // The current frame drawn off screen (the target is kept and reused while the screen
    // size stays).
    const OffscreenTarget& RenderOffscreen();
    bool SaveScreenshot(const std::string& path);

  private:
    Engine* engine_;
    std::unique_ptr<OffscreenTarget> target_;
};

}  // namespace engine
