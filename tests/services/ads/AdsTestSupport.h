// Helpers of the ad-service tests: a recorder of the events an ad delivers (with the frame and
// the thread each one came on) and a trace capture.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/trace/Trace.h"
#include "services/ads/MobileAds.h"

namespace ads_test {

namespace ads = services::ads;

// "loaded@12", "failed(No fill)@3", "rewarded(10.5 coins)@40": what an ad delivered and the
// frame of the main thread when it did (the SDK thread reads the frame the main thread is in,
// which is safe here: the main thread waits for the delivery).
class EventLog {
  public:
    void Listen(ads::Ad& ad) {
        ad.OnAdLoaded.AddListener([this] { Add("loaded"); });
        ad.OnAdFailedToLoad.AddListener(
            [this](const ads::AdFailedToLoadEventArgs& e) { Add("failed(" + e.message + ")"); });
        ad.OnAdOpening.AddListener([this] { Add("opening"); });
        ad.OnAdClosed.AddListener([this] { Add("closed"); });
        ad.OnAdLeavingApplication.AddListener([this] { Add("left"); });
        if (auto* video = dynamic_cast<ads::RewardBasedVideoAd*>(&ad)) {
            video->OnAdStarted.AddListener([this] { Add("started"); });
            video->OnAdRewarded.AddListener([this](const ads::Reward& r) {
                std::ostringstream text;
                text << "rewarded(" << r.amount << " " << r.type << ")";
                Add(text.str());
            });
        }
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Every delivery came on a thread other than `mainThread`.
    bool NoneOn(std::thread::id mainThread) const {
        std::lock_guard lock(mutex_);
        for (auto id : threads_)
            if (id == mainThread) return false;
        return true;
    }

  private:
    void Add(const std::string& what) {
        const long long frame = engine::Engine::exists() ? engine::Time::frameCount() : -1;
        std::lock_guard lock(mutex_);
        entries_.push_back(what + "@" + std::to_string(frame));
        threads_.push_back(std::this_thread::get_id());
    }
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<std::thread::id> threads_;
};

// Collects trace lines of the ads.* events while it lives.
class TraceCapture {
  public:
    TraceCapture() {
        engine::automation::Trace::SetWriter([this](const std::string& line) {
            auto json = nlohmann::json::parse(line);
            if (json.value("ev", "").rfind("ads.", 0) != 0) return;
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(json));
        });
    }
    ~TraceCapture() { engine::automation::Trace::SetWriter({}); }
    std::vector<nlohmann::json> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& l : lines()) out.push_back(l["ev"]);
        return out;
    }
    nlohmann::json First(const std::string& ev) const {
        for (const auto& l : lines())
            if (l["ev"] == ev) return l;
        return nullptr;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> lines_;
};

}  // namespace ads_test
