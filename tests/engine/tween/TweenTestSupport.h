// Shared fixture of the tween tests: a clean tween system per test ("single tweens only", as
// the game sets it), an Object-derived probe holding plain values, explicit frame deltas and a
// recorder of callbacks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

namespace tween_test {

// A target with an identity: destroying it ends its tweens.
struct Probe : engine::Object {
    float x = 0;
    float y = 0;
    engine::Color color;
};

inline engine::Tween MoveX(Probe& p, float end, double duration) {
    return engine::Tween::To(engine::VariableTarget(p.id(), p.x), end, duration);
}
inline engine::Tween MoveY(Probe& p, float end, double duration) {
    return engine::Tween::To(engine::VariableTarget(p.id(), p.y), end, duration);
}
inline engine::Tween Linear(engine::Tween t) {
    return t.SetEase(engine::Ease::Linear);
}

class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Tweens::Reset();
        engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
        engine::Log::SetEnabled(true);
        engine::Log::ClearSinks();
        engine::Log::AddSink(log);
    }
    void TearDown() override {
        engine::Tweens::Reset();
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
    }

    // One frame's tween phase; game time runs at scale 1 unless told otherwise.
    static void Step(double delta) { engine::Tweens::Update(delta, delta); }
    static void Steps(int count, double delta) {
        for (int i = 0; i < count; ++i) Step(delta);
    }

    // A callback that writes its label into `fired`.
    std::function<void()> Note(std::string label) {
        return [this, label] { fired.push_back(label); };
    }
    using Fired = std::vector<std::string>;

    std::unique_ptr<Probe> owned = std::make_unique<Probe>();
    Probe& probe = *owned;
    Fired fired;
    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
};

}  // namespace tween_test
