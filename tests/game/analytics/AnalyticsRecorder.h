// A recording analytics backend and a fixture around it: every call in order, as text.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/DateTime.h"
#include "engine/core/WallClock.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "services/analytics/Analytics.h"

namespace analytics_tests {

// Events and properties go into one list, which keeps their order relative to each other. Every
// access takes the mutex, so calls may come from any thread while a test reads.
class RecordingAnalytics final : public services::analytics::Analytics {
  public:
    // "property name=value" or "event name(p1=v1,p2=v2)".
    std::vector<std::string> calls() const {
        // Returns a copy made under the lock, so the result does not change when later calls are
        // recorded.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The latest value set for a property, or "<unset>".
    std::string Property(std::string_view name) const {
        std::lock_guard lock(mutex_);
        const std::string prefix = "property " + std::string(name) + "=";
        // Walks from the newest call back, so the first match is the latest value. The prefix ends
        // in "=", which keeps a name such as "play" from matching "property play_time=2". A search
        // with rfind at position 0 is a starts-with test.
        for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
        return "<unset>";
    }
    int PropertyCount(std::string_view name) const {
        std::lock_guard lock(mutex_);
        const std::string prefix = "property " + std::string(name) + "=";
        int n = 0;
        // Counts every set, including repeats of the same value.
        for (const auto& c : calls_) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

  protected:
    void DoLogEvent(std::string_view name,
                    const services::analytics::EventParameters& parameters) override {
        std::string text = "event " + std::string(name) + "(";
        // The comma goes before each parameter but the first: a=1 and b=2 become "a=1,b=2", and an
        // empty list leaves "name()".
        for (std::size_t i = 0; i < parameters.size(); ++i)
            text += (i ? "," : "") + parameters[i].first + "=" + parameters[i].second;
        std::lock_guard lock(mutex_);
        calls_.push_back(text + ")");
    }
    void DoSetUserProperty(std::string_view name, std::string_view value) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("property " + std::string(name) + "=" + std::string(value));
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// Engine on the manual clock, a memory preference store, the wall clock stopped at a known UTC
// instant and the recording backend installed.
class AnalyticsTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::ResetToDefaults();
        engine::Prefs::UseMemory();
        engine::WallClock::Set(kStart);
        services::analytics::Analytics::SetInstance(analytics);
    }
    void TearDown() override {
        // The recorder is taken out before the engine goes down, so calls made during that
        // shutdown are not recorded. The fixture's own pointer keeps the recorder alive.
        services::analytics::Analytics::SetInstance(nullptr);
        EngineTest::TearDown();
        engine::WallClock::UseSystem();
        engine::Application::ResetToDefaults();
    }

    // The UTC kind matters as well as the instant, since the binary form of a time carries its
    // kind.
    static inline const engine::DateTime kStart{2024, 1, 1, 0, 0, 0, 0, engine::DateTimeKind::Utc};
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};

}  // namespace analytics_tests
