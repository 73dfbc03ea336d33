// Shared test fixtures: an Engine per test with a manual clock, a log capture, and a recorder
// component that writes every lifecycle call to one list in the order they happen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "engine/loop/Engine.h"

namespace testing_support {

using Calls = std::vector<std::string>;

// Writes "<label>.<Hook>" for every lifecycle hook. Per-hook actions let a test act inside
// a handler (instantiate, destroy, deactivate ...).
class Recorder : public engine::Cloneable<Recorder> {
  public:
    Recorder() = default;
    Recorder(Calls* calls, std::string label) : calls_(calls), label_(std::move(label)) {}

    std::function<void()> onAwake, onEnable, onStart, onUpdate, onDisable, onDestroy;
    int updates = 0;

    void SetLabel(std::string label) { label_ = std::move(label); }
    const std::string& label() const { return label_; }

  protected:
    void Awake() override { Record("Awake", onAwake); }
    void OnEnable() override { Record("OnEnable", onEnable); }
    void Start() override { Record("Start", onStart); }
    void Update() override {
        ++updates;
        Record("Update", onUpdate);
    }
    void OnDisable() override { Record("OnDisable", onDisable); }
    void OnDestroy() override { Record("OnDestroy", onDestroy); }
    void OnApplicationPause(bool paused) override {
        Record(paused ? "Pause(true)" : "Pause(false)", nullptr);
    }
    void OnApplicationQuit() override { Record("Quit", nullptr); }

  private:
    void Record(const char* hook, const std::function<void()>& action) {
        if (calls_) calls_->push_back(label_ + "." + hook);
        if (action) action();
    }
    Calls* calls_ = nullptr;
    std::string label_;
};

// One engine per test on the manual clock, with a scene "Main" loaded and active; log on and
// captured.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetEnabled(true);
        engine::Log::ClearSinks();
        engine::Log::AddSink(log);
        engine::SceneRegistry::Clear();
        engine::Resources::Clear();
        engine::StartupHooks::Clear();
        engine_ = std::make_unique<engine::Engine>();
        engine::SceneRegistry::Register("Main", [](engine::Scene&) {});
        main = engine::SceneManager::LoadNow("Main");
    }
    void TearDown() override {
        engine_.reset();
        engine::SceneRegistry::Clear();
        engine::Resources::Clear();
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
    }

    engine::Engine& eng() { return *engine_; }
    void Step(double delta = 1.0 / 60.0) { engine_->Step(delta); }
    void Frames(int n, double delta = 1.0 / 60.0) { engine_->RunFrames(n, delta); }

    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
    engine::Scene* main = nullptr;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
