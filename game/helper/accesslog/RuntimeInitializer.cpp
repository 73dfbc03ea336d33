/*
 * Puts the access logger into the game at start-up without a scene having to contain it. One
 * function registers a template that builds a detached object carrying the logger component; the
 * other registers a hook for the stage before the first scene, which has the Firebase initializer
 * create an object from that template.
 */
#include "game/helper/accesslog/RuntimeInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "game/helper/accesslog/TavrekAccessLogger.h"
#include "game/helper/remoteconfig/RuntimeInitializer.h"

namespace Tavrek::Helper::TavrekAccessLogger {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    engine::Log::Info("TavrekAccessLogger RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    Firebase::RuntimeInitializer::CreateFromTemplate("TavrekAccessLogger");
}

void RegisterAccessLoggerStartupHooks() {
    engine::StartupHooks::Register(engine::StartupStage::BeforeFirstScene,
                                   "Tavrek.Helper.TavrekAccessLogger.RuntimeInitializer.InitializeBeforeSceneLoad",
                                   &RuntimeInitializer::InitializeBeforeSceneLoad);
}

void RegisterAccessLoggerTemplates() {
    // This name must stay equal to the one InitializeBeforeSceneLoad passes to CreateFromTemplate.
    engine::Resources::Register("TavrekAccessLogger", [] {
        auto root = engine::SceneObject::CreateDetached("TavrekAccessLogger");
        root->AddComponent<TavrekAccessLogger>();
        return root;
    });
}

}  // namespace Tavrek::Helper::TavrekAccessLogger
