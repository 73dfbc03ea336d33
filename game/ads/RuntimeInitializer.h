// RuntimeInitializer (ads): the start-up hook that creates the ads client before the first
// scene loads.
//
// Before the first scene: logs "Ads RuntimeInitializer::InitializeBeforeSceneLoad() called."
// and creates "GoogleMobileAdsClient" from the resource store's template of that name, a root
// object of the persistent scene named as its template (the client keeps itself there and, on
// its first frame, creates the manager from the template "GoogleMobileAdsManager"). After the
// first scene: logs "Ads RuntimeInitializer::InitializeAfterSceneLoad() called.".
//
// Registration is explicit, as for the remote-configuration hook (see
// game/remoteconfig/RuntimeInitializer.h for why; the templates and the objects made from them
// go through game/startup/ServiceObjects.h):
//   RegisterAdsTemplates();      // "GoogleMobileAdsClient" and "GoogleMobileAdsManager"
//   RegisterAdsStartupHooks();   // both hooks, before Engine::Boot
// A missing template logs an error and leaves the run without ads.
//
// Main thread only.
#pragma once

namespace Tavrek::Helper::Ads {

class RuntimeInitializer {
  public:
    RuntimeInitializer() = delete;

  private:
    friend void RegisterAdsStartupHooks();

    static void InitializeBeforeSceneLoad();
    static void InitializeAfterSceneLoad();
};

// Registers the before-first-scene and after-first-scene hooks with engine::StartupHooks.
void RegisterAdsStartupHooks();

// Registers the templates "GoogleMobileAdsClient" and "GoogleMobileAdsManager" (one root
// object each, holding the component of the same name) and the fields automation reads.
void RegisterAdsTemplates();

}  // namespace Tavrek::Helper::Ads
