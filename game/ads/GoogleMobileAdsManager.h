// GoogleMobileAdsManager: the only component that talks to the ad service
// (services::ads::MobileAds) for the banner and the interstitials.
//
// Lives on the root object "GoogleMobileAdsManager", which the ads client instantiates from
// the template of that name before its first frame; kept across scene loads. It has no cadence
// and no retries: the client (GoogleMobileAdsClient.h) decides when to load and show.
//
// - Awake: the request configuration, tagged as directed at children, before any request.
// - Start: the service is initialised with the build's app id (not awaited).
// - RequestBanner: unit by the remote values and the language (the sample unit when
//   Banner_useTestId, else the Japanese or the other unit), "Use Banner UnitId:" logged, the
//   adaptive size for the safe area's width in density-independent units (the screen's width
//   when the safe area has none) or, unless Banner_adaptive, the smart size; a bottom banner
//   view loaded with a request naming every test device of the build settings.
// - LoadInterstitial: nothing but "広告のロードをスキップ" while one is held; else a new
//   interstitial for the unit chosen the same way, loaded with the test devices meant for
//   interstitials. ShowInterstitial shows it when it has loaded (true), else logs and answers
//   false.
// - Events: each handler writes its log line where the service calls it, on the SDK thread,
//   and hands the rest to the main thread (engine::MainThread::Post), in event order: there a
//   failed or closed interstitial is destroyed and let go (before the client hears of it, so a
//   load the client starts from its notification makes a new one), and the client's
//   notification is called if the object "GoogleMobileAdsClient" is alive. A loaded banner
//   taller than the client's bannerHeightInPixels raises it and the client's change flag, also
//   on the main thread. Events of an ad the manager no longer holds change nothing of the
//   one it holds now.
// - OnDestroy: "OnDestroy" logged; banner and interstitial destroyed.
//
// Without an installed ad service (ads switched off for the run) every operation does nothing
// but its log line: no banner, no interstitial ever loads, so the client never finds one
// ready.
//
// Threading: every member runs on the main thread, except the Handle* functions, which the
// service calls on its SDK thread and which touch nothing of the main thread themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace services::ads {
class BannerView;
class InterstitialAd;
class MobileAds;
struct AdFailedToLoadEventArgs;
}  // namespace services::ads

namespace Tavrek::Helper::Ads {

class GoogleMobileAdsClient;

class GoogleMobileAdsManager : public engine::Cloneable<GoogleMobileAdsManager> {
  public:
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void LoadInterstitial();
    // An interstitial is held and has loaded.
    bool IsReadyInterstitial() const;
    bool ShowInterstitial();

    bool hasBannerView() const { return bannerView != nullptr; }
    bool hasInterstitial() const { return interstitial != nullptr; }
    const std::shared_ptr<services::ads::BannerView>& banner() const { return bannerView; }

    // The unit ids chosen by the remote values and the language.
    static std::string BannerUnitId();
    static std::string InterstitialUnitId();

    // "hasBannerView", "hasInterstitial", "isReadyInterstitial".
    static void ExposeAutomationFields();

    std::string typeName() const override { return "GoogleMobileAdsManager"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    static bool isJP();
    static bool useAdmobSampleBannerUnit();
    static bool useAdmobSampleInterstitialUnit();
    static bool useBannerAddaptive();

    // SDK thread: the log line, then the rest handed to the main thread, where `self` is
    // tested before anything of it is touched. `ad` is the id of the ad the event is about.
    using Self = engine::Ref<GoogleMobileAdsManager>;
    static void BannerHandleOnAdLoaded(Self self, uint64_t ad);
    static void BannerHandleOnAdFailedToLoad(const services::ads::AdFailedToLoadEventArgs& args);
    static void BannerHandleOnAdOpened();
    static void BannerHandleOnAdClosed();
    static void BannerHandleOnAdLeavingApplication();
    static void InterstitialHandleOnAdLoaded(Self self, uint64_t ad);
    static void InterstitialHandleOnAdFailedToLoad(
        Self self, uint64_t ad, const services::ads::AdFailedToLoadEventArgs& args);
    static void InterstitialHandleOnAdOpening(Self self, uint64_t ad);
    static void InterstitialHandleOnAdClosed(Self self, uint64_t ad);
    static void InterstitialHandleOnAdLeavingApplication();

    // Main thread: destroys and lets go of the held interstitial if it is the ad `id`.
    void DropInterstitial(uint64_t id);
    // Main thread: calls `notification` on the live client, if any.
    static void TellClient(void (GoogleMobileAdsClient::*notification)());

    std::shared_ptr<services::ads::BannerView> bannerView;
    std::shared_ptr<services::ads::InterstitialAd> interstitial;
};

}  // namespace Tavrek::Helper::Ads
