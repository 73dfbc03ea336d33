// StartupHooks: code that runs once per process, before the first scene loads and once after.
//
// Hooks are registered in a table (usually from static registrars in the modules that own
// them) and run in registration order. Engine::Boot runs them. Each stage runs at most once per
// process; tests that boot several engines reset the table's run flags explicitly.
#pragma once

#include <functional>
#include <string>

namespace engine {

enum class StartupStage { BeforeFirstScene, AfterFirstScene };

class StartupHooks {
  public:
    static void Register(StartupStage stage, std::string name, std::function<void()> hook);
    // Runs the stage's hooks unless it already ran in this process; returns whether it ran.
    static bool Run(StartupStage stage);
    static void ResetRunFlags();
    static void Clear();
};

// Registers a hook from a static initialiser: `static engine::StartupRegistrar r{...};`
struct StartupRegistrar {
    StartupRegistrar(StartupStage stage, std::string name, std::function<void()> hook) {
        StartupHooks::Register(stage, std::move(name), std::move(hook));
    }
};

}  // namespace engine
