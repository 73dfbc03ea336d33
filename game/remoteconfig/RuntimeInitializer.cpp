/*
 * Connects the Firebase helper objects to engine start-up: templates and hooks are registered
 * first, and the before-first-scene hook then creates both objects by template name and sends the
 * user properties. The template names here and in the hook must stay identical.
 */
#include "game/remoteconfig/RuntimeInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/StartupHooks.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/startup/ServiceObjects.h"

namespace Tavrek::Helper::Firebase {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    engine::Log::Info("Firebase RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    if (!CreateFromTemplate("FirebaseAnalyticsUtility", "RuntimeInitializer")) return;
    // Stopping here leaves the analytics object created but skips its user properties as well.
    if (!CreateFromTemplate("FirebaseRemoteConfigVariables", "RuntimeInitializer")) return;
    FirebaseAnalyticsUtility* analytics = FirebaseAnalyticsUtility::Instance();
    // Creation can succeed without a live instance, so this is checked separately before the four
    // calls.
    if (!analytics) return;
    analytics->SetUserPropertyAppVersion();
    analytics->SetUserPropertyAspectRatio();
    analytics->SetUserPropertySinceFirstBoot();
    analytics->SetUserPropertyPlayTime();
}

void RuntimeInitializer::InitializeAfterSceneLoad() {
    engine::Log::Info("Firebase RuntimeInitializer::InitializeAfterSceneLoad() called.");
}

void RegisterFirebaseStartupHooks() {
    // Nothing is created at this point; the engine receives function pointers to call at each
    // stage.
    engine::StartupHooks::Register(
        engine::StartupStage::BeforeFirstScene,
        "Tavrek.Helper.Firebase.RuntimeInitializer.InitializeBeforeSceneLoad",
        &RuntimeInitializer::InitializeBeforeSceneLoad);
    engine::StartupHooks::Register(
        engine::StartupStage::AfterFirstScene,
        "Tavrek.Helper.Firebase.RuntimeInitializer.InitializeAfterSceneLoad",
        &RuntimeInitializer::InitializeAfterSceneLoad);
}

void RegisterFirebaseTemplates() {
    RegisterTemplate<FirebaseAnalyticsUtility>("FirebaseAnalyticsUtility");
    RegisterTemplate<FirebaseRemoteConfigVariables>("FirebaseRemoteConfigVariables");
}

}  // namespace Tavrek::Helper::Firebase
