// GoogleMobileAdsClient: the one component the rest of the app uses for advertising.
//
// Lives on the root object "GoogleMobileAdsClient" (made from the resource-store template of
// that name by the ads start-up hook, RuntimeInitializer.h) and is kept across scene loads.
// It owns no ad objects: the ad SDK is driven by the GoogleMobileAdsManager on the object
// "GoogleMobileAdsManager", which this client instantiates from its template before its first
// frame and finds by name afterwards.
//
// - Awake: banner metrics from PlatformUtility (height 90 / 50 and margin 15 / 10
//   density-independent units on a tablet / phone, times the screen scale), the safe area's
//   bottom inset, and the "■ Display Info" log message.
// - Start: creates the manager (unless one exists) and loads the first interstitial 1 s of
//   real time later.
// - isReadyInterstitial(): the cadence. While Interstitial_on, every question counts:
//   "prefKeyHowManyCallInterstitial" + 1 is stored and saved at once; the answer is true only
//   from the Interstitial_startCount-th question on, with the manager holding a loaded ad.
// - callInterstitialAd(delay): one ad call. After `delay` s of real time: a 7 s game-time
//   time-out is armed, the music is muted, the manager is asked to show. The call ends when
//   the ad closes or, if it never opened, at the time-out; 1 s of real time after the end the
//   music is unmuted and CallBackAction runs. A call ends once only: a close or a time-out
//   that comes after the call has already ended (the other one came first) ends nothing, so
//   CallBackAction runs exactly once per call; and a time-out armed by an earlier call never
//   ends a later one.
// - Loads: 1 s after creation, interstitialRetryInterval() s after each close, and after each
//   failed load the next wait of the back-off table 1, 5, 20, 40, 60 (then 60 for ever; the
//   position never moves back in a run; DelayedCallTimeTable.h).
//
// The remote values (Interstitial_on, _startCount, _retryInterval) are read at each use from
// FirebaseRemoteConfigVariables; without the holder their defaults apply.
//
// Threading: main thread only. The manager hands the SDK's events over to the main thread
// before it calls the Admob* notifications below.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/ads/DelayedCallTimeTable.h"

namespace Tavrek::Helper::Ads {

class GoogleMobileAdsManager;

class GoogleMobileAdsClient : public engine::Cloneable<GoogleMobileAdsClient> {
  public:
    static constexpr std::string_view kObjectName = "GoogleMobileAdsClient";
    static constexpr std::string_view kManagerObjectName = "GoogleMobileAdsManager";
    static constexpr float kFirstLoadDelaySeconds = 1.0f;
    static constexpr float kTimeOutSeconds = 7.0f;
    static constexpr double kEndDelaySeconds = 1.0;

    // What to run when the current ad call ends; set by the caller before each call and kept.
    std::function<void()> CallBackAction;
    // An interstitial has opened since the last load began.
    bool isOpenAdmob = false;
    static constexpr std::string_view prefKeyHowManyCallInterstitial =
        "prefKeyHowManyCallInterstitial";
    int32_t delayedCallTimeTableIndex = 0;
    DelayedCallTimeTable delayedCallTimeTable = kDelayedCallTimeTable;
    // Banner band, in screen pixels: banner + margin + bottom inset.
    float bannerHeightInPixels = 0;
    bool isChangeBannerHeightInPixels = true;
    float safeAreaOffsetPixels = 0;
    float bannerMarginPixels = 0;
    // Told, on the main thread, each time the ads manager raises isChangeBannerHeightInPixels
    // for a loaded banner taller than the band (the game manager fits again at once).
    std::function<void()> onBannerHeightChanged;
    void BannerHeightChanged() {
        isChangeBannerHeightInPixels = true;
        if (onBannerHeightChanged) onBannerHeightChanged();
    }

    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    bool isReadyInterstitial();
    void callInterstitialAd(float delay);

    // Notifications from the manager, on the main thread.
    void AdmobInterstitialOnAdLoaded();
    void AdmobInterstitialOnAdOpening();
    void AdmobInterstitialOnAdFailedToLoad();
    void AdmobInterstitialOnAdClosed();

    // ---- Read-only views for tests and automation ----
    // An ad call has been made and has not ended yet.
    bool isAdCallInProgress() const { return callInProgress_; }
    // Calls made and calls ended in this run.
    int32_t adCallCount() const { return callCount_; }
    int32_t adCallEndCount() const { return endCount_; }

    // "bannerHeightInPixels", "bannerMarginPixels", "safeAreaOffsetPixels", "isOpenAdmob",
    // "delayedCallTimeTableIndex", "isAdCallInProgress", "adCallCount", "adCallEndCount", ...
    static void ExposeAutomationFields();

    std::string typeName() const override { return "GoogleMobileAdsClient"; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    bool interstitialOn() const;
    int64_t interstitialStartCount() const;
    int64_t interstitialRetryInterval() const;
    void OnInterstitialStart();
    void OnInterstitialEnd();
    static bool IsTablet();
    static float ScreenScale();
    static GoogleMobileAdsManager* FindManager();

    // Ends the current call, if one is in progress.
    void EndAd();

    engine::Routine loadInterstitialAd(float waitTime);
    engine::Routine _callInterstitialAd(float delay, int32_t call);
    engine::Routine WaitTimeOut(float waitTime, int32_t call);
    engine::Routine _EndAd();

    bool callInProgress_ = false;
    int32_t callCount_ = 0;
    int32_t endCount_ = 0;
};

}  // namespace Tavrek::Helper::Ads
