/*
 * Ties the component to the ad service's rewarded video: Awake registers the listeners and
 * OnDestroy takes them off by the ids kept in listeners_. Without an installed ad service video_
 * stays null, and showing, loading and removal then do nothing. The handlers are static and carry
 * a Self handle instead of this, since an event can arrive on the SDK thread after the component
 * has gone. They log at once and post each field change or action call to the main thread, which
 * tests the handle first.
 */
#include "game/ads/RewardVideoAdManager.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "game/core/BuildSettings.h"
#include "game/core/GameManager.h"
#include "services/ads/MobileAds.h"

namespace Tavrek::Helper::Ads {

namespace ads = services::ads;
using Tavrek::Fyndle17::BuildSettings;

// video_ and listeners_ are left out and start empty in the copy. With copied ids, destroying one
// component would take off the listeners of the other; the copy registers its own when its Awake
// runs.
RewardVideoAdManager::RewardVideoAdManager(const RewardVideoAdManager& other)
    : engine::Cloneable<RewardVideoAdManager>(other),
      delayedCallTimeTableIndex(other.delayedCallTimeTableIndex),
      delayedCallTimeTable(other.delayedCallTimeTable),
      IsRequesting(other.IsRequesting),
      OnRewardClosed(other.OnRewardClosed),
      OnRewardExecuted(other.OnRewardExecuted) {}

void RewardVideoAdManager::Awake() {
    engine::KeepAcrossLoads(sceneObject());
    RegistRewardBasedVideoAdHandler();
}

void RewardVideoAdManager::OnDestroy() {
    if (video_) {
        // The ids of the seven lists, in the order of registration.
        const std::size_t n = listeners_.size();
        // The indices below are fixed positions, so they are used only when the full set was
        // registered.
        if (n == 7) {
            video_->OnAdLoaded.RemoveListener(listeners_[0]);
            video_->OnAdFailedToLoad.RemoveListener(listeners_[1]);
            video_->OnAdOpening.RemoveListener(listeners_[2]);
            video_->OnAdStarted.RemoveListener(listeners_[3]);
            video_->OnAdRewarded.RemoveListener(listeners_[4]);
            video_->OnAdClosed.RemoveListener(listeners_[5]);
            video_->OnAdLeavingApplication.RemoveListener(listeners_[6]);
        }
    }
    video_.reset();
    listeners_.clear();
}

void RewardVideoAdManager::RegistRewardBasedVideoAdHandler() {
    const auto network = ads::MobileAds::Instance();
    if (!network) return;
    video_ = network->RewardBasedVideo();
    const Self self(this);
    // A braced list is evaluated from left to right, so index 0 is the id from OnAdLoaded and
    // index 6 the one from OnAdLeavingApplication. OnDestroy relies on this order: an event added
    // or moved here must be changed there too, along with the count it tests.
    listeners_ = {
        video_->OnAdLoaded.AddListener([self] { HandleAdmobRewardBasedVideoLoaded(self); }),
        video_->OnAdFailedToLoad.AddListener([self](const ads::AdFailedToLoadEventArgs& args) {
            HandleAdmobRewardBasedVideoFailedToLoad(self, args);
        }),
        video_->OnAdOpening.AddListener(&RewardVideoAdManager::HandleAdmobRewardBasedVideoOpened),
        video_->OnAdStarted.AddListener(&RewardVideoAdManager::HandleAdmobRewardBasedVideoStarted),
        video_->OnAdRewarded.AddListener([self](const ads::Reward& reward) {
            HandleAdmobRewardBasedVideoRewarded(self, reward);
        }),
        video_->OnAdClosed.AddListener([self] { HandleClosed(self); }),
        video_->OnAdLeavingApplication.AddListener(
            &RewardVideoAdManager::HandleAdmobRewardBasedVideoLeftApplication),
    };
}

// Answers false while there is no game manager.
bool RewardVideoAdManager::isJP() {
    const Tavrek::Fyndle17::GameManager* gm = Tavrek::Fyndle17::GameManager::Instance();
    return gm && gm->isJA();
}

void RewardVideoAdManager::Request(float) {}

void RewardVideoAdManager::Show() {
    ShowAdmobReward();
}

void RewardVideoAdManager::ShowAdmobReward() {
    if (video_ && video_->IsLoaded()) video_->Show();
}

void RewardVideoAdManager::LoadAdmobReward() {
    if (!video_) return;
    ads::AdRequest::Builder builder;
    for (const std::string& device : BuildSettings::Current().ads.InterstitialTestDevices())
        builder.AddTestDevice(device);
    video_->LoadAd(builder.Build(), BuildSettings::Current().ads.rewardedUnitId);
}

// Takes the same path as the service's own close event, so a call from outside also runs
// OnRewardClosed later, in the posted work, and not before this returns.
void RewardVideoAdManager::HandleAdmobRewardBasedVideoClosed() {
    HandleClosed(Self(this));
}

// ---- Handlers: SDK thread; the log line there, the rest on the main thread. ----

void RewardVideoAdManager::HandleAdmobRewardBasedVideoLoaded(Self self) {
    engine::Log::Info("★HandleRewardBasedVideoLoaded event received");
    engine::MainThread::Post([self] {
        if (self) self->IsRequesting = false;
    });
}

void RewardVideoAdManager::HandleAdmobRewardBasedVideoFailedToLoad(
    Self self, const ads::AdFailedToLoadEventArgs& args) {
    engine::Log::Info("★HandleRewardBasedVideoFailedToLoad event received with message: " +
                      args.message);
    // Only the handle is captured: args is a reference belonging to the service's call, and its
    // message has been used by now.
    engine::MainThread::Post([self] {
        RewardVideoAdManager* manager = self.get();
        if (!manager) return;
        manager->IsRequesting = false;
        // Called for the index alone; the flag is already cleared and nothing is scheduled here.
        NextDelay(manager->delayedCallTimeTable, manager->delayedCallTimeTableIndex);
    });
}

void RewardVideoAdManager::HandleAdmobRewardBasedVideoOpened() {
    engine::Log::Info("★HandleRewardBasedVideoOpened event received");
}

void RewardVideoAdManager::HandleAdmobRewardBasedVideoStarted() {
    engine::Log::Info("★HandleRewardBasedVideoStarted event received");
}

void RewardVideoAdManager::HandleAdmobRewardBasedVideoRewarded(Self self,
                                                               const ads::Reward& reward) {
    engine::Log::Info("★HandleRewardBasedVideoRewarded event received for " +
                      engine::FormatDouble(reward.amount) + " " + reward.type);
    engine::MainThread::Post([self] {
        // The action takes no arguments, so the amount and type reach only the log. Calling an
        // empty std::function would throw, hence the second test.
        if (self && self->OnRewardExecuted) self->OnRewardExecuted();
    });
}

void RewardVideoAdManager::HandleClosed(Self self) {
    engine::Log::Info("★HandleRewardBasedVideoClosed event received");
    engine::MainThread::Post([self] {
        if (self && self->OnRewardClosed) self->OnRewardClosed();
    });
}

void RewardVideoAdManager::HandleAdmobRewardBasedVideoLeftApplication() {
    engine::Log::Info("★HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace Tavrek::Helper::Ads
