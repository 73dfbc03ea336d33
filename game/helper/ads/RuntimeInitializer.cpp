/*
 * Sets up the advertising objects at start-up. The template function registers one template for
 * the client and one for the manager, each building a detached object with a single component, and
 * the hook function registers one function for the stage before the first scene and one for the
 * stage after it. The earlier hook creates the client from its template by name.
 */
#include "game/helper/ads/RuntimeInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StartupHooks.h"
#include "game/helper/ads/GoogleMobileAdsClient.h"
#include "game/helper/ads/GoogleMobileAdsManager.h"
#include "game/helper/remoteconfig/RuntimeInitializer.h"

namespace Tavrek::Helper::Ads {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    engine::Log::Info("Ads RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    Tavrek::Helper::Firebase::RuntimeInitializer::CreateFromTemplate(GoogleMobileAdsClient::kObjectName);
}

// Creates nothing; it only marks this stage in the log.
void RuntimeInitializer::InitializeAfterSceneLoad() {
    engine::Log::Info("Ads RuntimeInitializer::InitializeAfterSceneLoad() called.");
}

void RegisterAdsStartupHooks() {
    engine::StartupHooks::Register(engine::StartupStage::BeforeFirstScene,
                                   "Tavrek.Helper.Ads.RuntimeInitializer.InitializeBeforeSceneLoad",
                                   &RuntimeInitializer::InitializeBeforeSceneLoad);
    engine::StartupHooks::Register(engine::StartupStage::AfterFirstScene,
                                   "Tavrek.Helper.Ads.RuntimeInitializer.InitializeAfterSceneLoad",
                                   &RuntimeInitializer::InitializeAfterSceneLoad);
}

void RegisterAdsTemplates() {
    engine::Resources::Register(std::string(GoogleMobileAdsClient::kObjectName), [] {
        auto root = engine::SceneObject::CreateDetached(std::string(GoogleMobileAdsClient::kObjectName));
        root->AddComponent<GoogleMobileAdsClient>();
        return root;
    });
    // The hooks here create only the client; the manager's template is registered under its own
    // name but not instantiated by them.
    engine::Resources::Register(std::string(GoogleMobileAdsClient::kManagerObjectName), [] {
        auto root = engine::SceneObject::CreateDetached(std::string(GoogleMobileAdsClient::kManagerObjectName));
        root->AddComponent<GoogleMobileAdsManager>();
        return root;
    });
    GoogleMobileAdsClient::ExposeAutomationFields();
    GoogleMobileAdsManager::ExposeAutomationFields();
}

}  // namespace Tavrek::Helper::Ads
