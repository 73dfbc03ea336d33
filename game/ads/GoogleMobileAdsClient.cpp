// Sections: [creation and first frame] [cadence] [one ad call] [loads and notifications]
//           [remote values and sound] [automation]
#include "game/ads/GoogleMobileAdsClient.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "game/ads/GoogleMobileAdsManager.h"
#include "game/core/GameManager.h"
#include "game/platform/PlatformUtility.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/startup/ServiceObjects.h"

namespace Tavrek::Helper::Ads {

using Tavrek::Fyndle17::GameManager;
using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;

namespace {

// Banner and margin in density-independent units, phone and tablet.
constexpr float kPhoneBannerUnits = 50;
constexpr float kTabletBannerUnits = 90;
constexpr float kPhoneMarginUnits = 10;
constexpr float kTabletMarginUnits = 15;

std::string RectText(engine::Rect r) {
    return "(x:" + engine::FormatFloat(r.x) + ", y:" + engine::FormatFloat(r.y) +
           ", width:" + engine::FormatFloat(r.width) + ", height:" + engine::FormatFloat(r.height) +
           ")";
}

}  // namespace

// ---- [creation and first frame] ---------------------------------------------------------------

void GoogleMobileAdsClient::Awake() {
    // Calls in progress, their waits and the back-off position all live on this object, and the
    // manager finds it by name, so it has to outlast a scene change.
    engine::KeepAcrossLoads(sceneObject());

    const bool tablet = IsTablet();
    const float scale = ScreenScale();
    // Density-independent units times the scale give pixels: a phone at scale 3 gets a height of
    // 50 * 3 = 150 and a margin of 10 * 3 = 30, a tablet at scale 2 gets 180 and 30. The height is
    // a first estimate, since a loaded banner that turns out taller replaces it.
    bannerHeightInPixels = scale * (tablet ? kTabletBannerUnits : kPhoneBannerUnits);
    bannerMarginPixels = scale * (tablet ? kTabletMarginUnits : kPhoneMarginUnits);
    const engine::Rect safeArea = engine::Screen::safeArea();
    // A safe area that starts at 0 or below leaves the inset at its default of 0, so it is never
    // negative.
    if (safeArea.y > 0) safeAreaOffsetPixels = safeArea.y;

    engine::Log::Info(
        "■ Display Info\n"
        "Screensize: " +
        std::to_string(engine::Screen::width()) + "," + std::to_string(engine::Screen::height()) +
        "\n"
        "SafeArea: " +
        RectText(safeArea) +
        "\n"
        "ScreenScale: " +
        engine::FormatFloat(scale) +
        "\n"
        "DefaultBannerHeightInPixels: " +
        engine::FormatFloat(bannerHeightInPixels) +
        "\n"
        "bannerMarginPixels: " +
        engine::FormatFloat(bannerMarginPixels) +
        "\n"
        "safeAreaOffsetPixels: " +
        engine::FormatFloat(safeAreaOffsetPixels) + "\n");
}

// The first load is scheduled only when this call has created the manager. With a manager already
// active, or with no template to make one from, no routine starts.
void GoogleMobileAdsClient::Start() {
    if (engine::SceneObject::FindActive(kManagerObjectName)) return;
    // Without the manager no ad can load: every question of the cadence answers false.
    if (!CreateFromTemplate(kManagerObjectName, "GoogleMobileAdsClient")) return;
    StartRoutine(loadInterstitialAd(kFirstLoadDelaySeconds));
}

// Looks the manager up at each use instead of keeping a pointer that could outlive the object. The
// result is null when the object or its component is absent, so callers test it before use.
GoogleMobileAdsManager* GoogleMobileAdsClient::FindManager() {
    engine::SceneObject* object = engine::SceneObject::FindActive(kManagerObjectName);
    return object ? object->GetComponent<GoogleMobileAdsManager>() : nullptr;
}

void GoogleMobileAdsClient::RequestBanner() {
    if (GoogleMobileAdsManager* manager = FindManager()) manager->RequestBanner();
}

// Without a banner view the call is dropped, not remembered: RequestBanner has to come first.
void GoogleMobileAdsClient::ShowBanner() {
    if (GoogleMobileAdsManager* manager = FindManager(); manager && manager->hasBannerView())
        manager->ShowBanner();
}

void GoogleMobileAdsClient::HideBanner() {
    if (GoogleMobileAdsManager* manager = FindManager(); manager && manager->hasBannerView())
        manager->HideBanner();
}

// ---- [cadence] --------------------------------------------------------------------------------

bool GoogleMobileAdsClient::isReadyInterstitial() {
    // Leaves before the counter is touched, so questions asked while interstitials are switched
    // off do not bring the first ad nearer.
    if (!interstitialOn()) return false;
    const int32_t n = engine::Prefs::GetInt(prefKeyHowManyCallInterstitial, 0) + 1;
    engine::Prefs::SetInt(prefKeyHowManyCallInterstitial, n);
    engine::Prefs::Save();
    engine::Log::Info("GoogleMobileAdsClient howManyCallInterstitial:" + std::to_string(n));
    // With a start count of 3, the first two questions store 1 and 2 and answer false; the third
    // stores 3, and 3 > 3 is false, so the manager decides. The comparison is made in 64 bits
    // because the remote value is that wide. The count has already been saved here, so a question
    // counts even when no ad is loaded.
    if (interstitialStartCount() > static_cast<int64_t>(n)) return false;
    GoogleMobileAdsManager* manager = FindManager();
    return manager && manager->IsReadyInterstitial();
}

// ---- [one ad call] ----------------------------------------------------------------------------

void GoogleMobileAdsClient::callInterstitialAd(float delay) {
    // The number is raised before the routine starts and handed over by value, so that each
    // time-out keeps the number of its own call. The call counts as in progress during the delay
    // too.
    ++callCount_;
    callInProgress_ = true;
    StartRoutine(_callInterstitialAd(delay, callCount_));
}

engine::Routine GoogleMobileAdsClient::_callInterstitialAd(float delay, int32_t call) {
    co_await engine::WaitRealSeconds{delay};
    // Armed before the show, so that a call whose ad never opens still has something to end it.
    // The 7 s start after the delay: with a delay of 0.5 s the time-out comes no sooner than 7.5 s
    // after the call.
    StartRoutine(WaitTimeOut(kTimeOutSeconds, call));
    engine::Log::Info("GoogleMobileAdsClient 広告を呼び出し");
    OnInterstitialStart();
    // A show that fails leaves the end to the time-out.
    if (GoogleMobileAdsManager* manager = FindManager()) manager->ShowInterstitial();
}

engine::Routine GoogleMobileAdsClient::WaitTimeOut(float waitTime, int32_t call) {
    // Counts game time, whereas the delay before the ad and the wait after its end count real
    // time.
    co_await engine::WaitSeconds{waitTime};
    // A call that has ended already (closed in time) or a later call is not this time-out's.
    if (call != callCount_ || !callInProgress_) co_return;
    if (isOpenAdmob) co_return;  // the close ends it
    engine::Log::Info("GoogleMobileAdsClient WaitTimeOut");
    EndAd();
}

// Reached from both the close and the time-out. The flag is cleared before anything else happens,
// so whichever comes second stops at the first test. endCount_ rises here, one second before the
// callback runs.
void GoogleMobileAdsClient::EndAd() {
    if (!callInProgress_) return;
    callInProgress_ = false;
    ++endCount_;
    engine::Log::Info("GoogleMobileAdsClient EndAd");
    StartRoutine(_EndAd());
}

engine::Routine GoogleMobileAdsClient::_EndAd() {
    co_await engine::WaitRealSeconds{kEndDelaySeconds};
    // The music comes back before the callback, so the callback already finds it unmuted.
    // CallBackAction is read only after the wait, and an empty one is skipped because calling an
    // empty std::function throws.
    OnInterstitialEnd();
    if (CallBackAction) CallBackAction();
}

// ---- [loads and notifications] ----------------------------------------------------------------

engine::Routine GoogleMobileAdsClient::loadInterstitialAd(float waitTime) {
    co_await engine::WaitRealSeconds{waitTime};
    // Cleared after the wait, just as the new load begins. A value left over from the previous ad
    // would make WaitTimeOut believe that the next one had opened.
    isOpenAdmob = false;
    if (GoogleMobileAdsManager* manager = FindManager())
        manager->LoadInterstitial();
    else
        engine::Log::Info("GoogleMobileAdsClient 広告マネージャーがいないのでスキップ");
}

// Nothing is recorded here: isReadyInterstitial asks the manager itself whether the ad is loaded.
void GoogleMobileAdsClient::AdmobInterstitialOnAdLoaded() {
    engine::Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdLoaded");
}

// From here on the time-out no longer ends the call; AdmobInterstitialOnAdClosed does.
void GoogleMobileAdsClient::AdmobInterstitialOnAdOpening() {
    engine::Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdOpening");
    isOpenAdmob = true;
}

void GoogleMobileAdsClient::AdmobInterstitialOnAdFailedToLoad() {
    engine::Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdFailedToLoad");
    // NextDelay also moves the position on: at position 0 it returns 1 s and leaves 1, so the next
    // failure waits 5 s. The manager has dropped the failed ad before this call, otherwise the new
    // load would be skipped.
    StartRoutine(loadInterstitialAd(NextDelay(delayedCallTimeTable, delayedCallTimeTableIndex)));
}

void GoogleMobileAdsClient::AdmobInterstitialOnAdClosed() {
    engine::Log::Info("GoogleMobileAdsClient AdmobInterstitialOnAdClosed");
    EndAd();
    // Read at the moment of the close, so a remote value fetched during the run applies from the
    // next close on. The load is scheduled even if the time-out had already ended the call.
    const int64_t r = interstitialRetryInterval();
    engine::Log::Info(std::to_string(r) + "秒後に読み込み");
    StartRoutine(loadInterstitialAd(static_cast<float>(r)));
}

// ---- [remote values and sound] ----------------------------------------------------------------

bool GoogleMobileAdsClient::interstitialOn() const {
    return FirebaseRemoteConfigVariables::Interstitial_on();
}

int64_t GoogleMobileAdsClient::interstitialStartCount() const {
    return FirebaseRemoteConfigVariables::Interstitial_startCount();
}

int64_t GoogleMobileAdsClient::interstitialRetryInterval() const {
    return FirebaseRemoteConfigVariables::Interstitial_retryInterval();
}

// Without a GameManager there is no music to mute, and the ad call goes on all the same.
// OnInterstitialEnd is the counterpart.
void GoogleMobileAdsClient::OnInterstitialStart() {
    if (GameManager* gm = GameManager::Instance()) gm->muteBGM();
}

void GoogleMobileAdsClient::OnInterstitialEnd() {
    if (GameManager* gm = GameManager::Instance()) gm->unmuteBGM();
}

bool GoogleMobileAdsClient::IsTablet() {
    return PlatformUtility::IsTablet();
}

float GoogleMobileAdsClient::ScreenScale() {
    return PlatformUtility::ScreenScale();
}

// ---- [automation] -----------------------------------------------------------------------------

void GoogleMobileAdsClient::ExposeAutomationFields() {
    using engine::automation::Member;
    using Self = GoogleMobileAdsClient;
    // The entries written as lambdas take a const object and only compute a value, which suits the
    // private counters. The callback is reported as set or not set, since a function has no JSON
    // form.
    engine::automation::ExposeFields<Self>(
        "GoogleMobileAdsClient",
        {
            Member("isOpenAdmob", &Self::isOpenAdmob),
            Member("delayedCallTimeTableIndex", &Self::delayedCallTimeTableIndex),
            Member("bannerHeightInPixels", &Self::bannerHeightInPixels),
            Member("bannerMarginPixels", &Self::bannerMarginPixels),
            Member("safeAreaOffsetPixels", &Self::safeAreaOffsetPixels),
            Member("isChangeBannerHeightInPixels", &Self::isChangeBannerHeightInPixels),
            {"hasCallBackAction",
             [](const Self& c) { return nlohmann::json(static_cast<bool>(c.CallBackAction)); }},
            {"isAdCallInProgress", [](const Self& c) { return nlohmann::json(c.callInProgress_); }},
            {"adCallCount", [](const Self& c) { return nlohmann::json(c.callCount_); }},
            {"adCallEndCount", [](const Self& c) { return nlohmann::json(c.endCount_); }},
        });
}

}  // namespace Tavrek::Helper::Ads
