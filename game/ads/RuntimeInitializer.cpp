/*
 * Supplies the ads part of the start-up: one function registers the templates the ads objects are
 * made from, the other the two hooks that run around the first scene load. The first hook creates
 * only the client, by the template's name, so the templates have to be registered before that hook
 * runs.
 */
#include "game/ads/RuntimeInitializer.h"

#include "engine/core/Log.h"
#include "engine/core/StartupHooks.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "game/startup/ServiceObjects.h"

namespace Tavrek::Helper::Ads {

void RuntimeInitializer::InitializeBeforeSceneLoad() {
    engine::Log::Info("Ads RuntimeInitializer::InitializeBeforeSceneLoad() called.");
    CreateFromTemplate(GoogleMobileAdsClient::kObjectName, "RuntimeInitializer");
}

void RuntimeInitializer::InitializeAfterSceneLoad() {
    engine::Log::Info("Ads RuntimeInitializer::InitializeAfterSceneLoad() called.");
}

void RegisterAdsStartupHooks() {
    engine::StartupHooks::Register(engine::StartupStage::BeforeFirstScene,
                                   "Tavrek.Helper.Ads.RuntimeInitializer.InitializeBeforeSceneLoad",
                                   &RuntimeInitializer::InitializeBeforeSceneLoad);
    // The hook functions are private; naming them here works because this function is a friend of
    // the class.
    engine::StartupHooks::Register(engine::StartupStage::AfterFirstScene,
                                   "Tavrek.Helper.Ads.RuntimeInitializer.InitializeAfterSceneLoad",
                                   &RuntimeInitializer::InitializeAfterSceneLoad);
}

void RegisterAdsTemplates() {
    RegisterTemplate<GoogleMobileAdsClient>(GoogleMobileAdsClient::kObjectName);
    // The name comes from the client's constant, so the template and the client's use of it cannot
    // drift apart.
    RegisterTemplate<GoogleMobileAdsManager>(GoogleMobileAdsClient::kManagerObjectName);
    GoogleMobileAdsClient::ExposeAutomationFields();
    GoogleMobileAdsManager::ExposeAutomationFields();
}

}  // namespace Tavrek::Helper::Ads
