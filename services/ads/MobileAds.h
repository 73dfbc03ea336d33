// MobileAds: the ad service as the game uses it: the request configuration, initialisation,
// the device scale and banner sizes, banner views, interstitials and the one rewarded-video
// object, and their events.
//
//     namespace ads = services::ads;
//     std::shared_ptr<ads::MobileAds> network = ads::MobileAds::Instance();   // may be empty
//     network->SetRequestConfiguration({.tagForChildDirectedTreatment = true});
//     network->Initialize(appId);
//     const int widthDp = static_cast<int>(safeWidthPixels / network->DeviceScale());
//     auto banner = network->CreateBannerView(unitId,
//     network->PortraitAnchoredAdaptiveBannerSize(widthDp),
//                                             ads::AdPosition::Bottom);
//     banner->OnAdLoaded.AddListener([] { /* SDK thread */ engine::MainThread::Post([] { ... });
//     });
//     banner->LoadAd(ads::AdRequest::Builder().AddTestDevice("DEVICE-1").AddTestDevice("DEVICE-2").Build());
//
//     auto interstitial = network->CreateInterstitialAd(unitId);
//     interstitial->OnAdClosed.AddListener([] { ... });
//     interstitial->LoadAd(request);
//     if (interstitial->IsLoaded()) interstitial->Show();
//     interstitial->Destroy();                                  // explicit, also from the SDK
//     thread
//
// The process-wide instance: the app installs the backend it runs with (SetInstance) and takes
// it down at the end; game code asks Instance(), which is empty when no ad service is installed
// (ads switched off: the game then shows none). Backends: EmulatedAdNetwork (the app's default,
// a network emulated on this machine that draws its ads in the window) and ScriptedAdNetwork
// (tests: every answer and event chosen by the test).
//
// Objects and handles: CreateBannerView and CreateInterstitialAd make a new ad each call;
// RewardBasedVideo() is the one rewarded-video object of the network (the same every call).
// Handles are shared pointers; an ad lives as long as someone holds it, but Destroy() is what
// ends it: a destroyed ad loads, shows and reports nothing more and its banner leaves the
// screen. An ad whose network has shut down is inert in the same way.
//
// Life of an ad (state()):
//   Idle --LoadAd--> Loading --loaded--> Loaded --Show (full-screen)--> Showing --closed--> Used
//                             \-failed--> Failed --LoadAd--> Loading ...
// A load while one is in flight is ignored; a banner or rewarded video may be loaded again
// after it has loaded (a new ad replaces the old); an interstitial shows once (Used), then
// the game creates the next one. The rewarded video goes back to Idle when it closes. Show on
// a full-screen ad that is not Loaded does nothing (traced); only one full-screen ad shows at
// a time. A banner is on screen while it is Loaded and not hidden (no show call is needed);
// Hide and Show toggle that. IsLoaded is true in Loaded only.
//
// Threading: every operation may be called from any thread (typically the main thread; a
// handler on the SDK thread may Destroy its ad). Events are delivered on the network's SDK
// thread, one at a time, in the order the network produced them, and never on the main
// thread; an ad's state has changed when its event's listeners run (IsLoaded is true inside
// OnAdLoaded). See AdEvent.h for what a listener may do. In a headless run on the manual clock
// each event counts as background work of the main thread (engine::MainThread), so what a
// listener posts lands in the same frame in every run.
//
// Trace: every operation and every event is traced as ads.* (docs/ads.md lists them):
// ads.configure, ads.initialize, ads.<format>.create/request/loaded/failed/..., with the ad's
// id (1, 2, ... in creation order over the process) and unit.
//
// Errors: nothing here throws. A request the network cannot take (an empty unit id, an
// invalid size) fails its load with AdErrorCode::InvalidRequest through OnAdFailedToLoad.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/ads/AdEvent.h"
#include "services/ads/AdTypes.h"

namespace services::ads {

class MobileAds;
class SdkThread;

enum class AdEventKind {
    Loaded,
    FailedToLoad,
    Opening,
    Started,
    Rewarded,
    Closed,
    LeavingApplication
};
// "loaded", "failed", "opening", "started", "rewarded", "closed", "leftApplication"
std::string_view ToString(AdEventKind kind);

enum class AdState { Idle, Loading, Loaded, Failed, Showing, Used, Destroyed };
std::string_view ToString(AdState state);

// One operation asked of the network, as backends see it (the scripted network records them).
// Queries (IsLoaded, state, sizes) are not operations.
struct AdCall {
    enum class Op {
        Configure,
        Initialize,
        CreateBanner,
        CreateInterstitial,
        Load,
        Show,
        Hide,
        Destroy
    };
    Op op = Op::Configure;
    AdFormat format = AdFormat::Banner;        // of the ad (Configure, Initialize: unused)
    uint64_t ad = 0;                           // the ad's id; 0 for Configure and Initialize
    std::string adUnitId;                      // Create*, Load
    AdSize size;                               // CreateBanner
    AdPosition position = AdPosition::Bottom;  // CreateBanner
    std::vector<std::string> testDevices;      // Load
    RequestConfiguration configuration;        // Configure
    std::string appId;                         // Initialize
    bool onSdkThread = false;                  // where the caller was
};
std::string_view ToString(AdCall::Op op);

// What the three kinds of ad share.
class Ad : public std::enable_shared_from_this<Ad> {
  public:
    virtual ~Ad() = default;
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    AdFormat format() const { return format_; }
    // 1, 2, ... in creation order over the process (all formats, all networks).
    uint64_t id() const { return id_; }
    // The unit given at creation (the rewarded video: of its latest load).
    std::string adUnitId() const;
    AdState state() const;
    bool IsLoaded() const { return state() == AdState::Loaded; }
    bool isDestroyed() const { return state() == AdState::Destroyed; }

    // Delivered on the SDK thread.
    AdEvent<> OnAdLoaded;
    AdEvent<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    AdEvent<> OnAdOpening;
    AdEvent<> OnAdClosed;
    AdEvent<> OnAdLeavingApplication;

  protected:
    struct Key {};  // only MobileAds makes ads
    Ad(AdFormat format, std::string adUnitId, std::weak_ptr<MobileAds> network);
    std::shared_ptr<MobileAds> network() const { return network_.lock(); }
    void DestroyAd();

    // Guards the state here and in the derived ads.
    mutable std::mutex mutex_;
    AdState state_ = AdState::Idle;

  private:
    friend class MobileAds;
    const AdFormat format_;
    const uint64_t id_;
    const std::weak_ptr<MobileAds> network_;
    std::string adUnitId_;
};

class BannerView final : public Ad {
  public:
    BannerView(Key, std::string adUnitId, AdSize size, AdPosition position,
               std::weak_ptr<MobileAds> network);

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    // The banner's height in screen pixels: its size's height in dp times the device scale
    // (0 for an invalid size).
    float GetHeightInPixels() const;
    float GetWidthInPixels() const;

    AdSize adSize() const { return size_; }
    AdPosition position() const { return position_; }
    // Not hidden (it is on screen when also Loaded).
    bool isVisible() const;

  private:
    friend class MobileAds;
    const AdSize size_;
    const AdPosition position_;
    // The device scale when the banner was made (on the caller's thread), so the pixel sizes can
    // be read on any thread without touching the main thread's screen state.
    float scale_ = 1.0f;
    bool visible_ = true;  // guarded by Ad's mutex
};

class InterstitialAd final : public Ad {
  public:
    InterstitialAd(Key, std::string adUnitId, std::weak_ptr<MobileAds> network);

    void LoadAd(const AdRequest& request);
    void Show();
    void Destroy();
};

class RewardBasedVideoAd final : public Ad {
  public:
    RewardBasedVideoAd(Key, std::weak_ptr<MobileAds> network);

    void LoadAd(const AdRequest& request, const std::string& adUnitId);
    void Show();

    // Delivered on the SDK thread, besides the five of every ad.
    AdEvent<> OnAdStarted;
    AdEvent<const Reward&> OnAdRewarded;
};

class MobileAds : public std::enable_shared_from_this<MobileAds> {
  public:
    virtual ~MobileAds();
    MobileAds(const MobileAds&) = delete;
    MobileAds& operator=(const MobileAds&) = delete;

    // Holds for every request made after it.
    void SetRequestConfiguration(const RequestConfiguration& configuration);
    RequestConfiguration requestConfiguration() const;

    // Starts the network. Requests made before it still work (the network starts itself).
    // `onComplete`, if given, runs once on the SDK thread when the network is ready.
    void Initialize(const std::string& appId,
                    std::function<void(const InitializationStatus&)> onComplete = {});
    bool initialized() const;

    // Pixels per dp: the device's display density.
    float DeviceScale() const;
    virtual DeviceMetrics deviceMetrics() const;
    AdSize PortraitAnchoredAdaptiveBannerSize(int widthDp) const;
    AdSize SmartBannerSize() const;

    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 AdPosition position);
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId);
    std::shared_ptr<RewardBasedVideoAd> RewardBasedVideo();

    // True on this network's SDK thread (where events are delivered).
    bool IsSdkThread() const;
    // Blocks until every event produced so far has been delivered. Not from the SDK thread.
    void WaitForEvents() const;

    // Ends the network: events not yet delivered are dropped, the SDK thread is joined (unless
    // called on it), every ad becomes inert. Idempotent; the destructor calls it.
    void Shutdown();
    bool isShutDown() const;

    static void SetInstance(std::shared_ptr<MobileAds> instance);
    static std::shared_ptr<MobileAds> Instance();

  protected:
    explicit MobileAds(std::string backendName);

    // --- what a backend provides. Called on the caller's thread, with no lock held. -----
    // A load was asked of an ad that is now Loading (its request checked: unit and size valid).
    virtual void OnLoadRequested(const std::shared_ptr<Ad>& ad, const AdRequest& request) = 0;
    // Show was asked of a full-screen ad that is Loaded and no other full-screen ad shows.
    virtual void OnShowRequested(const std::shared_ptr<Ad>& ad) = 0;
    // A banner was shown or hidden, or an ad destroyed.
    virtual void OnBannerVisibilityChanged(const std::shared_ptr<BannerView>&) {}
    virtual void OnDestroyed(const std::shared_ptr<Ad>&) {}
    virtual void OnInitializeRequested(const std::string& appId);
    // Every operation, before it takes effect (also ignored ones).
    virtual void OnCall(const AdCall&) {}
    // A banner view or interstitial was made (the rewarded video: when first asked for).
    virtual void OnCreated(const std::shared_ptr<Ad>&) {}

    // --- what a backend uses ----------------------------------------------------------------
    // Queues the event for the SDK thread; there the ad's state changes and its listeners run
    // (nothing when the ad was destroyed meanwhile). Any thread.
    void Deliver(const std::shared_ptr<Ad>& ad, AdEventKind kind,
                 AdFailedToLoadEventArgs failure = {}, Reward reward = {});
    // Runs `job` on the SDK thread after what is queued. Any thread.
    void RunOnSdkThread(std::function<void()> job);
    // The full-screen ad on screen (Showing, or asked to show and not yet closed), if any.
    std::shared_ptr<Ad> fullScreenAd() const;
    const std::string& backendName() const { return backendName_; }

  private:
    friend class Ad;
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardBasedVideoAd;

    void Load(const std::shared_ptr<Ad>& ad, const AdRequest& request,
              const std::string* rewardedUnit);
    void Show(const std::shared_ptr<Ad>& ad);
    void SetBannerVisible(const std::shared_ptr<BannerView>& banner, bool visible);
    void Destroy(const std::shared_ptr<Ad>& ad);
    void DeliverNow(const std::shared_ptr<Ad>& ad, AdEventKind kind,
                    const AdFailedToLoadEventArgs& failure, const Reward& reward);

    const std::string backendName_;
    std::unique_ptr<SdkThread> thread_;
    mutable std::mutex mutex_;
    RequestConfiguration configuration_;
    bool initialized_ = false;
    bool shutDown_ = false;
    std::shared_ptr<RewardBasedVideoAd> rewarded_;
    std::weak_ptr<Ad> fullScreen_;
};

}  // namespace services::ads
