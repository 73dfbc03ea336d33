// Sections: [lifecycle] [banner] [interstitial] [handlers] [remote values and units] [automation]
#include "game/ads/GoogleMobileAdsManager.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "game/ads/GoogleMobileAdsClient.h"
#include "game/core/BuildSettings.h"
#include "game/core/GameManager.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "services/ads/MobileAds.h"

namespace Tavrek::Helper::Ads {

namespace ads = services::ads;
using Tavrek::Fyndle17::BuildSettings;
using Tavrek::Fyndle17::GameManager;
using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;

namespace {

// Shared by banner and interstitial loads. An empty list yields a plain request that names no test
// device.
ads::AdRequest RequestNaming(const std::vector<std::string>& devices) {
    ads::AdRequest::Builder builder;
    for (const std::string& device : devices) builder.AddTestDevice(device);
    return builder.Build();
}

// Looked up afresh for each event, because the client may be gone by the time posted work runs.
// Null means there is nobody to tell.
GoogleMobileAdsClient* FindClient() {
    engine::SceneObject* object =
        engine::SceneObject::FindActive(GoogleMobileAdsClient::kObjectName);
    return object ? object->GetComponent<GoogleMobileAdsClient>() : nullptr;
}

}  // namespace

// ---- [lifecycle] ------------------------------------------------------------------------------

void GoogleMobileAdsManager::Awake() {
    engine::KeepAcrossLoads(sceneObject());
    // Done in Awake so that the child-directed tag is in place before Start initializes the
    // network, and so before a request can be made.
    if (const auto network = ads::MobileAds::Instance())
        network->SetRequestConfiguration({.tagForChildDirectedTreatment = true});
}

void GoogleMobileAdsManager::Start() {
    // Without a service the run goes on: RequestBanner and LoadInterstitial test the instance
    // again and leave before creating anything, so both ad pointers stay empty.
    if (const auto network = ads::MobileAds::Instance())
        network->Initialize(BuildSettings::Current().ads.appId);
    else
        engine::Log::Warning("GoogleMobileAdsManager: no ad service installed; no ads in this run");
}

// Each ad is told to destroy itself before its reference is released. Events already posted to the
// main thread test their handle to this manager before they touch it.
void GoogleMobileAdsManager::OnDestroy() {
    engine::Log::Info("OnDestroy");
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
    }
}

// ---- [banner] ---------------------------------------------------------------------------------

void GoogleMobileAdsManager::RequestBanner() {
    const std::string unit = BannerUnitId();
    engine::Log::Info("Use Banner UnitId:" + unit);
    const auto network = ads::MobileAds::Instance();
    if (!network) return;

    const engine::Rect safeArea = engine::Screen::safeArea();
    // A safe area without width falls back to the full screen width, so the banner is not sized
    // from 0.
    const float widthPixels =
        safeArea.width > 0 ? safeArea.width : static_cast<float>(engine::Screen::width());
    const float scale = network->DeviceScale();
    // The network wants density-independent units: 1080 pixels at scale 3 give 360, and at scale
    // 2.75 the cast cuts 392.7 down to 392. A scale of 0 gives width 0 instead of a division by
    // zero.
    const int widthDp = scale > 0 ? static_cast<int>(widthPixels / scale) : 0;
    ads::AdSize size = network->PortraitAnchoredAdaptiveBannerSize(widthDp);
    // The remote switch has the last word: when it is off, the adaptive size just computed is
    // replaced by the smart banner size.
    if (!useBannerAddaptive()) size = network->SmartBannerSize();

    // A repeated request replaces the banner, so the old view is destroyed first. A load event of
    // the old view that is still on its way is told apart by its id.
    if (bannerView) bannerView->Destroy();
    bannerView = network->CreateBannerView(unit, size, ads::AdPosition::Bottom);
    // The listener captures a handle and the ad's id, not the bare pointer or the view: it runs on
    // the SDK thread, and by the time its posted work runs the manager or the view may have
    // changed.
    const Self self(this);
    const uint64_t id = bannerView->id();
    bannerView->OnAdLoaded.AddListener([self, id] { BannerHandleOnAdLoaded(self, id); });
    // This listener and the three below only write to the log, so they need neither the handle nor
    // the id.
    bannerView->OnAdFailedToLoad.AddListener(&GoogleMobileAdsManager::BannerHandleOnAdFailedToLoad);
    bannerView->OnAdOpening.AddListener(&GoogleMobileAdsManager::BannerHandleOnAdOpened);
    bannerView->OnAdClosed.AddListener(&GoogleMobileAdsManager::BannerHandleOnAdClosed);
    bannerView->OnAdLeavingApplication.AddListener(
        &GoogleMobileAdsManager::BannerHandleOnAdLeavingApplication);
    // Comes after the listeners are added, so that an early answer cannot arrive unheard.
    bannerView->LoadAd(RequestNaming(BuildSettings::Current().ads.testDevices));
}

void GoogleMobileAdsManager::ShowBanner() {
    if (bannerView) bannerView->Show();
}

void GoogleMobileAdsManager::HideBanner() {
    if (bannerView) bannerView->Hide();
}

// ---- [interstitial] ---------------------------------------------------------------------------

void GoogleMobileAdsManager::LoadInterstitial() {
    // One interstitial exists at a time, and one that is loading, loaded or showing blocks a new
    // load. DropInterstitial has to clear it after a failure or a close before the next load can
    // do anything.
    if (interstitial) {
        engine::Log::Info("広告のロードをスキップ");
        return;
    }
    const std::string unit = InterstitialUnitId();
    engine::Log::Info("Use Interstitial UnitId:" + unit);
    const auto network = ads::MobileAds::Instance();
    if (!network) return;
    interstitial = network->CreateInterstitialAd(unit);
    // As with the banner, the events carry a handle and an id, so that a late event cannot be
    // taken for one of a newer ad.
    const Self self(this);
    const uint64_t id = interstitial->id();
    interstitial->OnAdLoaded.AddListener([self, id] { InterstitialHandleOnAdLoaded(self, id); });
    interstitial->OnAdFailedToLoad.AddListener(
        [self, id](const ads::AdFailedToLoadEventArgs& args) {
            InterstitialHandleOnAdFailedToLoad(self, id, args);
        });
    interstitial->OnAdOpening.AddListener([self, id] { InterstitialHandleOnAdOpening(self, id); });
    interstitial->OnAdClosed.AddListener([self, id] { InterstitialHandleOnAdClosed(self, id); });
    interstitial->OnAdLeavingApplication.AddListener(
        &GoogleMobileAdsManager::InterstitialHandleOnAdLeavingApplication);
    interstitial->LoadAd(RequestNaming(BuildSettings::Current().ads.InterstitialTestDevices()));
    engine::Log::Info("GoogleMobileAdsManager Load Interstitial: " + unit);
}

// False before the first load, while a load is running and after the ad has been dropped.
bool GoogleMobileAdsManager::IsReadyInterstitial() const {
    return interstitial && interstitial->IsLoaded();
}

// Returns false, with only a log line, when no ad is loaded. After Show the ad object is kept,
// because the close event still has to arrive through it; the close handler drops it.
bool GoogleMobileAdsManager::ShowInterstitial() {
    if (!IsReadyInterstitial()) {
        engine::Log::Info("GoogleMobileAdsManager 広告の準備ができていないので終了");
        return false;
    }
    engine::Log::Info("GoogleMobileAdsManager 広告を表示");
    interstitial->Show();
    return true;
}

// Drops the ad only if it is still the one the event came from. If an event of ad 4 is handled
// when ad 5 is held, the ids differ and ad 5 stays. With no ad held, nothing happens.
void GoogleMobileAdsManager::DropInterstitial(uint64_t id) {
    if (!interstitial || interstitial->id() != id) return;
    interstitial->Destroy();
    interstitial.reset();
}

// Takes a pointer to one of the client's notification methods, so the lookup and the null test
// stand in one place. Without a client the notification is dropped. Call it on the main thread
// only, hence from posted work.
void GoogleMobileAdsManager::TellClient(void (GoogleMobileAdsClient::*notification)()) {
    if (GoogleMobileAdsClient* client = FindClient()) (client->*notification)();
}

// ---- [handlers] -------------------------------------------------------------------------------
// Called on the SDK thread: only the log line here, everything else in the posted work.

void GoogleMobileAdsManager::BannerHandleOnAdLoaded(Self self, uint64_t ad) {
    engine::Log::Info("GoogleMobileAdsManager BannerHandleAdLoaded event received");
    engine::MainThread::Post([self, ad] {
        GoogleMobileAdsManager* manager = self.get();
        // Both the manager and the view are tested again here, since time has passed since the
        // event: a destroyed manager or a replaced banner makes the event void.
        if (!manager || !manager->bannerView || manager->bannerView->id() != ad) return;
        GoogleMobileAdsClient* client = FindClient();
        if (!client) return;
        const float height = manager->bannerView->GetHeightInPixels();
        // The band only grows: with a band of 150 pixels, a banner of 168 raises it to 168, while
        // one of 140 changes nothing. The new height is stored before the client is told, so that
        // its listener already reads the new value.
        if (height > client->bannerHeightInPixels) {
            client->bannerHeightInPixels = height;
            client->BannerHeightChanged();
        }
    });
}

// A failed banner is logged and nothing more; the back-off table serves the interstitial, not this
// path.
void GoogleMobileAdsManager::BannerHandleOnAdFailedToLoad(
    const ads::AdFailedToLoadEventArgs& args) {
    engine::Log::Info(
        "GoogleMobileAdsManager BannerHandleFailedToReceiveAd event received with message: " +
        args.message);
}

void GoogleMobileAdsManager::BannerHandleOnAdOpened() {
    engine::Log::Info("GoogleMobileAdsManager BannerHandleAdOpened event received");
}

void GoogleMobileAdsManager::BannerHandleOnAdClosed() {
    engine::Log::Info("GoogleMobileAdsManager BannerHandleAdClosed event received");
}

void GoogleMobileAdsManager::BannerHandleOnAdLeavingApplication() {
    engine::Log::Info("GoogleMobileAdsManager BannerHandleAdLeavingApplication event received");
}

// The id is not needed, because the ad is kept and the client only logs the event.
void GoogleMobileAdsManager::InterstitialHandleOnAdLoaded(Self self, uint64_t) {
    engine::Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdLoaded event received");
    engine::MainThread::Post([self] {
        if (self) TellClient(&GoogleMobileAdsClient::AdmobInterstitialOnAdLoaded);
    });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdFailedToLoad(
    Self self, uint64_t ad, const ads::AdFailedToLoadEventArgs& args) {
    // The message is logged at once and not carried into the posted work, as args is only a
    // reference belonging to the event.
    engine::Log::Info(
        "GoogleMobileAdsManager InterstitialHandleOnAdFailedToLoad event received with message: " +
        args.message);
    engine::MainThread::Post([self, ad] {
        if (!self) return;
        // The drop comes before the client is told, because the client answers by scheduling the
        // next load, and LoadInterstitial skips while an ad is held.
        self->DropInterstitial(ad);
        TellClient(&GoogleMobileAdsClient::AdmobInterstitialOnAdFailedToLoad);
    });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdOpening(Self self, uint64_t) {
    engine::Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdOpening event received");
    // Posted because the client's isOpenAdmob is read by its time-out on the main thread, and so
    // must be written there too.
    engine::MainThread::Post([self] {
        if (self) TellClient(&GoogleMobileAdsClient::AdmobInterstitialOnAdOpening);
    });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdClosed(Self self, uint64_t ad) {
    engine::Log::Info("GoogleMobileAdsManager InterstitialHandleOnAdClosed event received");
    engine::MainThread::Post([self, ad] {
        if (!self) return;
        // A shown interstitial cannot be shown again, so it is dropped first; the load that the
        // client then schedules creates a new one.
        self->DropInterstitial(ad);
        TellClient(&GoogleMobileAdsClient::AdmobInterstitialOnAdClosed);
    });
}

void GoogleMobileAdsManager::InterstitialHandleOnAdLeavingApplication() {
    engine::Log::Info(
        "GoogleMobileAdsManager InterstitialHandleOnAdLeavingApplication event received");
}

// ---- [remote values and units] ----------------------------------------------------------------

bool GoogleMobileAdsManager::isJP() {
    // Without a GameManager the answer is false, which selects the units for other languages.
    const GameManager* gm = GameManager::Instance();
    return gm && gm->isJA();
}

bool GoogleMobileAdsManager::useAdmobSampleBannerUnit() {
    return FirebaseRemoteConfigVariables::Banner_useTestId();
}

bool GoogleMobileAdsManager::useAdmobSampleInterstitialUnit() {
    return FirebaseRemoteConfigVariables::Interstitial_useTestId();
}

bool GoogleMobileAdsManager::useBannerAddaptive() {
    return FirebaseRemoteConfigVariables::Banner_adaptive();
}

std::string GoogleMobileAdsManager::BannerUnitId() {
    const auto& settings = BuildSettings::Current().ads;
    // The test switch is looked at before the language, so a sample unit is used on Japanese
    // devices too. The choice is made anew at each request, so a changed remote value applies from
    // the next banner on.
    if (useAdmobSampleBannerUnit()) return settings.sampleBannerUnitId;
    return isJP() ? settings.bannerUnitIdJa : settings.bannerUnitIdOther;
}

std::string GoogleMobileAdsManager::InterstitialUnitId() {
    const auto& settings = BuildSettings::Current().ads;
    // Same order as for the banner, but with its own switch, so either kind of ad can use its
    // sample unit alone.
    if (useAdmobSampleInterstitialUnit()) return settings.sampleInterstitialUnitId;
    return isJP() ? settings.interstitialUnitIdJa : settings.interstitialUnitIdOther;
}

// ---- [automation] -----------------------------------------------------------------------------

void GoogleMobileAdsManager::ExposeAutomationFields() {
    using M = GoogleMobileAdsManager;
    // Only computed views are exposed, so automation can read the state of the ads but not change
    // it here.
    engine::automation::ExposeFields<M>(
        "GoogleMobileAdsManager",
        {
            {"hasBannerView", [](const M& m) { return nlohmann::json(m.hasBannerView()); }},
            {"hasInterstitial", [](const M& m) { return nlohmann::json(m.hasInterstitial()); }},
            {"isReadyInterstitial",
             [](const M& m) { return nlohmann::json(m.IsReadyInterstitial()); }},
        });
}

}  // namespace Tavrek::Helper::Ads
