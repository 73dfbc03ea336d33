/*
 * Connects the access logger to engine start-up: one function registers the template, another the
 * hook, and the hook later creates the object from that template.
 */
#include "game/accesslog/RuntimeInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/StartupHooks.h"
#include "game/accesslog/TavrekAccessLogger.h"
#include "game/startup/ServiceObjects.h"

namespace Tavrek::Helper::TavrekAccessLogger {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    engine::Log::Info("TavrekAccessLogger RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    // The template is found by name, so the first string must equal the one given to
    // RegisterTemplate below.
    CreateFromTemplate("TavrekAccessLogger", "RuntimeInitializer");
}

void RegisterAccessLoggerStartupHooks() {
    engine::StartupHooks::Register(
        engine::StartupStage::BeforeFirstScene,
        "Tavrek.Helper.TavrekAccessLogger.RuntimeInitializer.InitializeBeforeSceneLoad",
        &RuntimeInitializer::InitializeBeforeSceneLoad);
}

void RegisterAccessLoggerTemplates() {
    RegisterTemplate<TavrekAccessLogger>("TavrekAccessLogger");
}

}  // namespace Tavrek::Helper::TavrekAccessLogger
