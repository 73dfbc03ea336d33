// [SECTION] Construction and the engine
// [SECTION] Requests (any thread)
// [SECTION] The frame work (main thread)
// [SECTION] Taps and closing (main thread)
#include "services/ads/EmulatedAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/trace/Trace.h"

namespace services::ads {

// ---------------------------------------------------------------------------------------------
// [SECTION] Construction and the engine

namespace {

// Times add up frame by frame; a deadline that falls on a frame is met in that frame.
constexpr double kTimeSlack = 1e-9;

// Wraps the three tap handlers as callbacks for the presenter. Each callback holds its own share
// of the alive flag and tests it before touching the raw network pointer, so a tap that arrives
// after the destructor has cleared the flag does nothing.
AdPresenter::Actions PresenterActions(EmulatedAdNetwork* network,
                                      const std::shared_ptr<std::atomic<bool>>& alive,
                                      void (EmulatedAdNetwork::*banner)(uint64_t),
                                      void (EmulatedAdNetwork::*close)(uint64_t),
                                      void (EmulatedAdNetwork::*learnMore)(uint64_t)) {
    auto bind = [network, alive](void (EmulatedAdNetwork::*method)(uint64_t)) {
        return [network, alive, method](uint64_t id) {
            if (alive->load()) (network->*method)(id);
        };
    };
    return {bind(banner), bind(close), bind(learnMore)};
}

// A stream is used because it prints whole amounts without decimals: an amount of 10 of type coins
// gives "10 coins", where std::to_string would give "10.000000".
std::string RewardText(const Reward& reward) {
    std::ostringstream text;
    text << reward.amount << ' ' << reward.type;
    return text.str();
}

}  // namespace

// The initialisers depend on the order of the members in the class: options_ comes before random_,
// which takes its seed from it, and alive_ comes before presenter_, whose callbacks copy it.
// Moving either pair around would read a member that is not yet constructed.
EmulatedAdNetwork::EmulatedAdNetwork(Options options)
    : MobileAds("emulated"),
      options_(std::move(options)),
      random_(options_.emulation.seed != 0 ? options_.emulation.seed : options_.runSeed),
      presenter_(PresenterActions(this, alive_, &EmulatedAdNetwork::BannerTapped,
                                  &EmulatedAdNetwork::CloseTapped,
                                  &EmulatedAdNetwork::LearnMoreTapped)) {}

EmulatedAdNetwork::~EmulatedAdNetwork() {
    // Cleared first, so that presenter callbacks turn into no-ops before anything else is taken
    // down.
    alive_->store(false);
    // Before the members go: nothing of ours may still run on the SDK thread.
    Shutdown();
}

// Needs a network that is already owned by a shared_ptr, since shared_from_this throws otherwise.
// The hook holds a weak pointer, so the engine does not keep the network alive, and the hook does
// nothing once the network is gone.
void EmulatedAdNetwork::Attach(engine::Engine& engine) {
    manualClock_ = engine.manualClock() != nullptr;
    // Sets the clock before the first Pump, so a load requested in between is timed from the
    // current time and not from 0, which could make it due at once.
    now_.store(engine::Time::unscaledTime());
    std::weak_ptr<EmulatedAdNetwork> weak =
        std::static_pointer_cast<EmulatedAdNetwork>(shared_from_this());
    engine.AddPhaseHook(engine::FramePhase::Input, [weak] {
        if (auto network = weak.lock()) network->Pump();
    });
}

// A load whose ad was destroyed in the meantime still counts here until it falls due and Pump
// discards it.
std::size_t EmulatedAdNetwork::pendingLoads() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void EmulatedAdNetwork::OnCreated(const std::shared_ptr<Ad>& ad) {
    // Banners are tracked because SyncBanners redraws them from their state in every frame.
    // Full-screen ads reach the frame work through showRequests_ instead.
    if (ad->format() != AdFormat::Banner) return;
    std::string unit = ad->adUnitId();
    std::lock_guard lock(mutex_);
    banners_.push_back({ad->id(), std::static_pointer_cast<BannerView>(ad), std::move(unit)});
    ++bannersVersion_;
}

// Looks at the overlay first, without the lock because onScreen_ belongs to the main thread, then
// among the banners. The ad found may already be destroyed, so callers check its state; an unknown
// id gives null.
std::shared_ptr<Ad> EmulatedAdNetwork::Find(uint64_t id) const {
    if (onScreen_) {
        if (auto ad = onScreen_->ad.lock(); ad && ad->id() == id) return ad;
    }
    std::lock_guard lock(mutex_);
    for (const TrackedBanner& b : banners_)
        if (b.id == id) return b.banner.lock();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Requests (any thread)

void EmulatedAdNetwork::OnLoadRequested(const std::shared_ptr<Ad>& ad, const AdRequest&) {
    const NetworkEmulation& e = options_.emulation;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::lock_guard lock(mutex_);
    // Three draws for every request, whatever they decide, so one setting does not shift the
    // draws of the others.
    const double failureDraw = uniform(random_);
    const double fillDraw = uniform(random_);
    const double jitterDraw = uniform(random_);
    // now_ is the clock as of the latest frame, not the exact moment of the call. With now_ at 10,
    // latency 0.5, jitter 0.2 and a draw of 0.25, the answer is due at 10.55.
    PendingLoad load{ad, now_.load() + e.latency + e.jitter * jitterDraw, true, {}};
    // One draw is compared with the shares laid end to end. With networkErrors 0.1 and
    // internalErrors 0.05, a draw of 0.07 is a network error, 0.12 an internal error, and 0.5 goes
    // on to the later tests.
    if (failureDraw < e.networkErrors) {
        load.filled = false;
        load.failure = {AdErrorCode::NetworkError,
                        "Network error: the ad server could not be reached"};
    } else if (failureDraw < e.networkErrors + e.internalErrors) {
        load.filled = false;
        load.failure = {AdErrorCode::InternalError,
                        "Internal error: the ad server sent an invalid response"};
    } else if (failureDraw < e.networkErrors + e.internalErrors + e.invalidRequests) {
        load.filled = false;
        load.failure = {AdErrorCode::InvalidRequest,
                        "Invalid request: the ad server rejected the request"};
    } else if (fillDraw >= e.fill) {
        load.filled = false;
        load.failure = {AdErrorCode::NoFill, "No fill: no ad is available for this request"};
    }
    // An infinite due time never passes the test in Pump, so the load stays in pending_ and its ad
    // stays in the loading state.
    if (e.neverAnswer) load.due = std::numeric_limits<double>::infinity();
    pending_.push_back(std::move(load));
}

void EmulatedAdNetwork::OnShowRequested(const std::shared_ptr<Ad>& ad) {
    std::lock_guard lock(mutex_);
    // Only queued here, because a show may be asked for on any thread while the presenter belongs
    // to the main thread; Pump opens the overlay.
    showRequests_.push_back(ad);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The frame work (main thread)

void EmulatedAdNetwork::Pump() {
    // The order of the steps below matters. Closing comes before the new shows, so on the manual
    // clock an ad that a Closed listener shows can open in this same pass. Banners come last, so
    // they are drawn from the states the earlier steps led to.
    if (isShutDown()) return;
    const double now = engine::Time::unscaledTime();
    now_.store(now);
    bool delivered = false;

    // Answers that are due, earliest first (ties: in request order).
    std::vector<PendingLoad> due;
    {
        std::lock_guard lock(mutex_);
        // The slack is needed for sums such as ten frames of 0.1, which come out just under 1 and
        // would miss a deadline of 1 by a frame.
        auto split = std::stable_partition(
            pending_.begin(), pending_.end(),
            [now](const PendingLoad& p) { return p.due <= now + kTimeSlack; });
        // The due loads are moved out so that they are delivered without the lock; a listener that
        // asks for a new load needs the same lock in OnLoadRequested.
        due.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(split));
        pending_.erase(pending_.begin(), split);
    }
    // The partition left the loads in request order, but jitter can make a later request due
    // earlier.
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingLoad& a, const PendingLoad& b) { return a.due < b.due; });
    for (PendingLoad& load : due) {
        auto ad = load.ad.lock();
        // Load sets the loading state before the request gets here, so any other state means the
        // ad was destroyed since, and the answer is dropped.
        if (!ad || ad->state() != AdState::Loading) continue;
        Deliver(ad, load.filled ? AdEventKind::Loaded : AdEventKind::FailedToLoad,
                std::move(load.failure));
        delivered = true;
    }

    // The full-screen ad on screen: gone, rewarded, or closing by itself.
    if (onScreen_) {
        auto ad = onScreen_->ad.lock();
        if (!ad || ad->isDestroyed()) {
            // The owner destroyed or released the ad while it was showing. The overlay goes away
            // without a Closed event.
            presenter_.CloseFullScreen();
            onScreen_.reset();
        } else {
            const NetworkEmulation& e = options_.emulation;
            const double elapsed = now - onScreen_->openedAt;
            if (ad->format() == AdFormat::RewardedVideo && !onScreen_->rewarded) {
                // An overlay is opened further down in this function, so this is first reached one
                // frame after opening, even with a rewardAfter of 0. The rewarded flag keeps the
                // reward from being given again.
                if (elapsed + kTimeSlack >= e.rewardAfter) {
                    const Reward reward{e.rewardAmount, e.rewardType};
                    onScreen_->rewarded = true;
                    presenter_.SetStatus("Reward earned: " + RewardText(reward), 1);
                    Deliver(ad, AdEventKind::Rewarded, {}, reward);
                    delivered = true;
                } else {
                    // Rounded up, so the countdown does not show 0 while time is left: with
                    // rewardAfter 5 and 1.2 seconds gone it says 4 s, with the progress at 0.24.
                    const int left = static_cast<int>(std::ceil(e.rewardAfter - elapsed));
                    presenter_.SetStatus(
                        "Reward in " + std::to_string(left) + " s",
                        e.rewardAfter > 0 ? static_cast<float>(elapsed / e.rewardAfter) : 1.0f);
                }
            }
            // Tested after the reward, so when both fall due in one frame the Rewarded event is
            // posted before Closed.
            if (manualClock_ && e.closeAfter > 0 && elapsed + kTimeSlack >= e.closeAfter) {
                CloseFullScreen(ad->id(), "timer");
            }
        }
    }

    // Shows asked for since the last frame.
    std::deque<std::weak_ptr<Ad>> shows;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue in one step; a show requested while the loop below runs waits
        // for the next pass.
        shows.swap(showRequests_);
    }
    for (const auto& weak : shows) {
        auto ad = weak.lock();
        // Checked again because the ad may have been destroyed or loaded anew since Show accepted
        // it. A request that fails here is dropped, not kept for a later frame.
        if (!ad || ad->state() != AdState::Loaded || onScreen_) continue;
        // No Opening is sent in this mode, so the ad stays loaded and keeps its claim as the
        // full-screen ad in MobileAds, which refuses further shows meanwhile.
        if (options_.emulation.neverOpen) {
            engine::automation::Trace::Emit("ads.overlay.stalled", {{"ad", ad->id()}});
            continue;
        }
        presenter_.OpenFullScreen(ad->id(), ad->format(), ad->adUnitId(), DeviceScale());
        onScreen_ = OnScreen{ad, now, false};
        Deliver(ad, AdEventKind::Opening);
        if (ad->format() == AdFormat::RewardedVideo) Deliver(ad, AdEventKind::Started);
        delivered = true;
    }

    // Waiting before SyncBanners also means that a banner answered in this frame has reached its
    // loaded state and is drawn in this frame.
    if (delivered && manualClock_) WaitForEvents();
    SyncBanners();
}

// Passes the state of every tracked banner to the presenter in each frame, so a Show, a Hide or a
// finished load needs no notice of its own. Banners that were destroyed or released are removed
// from the drawing and from the list.
void EmulatedAdNetwork::SyncBanners() {
    {
        // The list is copied only when a banner came or went.
        std::lock_guard lock(mutex_);
        if (syncedVersion_ != bannersVersion_) {
            syncedBanners_ = banners_;
            syncedVersion_ = bannersVersion_;
        }
    }
    std::vector<uint64_t> gone;
    const float scale = DeviceScale();
    for (const TrackedBanner& tracked : syncedBanners_) {
        auto banner = tracked.banner.lock();
        if (!banner || banner->isDestroyed()) {
            presenter_.RemoveBanner(tracked.id);
            gone.push_back(tracked.id);
            continue;
        }
        const bool onScreen = banner->IsLoaded() && banner->isVisible();
        presenter_.SetBanner(tracked.id, tracked.unit, banner->adSize(), banner->position(), scale,
                             onScreen);
    }
    if (gone.empty()) return;
    std::lock_guard lock(mutex_);
    // Erased by id instead of writing the copy back, because other threads may have added banners
    // to banners_ since the copy was taken.
    std::erase_if(banners_, [&](const TrackedBanner& b) {
        return std::find(gone.begin(), gone.end(), b.id) != gone.end();
    });
    // Makes the next call take a fresh copy; the old one would report the same banners as gone
    // again.
    ++bannersVersion_;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Taps and closing (main thread)

void EmulatedAdNetwork::CloseTapped(uint64_t id) {
    CloseFullScreen(id, "tap");
}

void EmulatedAdNetwork::CloseFullScreen(uint64_t id, const char* how) {
    if (!onScreen_) return;
    auto ad = onScreen_->ad.lock();
    // The id must be that of the current overlay, so a late tap meant for an earlier one cannot
    // close its successor.
    if (!ad || ad->id() != id) return;
    presenter_.CloseFullScreen();
    onScreen_.reset();
    engine::automation::Trace::Emit("ads.overlay.close",
                                    {{"ad", id}, {"format", ToString(ad->format())}, {"by", how}});
    // A destroyed ad still has its overlay taken down and traced, but gets no Closed event.
    if (ad->isDestroyed()) return;
    Deliver(ad, AdEventKind::Closed);
    if (manualClock_) WaitForEvents();
}

void EmulatedAdNetwork::BannerTapped(uint64_t id) {
    auto ad = Find(id);
    if (!ad || !ad->IsLoaded()) return;
    engine::automation::Trace::Emit("ads.banner.clicked", {{"ad", id}, {"unit", ad->adUnitId()}});
    // The ad opens in the browser and the player comes straight back.
    Deliver(ad, AdEventKind::Opening);
    // None of these three events changes a banner's state in DeliverNow, so the banner stays
    // loaded and on screen after the tap.
    Deliver(ad, AdEventKind::LeavingApplication);
    Deliver(ad, AdEventKind::Closed);
    if (manualClock_) WaitForEvents();
}

void EmulatedAdNetwork::LearnMoreTapped(uint64_t id) {
    auto ad = Find(id);
    if (!ad || ad->isDestroyed()) return;
    engine::automation::Trace::Emit("ads.overlay.learnMore",
                                    {{"ad", id}, {"format", ToString(ad->format())}});
    // The overlay stays open and its reward and close timers keep running.
    Deliver(ad, AdEventKind::LeavingApplication);
    if (manualClock_) WaitForEvents();
}

}  // namespace services::ads
