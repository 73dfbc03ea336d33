/*
 * Plays an ad network from scripts held in memory and keeps a record of the calls made to it. The
 * On... overrides receive the requests; each event either goes out at once through Deliver or
 * waits in scheduled_, which Pump drains by way of DeliverDue. A load without an answer is parked
 * in pending_ until Fire or FireAtFrame supplies one. Scripts, records and waiting events share
 * mutex_, which is released before each delivery, because a listener that calls back in would
 * block while the delivering thread waits for it.
 */
#include "services/ads/ScriptedAdNetwork.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/loop/Engine.h"

namespace services::ads {

ScriptedAdNetwork::ScriptedAdNetwork() : MobileAds("scripted") {}

ScriptedAdNetwork::~ScriptedAdNetwork() {
    // Before the members go: nothing of ours may still run on the SDK thread.
    Shutdown();
}

void ScriptedAdNetwork::ScriptLoad(AdFormat format, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[format].push_back(std::move(answer));
}

void ScriptedAdNetwork::SetDefaultAnswer(AdFormat format, std::optional<Answer> answer) {
    std::lock_guard lock(mutex_);
    if (answer) {
        defaults_[format] = std::move(*answer);
    } else {
        defaults_.erase(format);
    }
}

void ScriptedAdNetwork::SetShowScript(AdFormat format, std::optional<ShowScript> script) {
    std::lock_guard lock(mutex_);
    if (script) {
        showScripts_[format] = std::move(*script);
    } else {
        showScripts_.erase(format);
    }
}

void ScriptedAdNetwork::SetDeviceMetrics(std::optional<DeviceMetrics> metrics) {
    std::lock_guard lock(mutex_);
    metrics_ = metrics;
}

DeviceMetrics ScriptedAdNetwork::deviceMetrics() const {
    {
        std::lock_guard lock(mutex_);
        if (metrics_) return *metrics_;
    }
    return MobileAds::deviceMetrics();
}

long long ScriptedAdNetwork::frame() const {
    // Without an engine the count starts at 0 and the first Pump makes it 1.
    if (engine::Engine::exists()) return engine::Time::frameCount();
    std::lock_guard lock(mutex_);
    return pumps_;
}

void ScriptedAdNetwork::WaitUnlessSdkThread() {
    // On the SDK thread the wait would be for the very job that is making this call.
    if (!IsSdkThread()) WaitForEvents();
}

void ScriptedAdNetwork::Schedule(long long atFrame, const std::shared_ptr<Ad>& ad, AdEventKind kind,
                                 AdFailedToLoadEventArgs failure, Reward reward) {
    std::lock_guard lock(mutex_);
    scheduled_.push_back(Scheduled{atFrame, ad, kind, std::move(failure), std::move(reward)});
}

void ScriptedAdNetwork::Fire(const std::shared_ptr<Ad>& ad, AdEventKind kind,
                             AdFailedToLoadEventArgs failure, Reward reward) {
    if (!ad) return;
    if (kind == AdEventKind::Loaded || kind == AdEventKind::FailedToLoad) {
        std::lock_guard lock(mutex_);
        // Weak pointers whose ad is already gone are swept out on the same pass.
        std::erase_if(pending_,
                      [&](const std::weak_ptr<Ad>& p) { return p.lock() == ad || p.expired(); });
    }
    Deliver(ad, kind, std::move(failure), std::move(reward));
    WaitUnlessSdkThread();
}

void ScriptedAdNetwork::FireAtFrame(long long atFrame, const std::shared_ptr<Ad>& ad,
                                    AdEventKind kind, AdFailedToLoadEventArgs failure,
                                    Reward reward) {
    // The load stays in pending_ until the event is delivered. A frame that has already passed is
    // not an error: the next Pump delivers it.
    if (ad) Schedule(atFrame, ad, kind, std::move(failure), std::move(reward));
}

void ScriptedAdNetwork::Pump() {
    if (!engine::Engine::exists()) {
        std::lock_guard lock(mutex_);
        // Counted before the delivery, so an answer due after 1 frame, scheduled at count 0, goes
        // out in the first Pump.
        ++pumps_;
    }
    DeliverDue(frame());
}

void ScriptedAdNetwork::DeliverDue(long long now) {
    std::vector<Scheduled> due;
    {
        std::lock_guard lock(mutex_);
        // In scheduling order among the due ones (stable).
        auto split = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                           [now](const Scheduled& s) { return s.frame <= now; });
        // Moved out under the lock and delivered without it, so an event that a listener schedules
        // meanwhile waits for a later Pump. With frames 5, 3, 9, 3 and now at 5, the events go out
        // as 5, 3, 3, in the order they were scheduled and not by frame, and 9 stays.
        due.assign(std::make_move_iterator(scheduled_.begin()), std::make_move_iterator(split));
        scheduled_.erase(scheduled_.begin(), split);
    }
    if (due.empty()) return;
    for (Scheduled& s : due) {
        if (s.kind == AdEventKind::Loaded || s.kind == AdEventKind::FailedToLoad) {
            std::lock_guard lock(mutex_);
            std::erase_if(pending_, [&](const std::weak_ptr<Ad>& p) {
                return p.lock() == s.ad || p.expired();
            });
        }
        Deliver(s.ad, s.kind, std::move(s.failure), std::move(s.reward));
    }
    WaitUnlessSdkThread();
}

void ScriptedAdNetwork::Attach(engine::Engine& engine) {
    // The hook holds no ownership: once the network is gone it does nothing. shared_from_this
    // requires that a shared_ptr already owns the network when Attach is called.
    std::weak_ptr<ScriptedAdNetwork> weak =
        std::static_pointer_cast<ScriptedAdNetwork>(shared_from_this());
    engine.AddPhaseHook(engine::FramePhase::Input, [weak] {
        if (auto network = weak.lock()) network->Pump();
    });
}

void ScriptedAdNetwork::OnLoadRequested(const std::shared_ptr<Ad>& ad, const AdRequest&) {
    std::optional<Answer> answer;
    {
        std::lock_guard lock(mutex_);
        auto& queue = answers_[ad->format()];
        if (!queue.empty()) {
            // A scripted answer is used up by one load, while the default below is copied and
            // serves later loads too.
            answer = std::move(queue.front());
            queue.pop_front();
        } else if (auto found = defaults_.find(ad->format()); found != defaults_.end()) {
            answer = found->second;
        }
        // Having no answer and being told Never end the same way. A load with a delayed answer is
        // not listed here; it waits in scheduled_ instead.
        if (!answer || answer->kind == Answer::Kind::Never) {
            pending_.push_back(ad);
            return;
        }
    }
    const AdEventKind kind =
        answer->kind == Answer::Kind::Fill ? AdEventKind::Loaded : AdEventKind::FailedToLoad;
    if (answer->afterFrames <= 0) {
        Deliver(ad, kind, answer->failure);
        WaitUnlessSdkThread();
    } else {
        Schedule(frame() + answer->afterFrames, ad, kind, answer->failure);
    }
}

void ScriptedAdNetwork::OnShowRequested(const std::shared_ptr<Ad>& ad) {
    std::optional<ShowScript> script;
    {
        std::lock_guard lock(mutex_);
        if (auto found = showScripts_.find(ad->format()); found != showScripts_.end())
            script = found->second;
    }
    if (!script) return;
    const long long now = frame();
    // Negative delays count as 0. For a rewarded video shown in frame 100 with open 10, reward 5
    // and close 60, Opening and Started fall in frame 110, Rewarded in 115 and Closed in 170.
    const long long open = now + std::max(0, script->openAfterFrames);
    bool atOnce = false;
    auto at = [&](long long when, AdEventKind kind, Reward reward = {}) {
        if (when <= now) {
            // Only noted here, so that several immediate events share the single wait at the end.
            Deliver(ad, kind, {}, std::move(reward));
            atOnce = true;
        } else {
            Schedule(when, ad, kind, {}, std::move(reward));
        }
    };
    at(open, AdEventKind::Opening);
    if (ad->format() == AdFormat::RewardedVideo) {
        at(open, AdEventKind::Started);
        if (script->reward)
            at(open + std::max(0, script->rewardAfterFrames), AdEventKind::Rewarded,
               *script->reward);
    }
    if (script->closeAfterFrames)
        at(open + std::max(0, *script->closeAfterFrames), AdEventKind::Closed);
    if (atOnce) WaitUnlessSdkThread();
}

void ScriptedAdNetwork::OnDestroyed(const std::shared_ptr<Ad>& ad) {
    std::lock_guard lock(mutex_);
    std::erase_if(pending_,
                  [&](const std::weak_ptr<Ad>& p) { return p.lock() == ad || p.expired(); });
    // Entries own their ad, so without this a destroyed ad would stay alive and still get its
    // events.
    std::erase_if(scheduled_, [&](const Scheduled& s) { return s.ad == ad; });
}

void ScriptedAdNetwork::OnCall(const AdCall& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
}

void ScriptedAdNetwork::OnCreated(const std::shared_ptr<Ad>& ad) {
    std::lock_guard lock(mutex_);
    // The casts rely on the format matching the concrete class. The lists own what they hold, so a
    // test can still reach an ad that the code under test has let go.
    if (ad->format() == AdFormat::Banner)
        banners_.push_back(std::static_pointer_cast<BannerView>(ad));
    if (ad->format() == AdFormat::Interstitial)
        interstitials_.push_back(std::static_pointer_cast<InterstitialAd>(ad));
}

std::vector<AdCall> ScriptedAdNetwork::calls() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can walk it while other threads go on recording.
    return calls_;
}

std::vector<AdCall> ScriptedAdNetwork::CallsOf(AdCall::Op op) const {
    std::lock_guard lock(mutex_);
    std::vector<AdCall> out;
    for (const AdCall& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

void ScriptedAdNetwork::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<std::shared_ptr<BannerView>> ScriptedAdNetwork::banners() const {
    std::lock_guard lock(mutex_);
    return banners_;
}

std::vector<std::shared_ptr<InterstitialAd>> ScriptedAdNetwork::interstitials() const {
    std::lock_guard lock(mutex_);
    return interstitials_;
}

std::shared_ptr<BannerView> ScriptedAdNetwork::lastBanner() const {
    std::lock_guard lock(mutex_);
    return banners_.empty() ? nullptr : banners_.back();
}

std::shared_ptr<InterstitialAd> ScriptedAdNetwork::lastInterstitial() const {
    std::lock_guard lock(mutex_);
    return interstitials_.empty() ? nullptr : interstitials_.back();
}

std::vector<std::shared_ptr<Ad>> ScriptedAdNetwork::pendingLoads() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Ad>> out;
    for (const auto& p : pending_)
        if (auto ad = p.lock()) out.push_back(ad);
    return out;
}

std::size_t ScriptedAdNetwork::scheduledCount() const {
    std::lock_guard lock(mutex_);
    return scheduled_.size();
}

}  // namespace services::ads
