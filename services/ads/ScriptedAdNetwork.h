// ScriptedAdNetwork: the ad network of the tests. Nothing is drawn and nothing is random: the
// test says how each load is answered and when, fires any event on demand, and reads back every
// operation the code under test asked for.
//
//     auto network = std::make_shared<services::ads::ScriptedAdNetwork>();
//     services::ads::MobileAds::SetInstance(network);
//     network->Attach(engine);                                    // frame-timed answers
//     network->ScriptLoad(AdFormat::Interstitial, Answer::Fill(30));    // loaded 30 frames later
//     network->ScriptLoad(AdFormat::Interstitial, Answer::Fail(AdErrorCode::NoFill, "No fill"));
//     network->SetShowScript(AdFormat::Interstitial, ShowScript{.openAfterFrames = 0,
//     .closeAfterFrames = 60});
//     ... run frames ...
//     network->Fire(network->lastInterstitial(), AdEventKind::Closed);   // or on demand
//     EXPECT_EQ(network->CallsOf(AdCall::Op::Load).size(), 2u);
//
// Loads: each load takes the next answer scripted for its format (ScriptLoad, in order), else
// the format's default answer (SetDefaultAnswer), else none: it then stays Loading until the
// test fires its event (pendingLoads() lists such loads). Invalid requests (empty unit, invalid
// size) fail at once without taking an answer, as on every network.
// Show: a full-screen ad that may show records the call and, with a ShowScript for its format,
// plays opening (and started, for the rewarded video), the reward and the close at the frames
// the script gives, counted from the show; without one, the test fires those events.
//
// Timing, on the frame counter (engine::Time::frameCount(); Pump's own count without an engine):
// an event due "after N frames" of a call made in frame F is delivered in the input phase of
// frame F + N (Attach adds the phase hook that runs Pump). N = 0 delivers from inside the call.
// FireAtFrame schedules any event for a frame. Determinism: Pump, Fire and the N = 0 answers
// wait until the listeners have run on the SDK thread before they return (unless called on the
// SDK thread itself, from a listener), so what the listeners post to the main thread is there
// for the same frame's main-thread phase, whatever the machine.
//
// Events still run on the network's SDK thread, never on the caller's: tests see the hand-off
// to the main thread that the code under test must make.
//
// Threading: any thread; one lock, never held while listeners run.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "services/ads/MobileAds.h"

namespace engine {
class Engine;
}

namespace services::ads {

class ScriptedAdNetwork final : public MobileAds {
  public:
    struct Answer {
        enum class Kind { Fill, Fail, Never };
        Kind kind = Kind::Fill;
        int afterFrames = 0;
        AdFailedToLoadEventArgs failure;

        static Answer Fill(int afterFrames = 0) { return {Kind::Fill, afterFrames, {}}; }
        static Answer Fail(AdErrorCode code, std::string message, int afterFrames = 0) {
            return {Kind::Fail, afterFrames, {code, std::move(message)}};
        }
        static Answer Never() { return {Kind::Never, 0, {}}; }
    };
    struct ShowScript {
        int openAfterFrames = 0;
        // Counted from the opening. Empty: the test closes it.
        std::optional<int> closeAfterFrames;
        // The rewarded video: started with the opening, then the reward (if any) this many
        // frames after it.
        std::optional<Reward> reward;
        int rewardAfterFrames = 0;
    };

    ScriptedAdNetwork();
    ~ScriptedAdNetwork() override;

    // --- scripting ------------------------------------------------------------------------
    void ScriptLoad(AdFormat format, Answer answer);
    void SetDefaultAnswer(AdFormat format, std::optional<Answer> answer);
    void SetShowScript(AdFormat format, std::optional<ShowScript> script);
    // Replaces the metrics read from the engine's device profile.
    void SetDeviceMetrics(std::optional<DeviceMetrics> metrics);

    // Delivers now (see Timing). A Loaded or FailedToLoad also ends a pending load of the ad.
    void Fire(const std::shared_ptr<Ad>& ad, AdEventKind kind, AdFailedToLoadEventArgs failure = {},
              Reward reward = {});
    void FireAtFrame(long long frame, const std::shared_ptr<Ad>& ad, AdEventKind kind,
                     AdFailedToLoadEventArgs failure = {}, Reward reward = {});

    // Delivers what is due in the current frame. Attach calls it in every input phase.
    void Pump();
    void Attach(engine::Engine& engine);

    // --- recorded -------------------------------------------------------------------------
    std::vector<AdCall> calls() const;
    std::vector<AdCall> CallsOf(AdCall::Op op) const;
    void ClearCalls();
    std::vector<std::shared_ptr<BannerView>> banners() const;
    std::vector<std::shared_ptr<InterstitialAd>> interstitials() const;
    std::shared_ptr<BannerView> lastBanner() const;
    std::shared_ptr<InterstitialAd> lastInterstitial() const;
    // Loads waiting for the test to answer them, oldest first.
    std::vector<std::shared_ptr<Ad>> pendingLoads() const;
    // Events scheduled and not yet delivered.
    std::size_t scheduledCount() const;
    long long frame() const;

    DeviceMetrics deviceMetrics() const override;

  protected:
    void OnLoadRequested(const std::shared_ptr<Ad>& ad, const AdRequest& request) override;
    void OnShowRequested(const std::shared_ptr<Ad>& ad) override;
    void OnDestroyed(const std::shared_ptr<Ad>& ad) override;
    void OnCall(const AdCall& call) override;
    void OnCreated(const std::shared_ptr<Ad>& ad) override;

  private:
    struct Scheduled {
        long long frame;
        std::shared_ptr<Ad> ad;
        AdEventKind kind;
        AdFailedToLoadEventArgs failure;
        Reward reward;
    };
    void Schedule(long long frame, const std::shared_ptr<Ad>& ad, AdEventKind kind,
                  AdFailedToLoadEventArgs failure = {}, Reward reward = {});
    // Delivers what is due (frame <= now) and waits for the listeners.
    void DeliverDue(long long now);
    void WaitUnlessSdkThread();

    mutable std::mutex mutex_;
    std::map<AdFormat, std::deque<Answer>> answers_;
    std::map<AdFormat, Answer> defaults_;
    std::map<AdFormat, ShowScript> showScripts_;
    std::optional<DeviceMetrics> metrics_;
    std::vector<AdCall> calls_;
    std::vector<std::shared_ptr<BannerView>> banners_;
    std::vector<std::shared_ptr<InterstitialAd>> interstitials_;
    std::vector<std::weak_ptr<Ad>> pending_;
    std::vector<Scheduled> scheduled_;
    long long pumps_ = 0;
};

}  // namespace services::ads
