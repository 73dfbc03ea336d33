// [SECTION] Names and the process-wide instance
// [SECTION] Ads
// [SECTION] The network: configuration, sizes, creation
// [SECTION] Loads, shows, visibility, destruction
// [SECTION] Delivery on the SDK thread
#include "services/ads/MobileAds.h"

#include <atomic>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/trace/Trace.h"
#include "services/ServiceInstance.h"
#include "services/ads/SdkThread.h"

namespace services::ads {

// ---------------------------------------------------------------------------------------------
// [SECTION] Names and the process-wide instance

std::string_view ToString(AdEventKind kind) {
    // These words end up as the last part of the trace names: TraceAd turns a loaded banner into
    // "ads.banner.loaded".
    switch (kind) {
        case AdEventKind::Loaded:
            return "loaded";
        case AdEventKind::FailedToLoad:
            return "failed";
        case AdEventKind::Opening:
            return "opening";
        case AdEventKind::Started:
            return "started";
        case AdEventKind::Rewarded:
            return "rewarded";
        case AdEventKind::Closed:
            return "closed";
        case AdEventKind::LeavingApplication:
            return "leftApplication";
    }
    return "loaded";
}

std::string_view ToString(AdCall::Op op) {
    switch (op) {
        case AdCall::Op::Configure:
            return "Configure";
        case AdCall::Op::Initialize:
            return "Initialize";
        case AdCall::Op::CreateBanner:
            return "CreateBanner";
        case AdCall::Op::CreateInterstitial:
            return "CreateInterstitial";
        case AdCall::Op::Load:
            return "Load";
        case AdCall::Op::Show:
            return "Show";
        case AdCall::Op::Hide:
            return "Hide";
        case AdCall::Op::Destroy:
            return "Destroy";
    }
    return "Configure";
}

std::string_view ToString(AdState state) {
    switch (state) {
        case AdState::Idle:
            return "idle";
        case AdState::Loading:
            return "loading";
        case AdState::Loaded:
            return "loaded";
        case AdState::Failed:
            return "failed";
        case AdState::Showing:
            return "showing";
        case AdState::Used:
            return "used";
        case AdState::Destroyed:
            return "destroyed";
    }
    return "idle";
}

namespace {

// One counter for the whole process, so ids stay distinct across networks. The constructor
// increments before it reads, so the first ad gets 1.
std::atomic<uint64_t>& LastAdId() {
    static std::atomic<uint64_t> id{0};
    return id;
}

nlohmann::json ChildDirected(const RequestConfiguration& configuration) {
    // Keeps the three cases apart in the trace: null when nothing was said, otherwise true or
    // false.
    if (!configuration.tagForChildDirectedTreatment) return nullptr;
    return *configuration.tagForChildDirectedTreatment;
}

// Adds the ad's id and unit to the caller's fields and puts the event name together from the
// format and what happened. Reading the unit takes the ad's lock, so the callers release that lock
// before they trace.
void TraceAd(std::string_view what, const Ad& ad,
             nlohmann::json fields = nlohmann::json::object()) {
    if (!engine::automation::Trace::active()) return;
    fields["ad"] = ad.id();
    fields["unit"] = ad.adUnitId();
    std::string name = "ads.";
    name += ToString(ad.format());
    name += '.';
    name += what;
    engine::automation::Trace::Emit(name, fields);
}

bool IsFullScreen(const Ad& ad) {
    return ad.format() != AdFormat::Banner;
}

}  // namespace

void MobileAds::SetInstance(std::shared_ptr<MobileAds> instance) {
    ServiceInstance<MobileAds>::Set(std::move(instance));
}

std::shared_ptr<MobileAds> MobileAds::Instance() {
    return ServiceInstance<MobileAds>::Get();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Ads

Ad::Ad(AdFormat format, std::string adUnitId, std::weak_ptr<MobileAds> network)
    : format_(format),
      id_(++LastAdId()),
      network_(std::move(network)),
      adUnitId_(std::move(adUnitId)) {}

// Returns a copy made under the lock, because a load of the rewarded video can replace the unit on
// another thread.
std::string Ad::adUnitId() const {
    std::lock_guard lock(mutex_);
    return adUnitId_;
}

AdState Ad::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void Ad::DestroyAd() {
    // With a network, destroying goes through MobileAds::Destroy, which also traces it, frees the
    // full-screen slot and drops listeners. If the network is already gone, just the state is
    // changed.
    if (auto n = network()) {
        n->Destroy(shared_from_this());
    } else {
        std::lock_guard lock(mutex_);
        state_ = AdState::Destroyed;
    }
}

BannerView::BannerView(Key, std::string adUnitId, AdSize size, AdPosition position,
                       std::weak_ptr<MobileAds> network)
    : Ad(AdFormat::Banner, std::move(adUnitId), std::move(network)),
      size_(size),
      position_(position) {}

void BannerView::LoadAd(const AdRequest& request) {
    // The null unit tells Load to keep the one given at creation. Without a living network the
    // call does nothing, and no event follows.
    if (auto n = network()) n->Load(shared_from_this(), request, nullptr);
}
void BannerView::Show() {
    if (auto n = network())
        n->SetBannerVisible(std::static_pointer_cast<BannerView>(shared_from_this()), true);
}
void BannerView::Hide() {
    if (auto n = network())
        n->SetBannerVisible(std::static_pointer_cast<BannerView>(shared_from_this()), false);
}
void BannerView::Destroy() {
    DestroyAd();
}

float BannerView::GetHeightInPixels() const {
    // Uses the scale stored when the banner was created and does not round: 50 dp at scale 2.625
    // give 131.25 pixels. An invalid size gives 0.
    return size_.valid() ? static_cast<float>(size_.height) * scale_ : 0.0f;
}

float BannerView::GetWidthInPixels() const {
    return size_.valid() ? static_cast<float>(size_.width) * scale_ : 0.0f;
}

bool BannerView::isVisible() const {
    // SetBannerVisible writes the flag under this same lock, possibly on another thread.
    std::lock_guard lock(Ad::mutex_);
    return visible_;
}

InterstitialAd::InterstitialAd(Key, std::string adUnitId, std::weak_ptr<MobileAds> network)
    : Ad(AdFormat::Interstitial, std::move(adUnitId), std::move(network)) {}

void InterstitialAd::LoadAd(const AdRequest& request) {
    if (auto n = network()) n->Load(shared_from_this(), request, nullptr);
}
void InterstitialAd::Show() {
    if (auto n = network()) n->Show(shared_from_this());
}
void InterstitialAd::Destroy() {
    DestroyAd();
}

// The unit starts out empty, because every LoadAd brings its own.
RewardBasedVideoAd::RewardBasedVideoAd(Key, std::weak_ptr<MobileAds> network)
    : Ad(AdFormat::RewardedVideo, std::string(), std::move(network)) {}

void RewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& adUnitId) {
    // The unit is passed on instead of being stored here, so that Load replaces the old one only
    // if it accepts the request.
    if (auto n = network()) n->Load(shared_from_this(), request, &adUnitId);
}
void RewardBasedVideoAd::Show() {
    if (auto n = network()) n->Show(shared_from_this());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The network: configuration, sizes, creation

MobileAds::MobileAds(std::string backendName)
    : backendName_(std::move(backendName)), thread_(std::make_unique<SdkThread>()) {}

MobileAds::~MobileAds() {
    // A subclass whose members are used by queued jobs has to call Shutdown in its own destructor,
    // since those members are gone by the time this one runs. Shutdown is then called twice, and
    // Stop has to accept that.
    Shutdown();
}

void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    // The call is reported to OnCall first, here and in the other operations that report, so that
    // calls which are then ignored or refused are reported too.
    OnCall(AdCall{
        .op = AdCall::Op::Configure, .configuration = configuration, .onSdkThread = IsSdkThread()});
    {
        std::lock_guard lock(mutex_);
        // Takes effect for loads made from now on; Load copies the configuration at the moment of
        // its call.
        configuration_ = configuration;
    }
    engine::automation::Trace::Emit("ads.configure",
                                    {{"childDirected", ChildDirected(configuration)}});
}

RequestConfiguration MobileAds::requestConfiguration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void MobileAds::Initialize(const std::string& appId,
                           std::function<void(const InitializationStatus&)> onComplete) {
    OnCall(AdCall{.op = AdCall::Op::Initialize, .appId = appId, .onSdkThread = IsSdkThread()});
    bool again = false;
    {
        std::lock_guard lock(mutex_);
        // After a shutdown the completion is never called.
        if (shutDown_) return;
        // A repeated call is marked as such in the trace, but otherwise runs the same way: the
        // hook is called and the completion is posted again.
        again = initialized_;
        initialized_ = true;
    }
    engine::automation::Trace::Emit(
        "ads.initialize", {{"appId", appId}, {"backend", backendName_}, {"again", again}});
    OnInitializeRequested(appId);
    if (onComplete) {
        // The completion is posted, not called here, so it runs on the SDK thread like the ad
        // events.
        RunOnSdkThread([onComplete = std::move(onComplete)] {
            onComplete(InitializationStatus{.ready = true, .description = "ready"});
        });
    }
}

void MobileAds::OnInitializeRequested(const std::string&) {}

bool MobileAds::initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

DeviceMetrics MobileAds::deviceMetrics() const {
    const float density = engine::Application::deviceProfile().density;
    // A density of 0 or less counts as 1, so sizes in pixels do not collapse to 0.
    return {engine::Screen::width(), engine::Screen::height(), density > 0 ? density : 1.0f};
}

float MobileAds::DeviceScale() const {
    return deviceMetrics().scale;
}

AdSize MobileAds::PortraitAnchoredAdaptiveBannerSize(int widthDp) const {
    return BannerSizeRule::PortraitAnchoredAdaptive(widthDp, deviceMetrics());
}

AdSize MobileAds::SmartBannerSize() const {
    return BannerSizeRule::Smart(deviceMetrics());
}

std::shared_ptr<BannerView> MobileAds::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                        AdPosition position) {
    // The banner gets a weak reference, so ads do not keep the network alive. A network that is
    // not owned by a shared_ptr gives an empty reference here, and calls on the banner would then
    // do nothing.
    auto banner =
        std::make_shared<BannerView>(Ad::Key{}, adUnitId, size, position, weak_from_this());
    // Set before the banner is handed to the hook or the caller, so no other thread can see the
    // scale change.
    banner->scale_ = DeviceScale();
    OnCall(AdCall{.op = AdCall::Op::CreateBanner,
                  .format = AdFormat::Banner,
                  .ad = banner->id(),
                  .adUnitId = adUnitId,
                  .size = size,
                  .position = position,
                  .onSdkThread = IsSdkThread()});
    TraceAd("create", *banner,
            {{"size", ToString(size.type)},
             {"width", size.width},
             {"height", size.height},
             {"position", ToString(position)}});
    // Called after the trace, so whatever a backend traces about the banner comes after its
    // "create" event.
    OnCreated(banner);
    return banner;
}

std::shared_ptr<InterstitialAd> MobileAds::CreateInterstitialAd(const std::string& adUnitId) {
    auto interstitial = std::make_shared<InterstitialAd>(Ad::Key{}, adUnitId, weak_from_this());
    OnCall(AdCall{.op = AdCall::Op::CreateInterstitial,
                  .format = AdFormat::Interstitial,
                  .ad = interstitial->id(),
                  .adUnitId = adUnitId,
                  .onSdkThread = IsSdkThread()});
    TraceAd("create", *interstitial);
    OnCreated(interstitial);
    return interstitial;
}

// Gives the same ad for the life of the network. It is made under the lock, so two first calls at
// once get one object; the trace and the hook run after the lock is released, and just for the
// call that made it.
std::shared_ptr<RewardBasedVideoAd> MobileAds::RewardBasedVideo() {
    std::shared_ptr<RewardBasedVideoAd> made;
    {
        std::lock_guard lock(mutex_);
        if (rewarded_) return rewarded_;
        made = rewarded_ = std::make_shared<RewardBasedVideoAd>(Ad::Key{}, weak_from_this());
    }
    TraceAd("create", *made);
    OnCreated(made);
    return made;
}

bool MobileAds::IsSdkThread() const {
    return thread_->IsCurrent();
}

void MobileAds::WaitForEvents() const {
    thread_->WaitIdle();
}

// The flag is set before the thread stops, so new calls are already turned away. The lock is
// released before Stop because a delivery that is still running may need it, for example to clear
// fullScreen_.
void MobileAds::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    thread_->Stop();
}

bool MobileAds::isShutDown() const {
    std::lock_guard lock(mutex_);
    return shutDown_;
}

std::shared_ptr<Ad> MobileAds::fullScreenAd() const {
    std::lock_guard lock(mutex_);
    // Null when no ad holds the slot or when the ad that held it has been released.
    return fullScreen_.lock();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loads, shows, visibility, destruction

void MobileAds::Load(const std::shared_ptr<Ad>& ad, const AdRequest& request,
                     const std::string* rewardedUnit) {
    // A rewarded unit is reported from the argument, since the ad still carries the previous one
    // at this point.
    OnCall(AdCall{.op = AdCall::Op::Load,
                  .format = ad->format(),
                  .ad = ad->id(),
                  .adUnitId = rewardedUnit ? *rewardedUnit : ad->adUnitId(),
                  .testDevices = request.testDevices(),
                  .onSdkThread = IsSdkThread()});
    RequestConfiguration configuration;
    bool initialized = false;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        // Copied so that the network's lock is released before the ad's lock is taken below.
        configuration = configuration_;
        initialized = initialized_;
    }
    const char* ignored = nullptr;
    {
        std::lock_guard lock(ad->mutex_);
        // Idle, loaded and failed ads may load; a load on a loaded ad replaces what it had. The
        // other states give a reason to ignore the call.
        switch (ad->state_) {
            case AdState::Destroyed:
                ignored = "the ad was destroyed";
                break;
            case AdState::Loading:
                ignored = "a load is in flight";
                break;
            case AdState::Showing:
                ignored = "the ad is on screen";
                break;
            case AdState::Used:
                ignored = "an interstitial shows once; create a new one";
                break;
            default:
                break;
        }
        // Test and change happen under one lock, so of two loads made at once one goes ahead and
        // the other finds a load in flight. An ignored load leaves the unit untouched too.
        if (!ignored) {
            if (rewardedUnit) ad->adUnitId_ = *rewardedUnit;
            ad->state_ = AdState::Loading;
        }
    }
    nlohmann::json fields = {{"testDevices", request.testDevices().size()},
                             {"childDirected", ChildDirected(configuration)},
                             {"initialized", initialized}};
    AdSize size;
    if (ad->format() == AdFormat::Banner) {
        size = static_cast<const BannerView&>(*ad).adSize();
        fields["size"] = ToString(size.type);
        fields["width"] = size.width;
        fields["height"] = size.height;
    }
    if (ignored) fields["ignored"] = ignored;
    TraceAd("request", *ad, fields);
    // An ignored load shows up in the trace with its reason, but no event is sent for it.
    if (ignored) return;

    if (ad->adUnitId().empty()) {
        // A malformed request is answered through Deliver like any other, so listeners hear of it
        // on the SDK thread and the ad moves from loading to failed. The backend never sees the
        // request.
        Deliver(ad, AdEventKind::FailedToLoad,
                {AdErrorCode::InvalidRequest, "Invalid request: the ad unit id is empty"});
        return;
    }
    // An adaptive size made for a width of 0 ends here, with the message ending in "invalid ad
    // size anchoredAdaptive 0x0".
    if (ad->format() == AdFormat::Banner && !size.valid()) {
        Deliver(
            ad, AdEventKind::FailedToLoad,
            {AdErrorCode::InvalidRequest, "Invalid request: invalid ad size " + ToString(size)});
        return;
    }
    OnLoadRequested(ad, request);
}

void MobileAds::Show(const std::shared_ptr<Ad>& ad) {
    OnCall(AdCall{.op = AdCall::Op::Show,
                  .format = ad->format(),
                  .ad = ad->id(),
                  .onSdkThread = IsSdkThread()});
    const char* refused = nullptr;
    {
        // Checking and claiming fullScreen_ under one lock lets just one of several simultaneous
        // shows win.
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        // This takes the ad's lock while the network's is held. Nowhere else here are the two
        // nested, and nesting them the other way round could deadlock with this line.
        const AdState state = ad->state();
        // The slot is a weak reference, so an ad that was released without closing no longer
        // blocks others.
        auto current = fullScreen_.lock();
        if (state != AdState::Loaded) {
            refused = "the ad is not loaded";
        } else if (current && current != ad) {
            refused = "another full-screen ad is on screen";
        } else if (current == ad) {
            // Covers the time between an accepted show and its Opening event, while the state
            // still says loaded. Without it a quick second Show would be passed on as well.
            refused = "the ad is already on screen";
        } else {
            fullScreen_ = ad;
        }
    }
    nlohmann::json fields = {{"ready", refused == nullptr}};
    // A refusal is visible in the trace alone; no event goes to the listeners.
    if (refused) fields["refused"] = refused;
    TraceAd("show", *ad, fields);
    if (!refused) OnShowRequested(ad);
}

void MobileAds::SetBannerVisible(const std::shared_ptr<BannerView>& banner, bool visible) {
    OnCall(AdCall{.op = visible ? AdCall::Op::Show : AdCall::Op::Hide,
                  .format = AdFormat::Banner,
                  .ad = banner->id(),
                  .onSdkThread = IsSdkThread()});
    bool changed = false;
    bool loaded = false;
    {
        std::lock_guard lock(banner->Ad::mutex_);
        if (banner->state_ == AdState::Destroyed) return;
        changed = banner->visible_ != visible;
        // Kept even when the banner is not loaded yet, so a Hide made during a load holds when the
        // answer arrives.
        banner->visible_ = visible;
        loaded = banner->state_ == AdState::Loaded;
    }
    if (isShutDown()) return;
    // Traced just for a real change on a loaded banner. For one that is still loading, DeliverNow
    // traces "shown" when the ad arrives and is visible.
    if (changed && loaded)
        TraceAd(visible ? "shown" : "hidden", *banner, {{"call", visible ? "Show" : "Hide"}});
    if (changed) OnBannerVisibilityChanged(banner);
}

void MobileAds::Destroy(const std::shared_ptr<Ad>& ad) {
    OnCall(AdCall{.op = AdCall::Op::Destroy,
                  .format = ad->format(),
                  .ad = ad->id(),
                  .onSdkThread = IsSdkThread()});
    {
        std::lock_guard lock(ad->mutex_);
        // A second call ends here, so the trace event and the hook happen once. Setting the state
        // before the listeners are removed makes DeliverNow drop events that are still queued.
        if (ad->state_ == AdState::Destroyed) return;
        ad->state_ = AdState::Destroyed;
    }
    {
        std::lock_guard lock(mutex_);
        // Frees the slot if this ad held it, so another full-screen ad can be shown without
        // waiting for a Closed event that will not come.
        if (fullScreen_.lock() == ad) fullScreen_.reset();
    }
    TraceAd("destroyed", *ad);
    // Listeners often hold the handle; letting them go breaks that cycle.
    ad->OnAdLoaded.RemoveAllListeners();
    ad->OnAdFailedToLoad.RemoveAllListeners();
    ad->OnAdOpening.RemoveAllListeners();
    ad->OnAdClosed.RemoveAllListeners();
    ad->OnAdLeavingApplication.RemoveAllListeners();
    // Skipped after a shutdown, although the state and the listeners have been dealt with by then.
    if (!isShutDown()) OnDestroyed(ad);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Delivery on the SDK thread

void MobileAds::RunOnSdkThread(std::function<void()> job) {
    thread_->Post(std::move(job));
}

void MobileAds::Deliver(const std::shared_ptr<Ad>& ad, AdEventKind kind,
                        AdFailedToLoadEventArgs failure, Reward reward) {
    // The job shares ownership of the ad, so the ad lives until the event is handled even if its
    // owner lets go. The network is held as a plain pointer, which is why the thread has to be
    // stopped before the network is destroyed.
    thread_->Post([this, ad, kind, failure = std::move(failure), reward = std::move(reward)] {
        DeliverNow(ad, kind, failure, reward);
    });
}

// Runs on the SDK thread in three steps: change the state, write the trace, call the listeners. A
// listener therefore finds the ad in its new state, and can for example call Show from OnAdLoaded.
void MobileAds::DeliverNow(const std::shared_ptr<Ad>& ad, AdEventKind kind,
                           const AdFailedToLoadEventArgs& failure, const Reward& reward) {
    bool bannerOnScreen = false;
    {
        std::lock_guard lock(ad->mutex_);
        // Checked when the event runs, not when it is posted, so events queued before a Destroy
        // are dropped without a trace.
        if (ad->state_ == AdState::Destroyed) return;
        switch (kind) {
            case AdEventKind::Loaded:
                ad->state_ = AdState::Loaded;
                if (ad->format() == AdFormat::Banner)
                    bannerOnScreen = static_cast<BannerView&>(*ad).visible_;
                break;
            case AdEventKind::FailedToLoad:
                ad->state_ = AdState::Failed;
                break;
            case AdEventKind::Opening:
                // A tapped banner sends Opening as well, but has to stay loaded to remain on
                // screen.
                if (IsFullScreen(*ad)) ad->state_ = AdState::Showing;
                break;
            case AdEventKind::Closed:
                // A closed interstitial is used up and Load will ignore it from then on. The
                // rewarded video is one shared ad, so it returns to idle and can be loaded again.
                if (ad->format() == AdFormat::Interstitial) ad->state_ = AdState::Used;
                if (ad->format() == AdFormat::RewardedVideo) ad->state_ = AdState::Idle;
                break;
            default:
                break;
        }
    }
    if (kind == AdEventKind::Closed) {
        std::lock_guard lock(mutex_);
        // Done before the listeners run, so one that shows the next ad from OnAdClosed is not
        // refused. The comparison leaves the slot alone if a different ad holds it.
        if (fullScreen_.lock() == ad) fullScreen_.reset();
    }

    nlohmann::json fields = nlohmann::json::object();
    if (kind == AdEventKind::FailedToLoad) {
        // Both the number and the word are written: no fill gives code 3 and error "noFill".
        fields["code"] = static_cast<int>(failure.code);
        fields["error"] = ToString(failure.code);
        fields["message"] = failure.message;
    }
    if (kind == AdEventKind::Rewarded) {
        fields["amount"] = reward.amount;
        fields["type"] = reward.type;
    }
    if (kind == AdEventKind::Loaded && ad->format() == AdFormat::Banner) {
        const auto& banner = static_cast<const BannerView&>(*ad);
        // In pixels, while the request event gave dp: a 320 x 50 banner at scale 2 is traced as
        // 640 by 100.
        fields["widthPx"] = banner.GetWidthInPixels();
        fields["heightPx"] = banner.GetHeightInPixels();
    }
    TraceAd(ToString(kind), *ad, fields);
    // Visibility was read under the lock together with the change to loaded, so a Hide at the same
    // moment falls clearly before or after it. The event follows "loaded" in the trace.
    if (bannerOnScreen)
        TraceAd("shown", *ad,
                {{"heightPx", static_cast<const BannerView&>(*ad).GetHeightInPixels()}});

    // The locks taken above have been released by now, so listeners can load, show or destroy the
    // ad, all of which take them again.
    switch (kind) {
        case AdEventKind::Loaded:
            ad->OnAdLoaded.Invoke("OnAdLoaded");
            break;
        case AdEventKind::FailedToLoad:
            ad->OnAdFailedToLoad.Invoke("OnAdFailedToLoad", failure);
            break;
        case AdEventKind::Opening:
            ad->OnAdOpening.Invoke("OnAdOpening");
            break;
        case AdEventKind::Started:
            // The started and rewarded events belong to RewardBasedVideoAd, so the format is
            // tested before the cast; for any other ad the event is traced but calls no listener.
            if (ad->format() == AdFormat::RewardedVideo)
                static_cast<RewardBasedVideoAd&>(*ad).OnAdStarted.Invoke("OnAdStarted");
            break;
        case AdEventKind::Rewarded:
            if (ad->format() == AdFormat::RewardedVideo)
                static_cast<RewardBasedVideoAd&>(*ad).OnAdRewarded.Invoke("OnAdRewarded", reward);
            break;
        case AdEventKind::Closed:
            ad->OnAdClosed.Invoke("OnAdClosed");
            break;
        case AdEventKind::LeavingApplication:
            ad->OnAdLeavingApplication.Invoke("OnAdLeavingApplication");
            break;
    }
}

}  // namespace services::ads
