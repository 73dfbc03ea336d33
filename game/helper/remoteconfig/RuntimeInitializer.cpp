/*
 * Sets up the Firebase helper objects in two phases. Registration gives the resource store a
 * builder for each object and gives the engine one hook per stage. Later the before-first-scene
 * hook looks the templates up by name, clones them and sends four user properties through the
 * analytics instance. The names link the two phases, so the templates must be registered before
 * the hook runs, and both sides must spell them alike.
 */
#include "game/helper/remoteconfig/RuntimeInitializer.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "game/helper/analytics/FirebaseAnalyticsUtility.h"
#include "game/helper/remoteconfig/FirebaseRemoteConfigVariables.h"

namespace Tavrek::Helper::Firebase {

engine::SceneObject* RuntimeInitializer::CreateFromTemplate(std::string_view name) {
    const engine::SceneObject* source = engine::Resources::Load(name);
    if (!source) {
        engine::Log::Error("RuntimeInitializer: no object template named '" + std::string(name) + "'");
        return nullptr;
    }
    // Before the first scene there is no active scene to take new roots; the persistent scene
    // is where these objects end up anyway.
    engine::Scene* active = engine::SceneManager::activeScene();
    if (!active) engine::SceneManager::SetActiveScene(&engine::SceneManager::persistentScene());
    engine::SceneObject& copy = engine::Instantiate(*source);
    // Puts back the null found above, so that later start-up code still sees no active scene. A
    // scene that was already active is left as it was.
    if (!active) engine::SceneManager::SetActiveScene(nullptr);
    copy.transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    copy.transform().SetLocalRotation(engine::Quaternion{});
    copy.SetName(std::string(name));
    return &copy;
}

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    engine::Log::Info("Firebase RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    // The order decides what survives a failure: without the analytics template nothing is
    // created, while without the configuration template the analytics object already exists but
    // its user properties are not sent.
    if (!CreateFromTemplate("FirebaseAnalyticsUtility")) return;
    if (!CreateFromTemplate("FirebaseRemoteConfigVariables")) return;
    // A created object does not prove that an instance is live, so the lookup has its own null
    // check.
    FirebaseAnalyticsUtility* analytics = FirebaseAnalyticsUtility::Instance();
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
    engine::StartupHooks::Register(engine::StartupStage::BeforeFirstScene,
                                   "Tavrek.Helper.Firebase.RuntimeInitializer.InitializeBeforeSceneLoad",
                                   &RuntimeInitializer::InitializeBeforeSceneLoad);
    // This hook only logs, so nothing depends on its running.
    engine::StartupHooks::Register(engine::StartupStage::AfterFirstScene,
                                   "Tavrek.Helper.Firebase.RuntimeInitializer.InitializeAfterSceneLoad",
                                   &RuntimeInitializer::InitializeAfterSceneLoad);
}

void RegisterFirebaseTemplates() {
    engine::Resources::Register("FirebaseAnalyticsUtility", [] {
        auto root = engine::SceneObject::CreateDetached("FirebaseAnalyticsUtility");
        root->AddComponent<FirebaseAnalyticsUtility>();
        return root;
    });
    engine::Resources::Register("FirebaseRemoteConfigVariables", [] {
        auto root = engine::SceneObject::CreateDetached("FirebaseRemoteConfigVariables");
        root->AddComponent<FirebaseRemoteConfigVariables>();
        return root;
    });
}

}  // namespace Tavrek::Helper::Firebase
