/*
 * Keeps one process-wide table of hooks and a has-run flag for each stage. Run goes through the
 * table in registration order, and a hook that throws a std::exception is logged without stopping
 * the rest.
 */
#include "engine/core/StartupHooks.h"

#include <exception>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Hook {
    StartupStage stage;
    std::string name;
    std::function<void()> run;
};
struct Table {
    std::vector<Hook> hooks;
    bool ran[2] = {false, false};
};
Table& Hooks() {
    static Table table;
    return table;
}
}  // namespace

void StartupHooks::Register(StartupStage stage, std::string name, std::function<void()> hook) {
    Hooks().hooks.push_back({stage, std::move(name), std::move(hook)});
}

bool StartupHooks::Run(StartupStage stage) {
    Table& table = Hooks();
    bool& ran = table.ran[stage == StartupStage::BeforeFirstScene ? 0 : 1];
    if (ran) return false;
    // Set before the loop, so a hook that calls Run for its own stage gets false instead of
    // recursing.
    ran = true;
    // Index loop: a hook may register further hooks, which run in this pass when of this stage.
    for (std::size_t i = 0; i < table.hooks.size(); ++i) {
        if (table.hooks[i].stage != stage) continue;
        // Run from a copy: a hook that registers another may reallocate the vector and destroy the
        // function being executed.
        std::function<void()> run = table.hooks[i].run;
        try {
            run();
        } catch (const std::exception& e) {
            Log::Error("Start-up hook '" + table.hooks[i].name + "' threw: " + e.what());
        }
    }
    return true;
}

void StartupHooks::ResetRunFlags() {
    Hooks().ran[0] = Hooks().ran[1] = false;
}

void StartupHooks::Clear() {
    Hooks().hooks.clear();
    ResetRunFlags();
}

}  // namespace engine
