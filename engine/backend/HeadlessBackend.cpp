/*
 * Drives an engine frame by frame with deltas chosen by the caller or by the target frame rate,
 * and draws the current frame into a cached off-screen target when a picture is asked for.
 */
#include "engine/backend/HeadlessBackend.h"

#include "engine/core/Assert.h"
#include "engine/loop/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"

namespace engine {

HeadlessBackend::HeadlessBackend(Engine& engine) : engine_(&engine) {
    ENGINE_ASSERT(engine.manualClock() != nullptr,
                  "HeadlessBackend needs an engine on the manual clock");
}

void HeadlessBackend::Step(double delta) {
    engine_->Step(delta);
}

void HeadlessBackend::RunFor(double seconds, double delta) {
    engine_->RunFor(seconds, delta);
}

long long HeadlessBackend::Run(double maxSeconds) {
    long long frames = 0;
    double elapsed = 0;
    while (!engine_->hasQuit()) {
        // The rate is read again for each frame, so a change made while running alters the next
        // delta.
        const int fps = Application::targetFrameRate();
        const double delta = fps > 0 ? 1.0 / fps : 1.0 / 60.0;
        // Half a frame of slack: summed deltas land a hair off whole seconds.
        if (elapsed + 0.5 * delta > maxSeconds) break;
        engine_->Step(delta);
        elapsed += delta;
        ++frames;
    }
    return frames;
}

const OffscreenTarget& HeadlessBackend::RenderOffscreen() {
    // Replacing the target destroys the old one, so a reference returned earlier must not be kept
    // across a change of screen size.
    if (!target_ || target_->width() != Screen::width() || target_->height() != Screen::height())
        target_ = std::make_unique<OffscreenTarget>(Screen::width(), Screen::height());
    target_->RenderCurrentFrame();
    return *target_;
}

bool HeadlessBackend::SaveScreenshot(const std::string& path) {
    return RenderOffscreen().SavePng(path);
}

}  // namespace engine
