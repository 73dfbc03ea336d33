// EmulatedAdNetwork: the ad network the app runs with: a network emulated on this machine,
// with the fill rate, latency and failures of NetworkEmulation, whose test ads are drawn in
// the window (AdPresenter: banners in their band, full-screen ads over everything).
//
//     auto network = std::make_shared<EmulatedAdNetwork>(EmulatedAdNetwork::Options{.emulation =
//     settings}); network->Attach(engine);            // its frame work: answers, timers, drawing
//     MobileAds::SetInstance(network);
//
// Answers: each well-formed request draws its outcome when it is made, from the emulation's own
// random generator (so the game's randomness is not disturbed): a network error, an internal
// error or an invalid request by their shares, else an ad with probability `fill`, else
// "No fill". The answer comes `latency` (+ up to `jitter`) seconds of real time after the
// request, on the engine's clock: in a headless run the manual clock, so the same run answers
// at the same frames. With neverAnswer no load is ever answered.
// Failure messages (AdFailedToLoadEventArgs::message):
//     NetworkError   "Network error: the ad server could not be reached"
//     InternalError  "Internal error: the ad server sent an invalid response"
//     InvalidRequest "Invalid request: the ad server rejected the request"
//     NoFill         "No fill: no ad is available for this request"
//
// On screen: a banner appears in the frame its load is answered (centred at the bottom of the
// safe area, or the top, its size in dp times the device scale) while it is loaded and not
// hidden; a tap on it reports opening, leaving the application and closed. Show on a loaded
// interstitial or rewarded video opens its overlay in the next frame and reports opening (and,
// for the video, started); the overlay takes all input until it closes. It closes when its
// close button ("AdsCloseButton") is tapped, or, on the manual clock (headless runs), by
// itself `closeAfter` seconds after opening (0: never). The video earns its reward (`rewardAmount`,
// `rewardType`) `rewardAfter` seconds after opening; closed earlier, it gives none. "Learn more"
// reports leaving the application. Every one of these is traced (ads.*, docs/ads.md).
//
// Delivery: events go out on the SDK thread. When the engine runs on the manual clock, the
// frame work waits until the listeners of the events it sent have run, so what they post to
// the main thread runs in that same frame's main-thread phase, on every run.
//
// Threading: the ad operations from any thread; Attach, Pump and the presenter on the main
// thread. Shutdown (or the destructor) drops what is in flight and removes the drawings.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "services/ads/AdPresenter.h"
#include "services/ads/MobileAds.h"
#include "services/ads/NetworkEmulation.h"

namespace engine {
class Engine;
}

namespace services::ads {

class EmulatedAdNetwork final : public MobileAds {
  public:
    struct Options {
        NetworkEmulation emulation;
        // The generator's seed when emulation.seed is 0.
        uint64_t runSeed = 1;
    };

    explicit EmulatedAdNetwork(Options options);
    ~EmulatedAdNetwork() override;

    // Adds the frame work to the engine's input phase (before the pointer is delivered, so a
    // tap in a frame sees that frame's screen). Main thread.
    void Attach(engine::Engine& engine);
    // The frame work (Attach calls it once per frame). Main thread.
    void Pump();

    const NetworkEmulation& emulation() const { return options_.emulation; }
    // Loads taken and not yet answered.
    std::size_t pendingLoads() const;
    // Main thread.
    const AdPresenter& presenter() const { return presenter_; }

  protected:
    void OnLoadRequested(const std::shared_ptr<Ad>& ad, const AdRequest& request) override;
    void OnShowRequested(const std::shared_ptr<Ad>& ad) override;
    void OnCreated(const std::shared_ptr<Ad>& ad) override;

  private:
    struct PendingLoad {
        std::weak_ptr<Ad> ad;
        double due;
        bool filled;
        AdFailedToLoadEventArgs failure;
    };
    struct OnScreen {
        std::weak_ptr<Ad> ad;
        double openedAt = 0;
        bool rewarded = false;
    };

    void CloseFullScreen(uint64_t id, const char* how);
    void CloseTapped(uint64_t id);
    void BannerTapped(uint64_t id);
    void LearnMoreTapped(uint64_t id);
    void SyncBanners();
    std::shared_ptr<Ad> Find(uint64_t id) const;

    const Options options_;
    std::atomic<double> now_{0};

    mutable std::mutex mutex_;
    std::mt19937_64 random_;
    std::vector<PendingLoad> pending_;
    std::deque<std::weak_ptr<Ad>> showRequests_;
    struct TrackedBanner {
        uint64_t id;
        std::weak_ptr<BannerView> banner;
        std::string unit;  // a banner's unit is fixed when it is made
    };
    std::vector<TrackedBanner> banners_;
    uint64_t bannersVersion_ = 0;  // counts the changes of banners_
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    // Main thread only.
    std::vector<TrackedBanner> syncedBanners_;  // a copy of banners_ as it was at syncedVersion_
    uint64_t syncedVersion_ = 0;
    bool manualClock_ = false;
    std::optional<OnScreen> onScreen_;
    AdPresenter presenter_;
};

}  // namespace services::ads
