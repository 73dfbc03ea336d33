// RewardVideoAdManager: the wrapper around the ad service's one rewarded-video object.
//
// A component a scene may carry; nothing in the game creates, finds or calls it yet. It
// registers for the seven events of the rewarded video, logs each ("★Handle..." lines), and
// hands the two that matter to the main thread: the reward earned runs OnRewardExecuted and
// the close runs OnRewardClosed (each read when the handed-over work runs, so setting it late
// still counts; none set: only the log line).
//
// Request(waitTime) and IsLoaded are kept inert: Request starts nothing and IsLoaded answers
// false even while the service holds a loaded video. Show() shows a loaded video and does
// nothing (no log line) without one. LoadAdmobReward, which nothing reaches while Request is
// inert, loads with the interstitials' test devices and the build's rewarded unit.
//
// Back-off: each failed load moves delayedCallTimeTableIndex on as the ads client does
// (NextDelay of DelayedCallTimeTable.h); no new load is started.
//
// Threading: everything but the handlers on the main thread. The handlers run on the service's
// SDK thread and only log there; what they change (IsRequesting, the back-off index) and the
// two actions happen in work handed to the main thread, which first tests that the component
// is still alive. OnDestroy takes the handlers off the service's object, which outlives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/ads/DelayedCallTimeTable.h"

namespace services::ads {
class RewardBasedVideoAd;
struct AdFailedToLoadEventArgs;
struct Reward;
}  // namespace services::ads

namespace Tavrek::Helper::Ads {

class RewardVideoAdManager : public engine::Cloneable<RewardVideoAdManager> {
  public:
    RewardVideoAdManager() = default;
    // A copy takes the fields, not the registration with the service.
    RewardVideoAdManager(const RewardVideoAdManager& other);

    int32_t delayedCallTimeTableIndex = 0;
    DelayedCallTimeTable delayedCallTimeTable = kDelayedCallTimeTable;
    bool IsRequesting = false;
    std::function<void()> OnRewardClosed;
    std::function<void()> OnRewardExecuted;

    bool IsLoaded() const { return false; }
    void Request(float waitTime);
    void Show();

    // The close handler: logs and hands OnRewardClosed to the main thread. Any thread.
    void HandleAdmobRewardBasedVideoClosed();

    std::string typeName() const override { return "RewardVideoAdManager"; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    using Self = engine::Ref<RewardVideoAdManager>;
    static bool isJP();
    void RegistRewardBasedVideoAdHandler();
    void LoadAdmobReward();
    void ShowAdmobReward();

    static void HandleAdmobRewardBasedVideoLoaded(Self self);
    static void HandleAdmobRewardBasedVideoFailedToLoad(
        Self self, const services::ads::AdFailedToLoadEventArgs& args);
    static void HandleAdmobRewardBasedVideoOpened();
    static void HandleAdmobRewardBasedVideoStarted();
    static void HandleAdmobRewardBasedVideoRewarded(Self self, const services::ads::Reward& reward);
    static void HandleClosed(Self self);
    static void HandleAdmobRewardBasedVideoLeftApplication();

    // The handlers registered on the service's rewarded-video object, for OnDestroy.
    std::shared_ptr<services::ads::RewardBasedVideoAd> video_;
    std::vector<uint64_t> listeners_;
};

}  // namespace Tavrek::Helper::Ads
