// RecordingAnalytics: the in-memory test backend of Analytics, for the game's tests.
//
// Records every call in order, valid or not, with the verdict of Validation.h (a call that
// breaks a rule is recorded with valid false and its reason, and also warned about in the log
// as the real backend does), so a test can assert both what the game sent and that the
// service would have accepted it. The queries look at valid calls only, except calls().
//
// Threading: any thread; one lock.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/analytics/Analytics.h"

namespace services::analytics {

class RecordingAnalytics final : public Analytics {
  public:
    struct Call {
        enum class Kind { Event, UserProperty };
        Kind kind = Kind::Event;
        std::string name;
        EventParameters params;  // events
        std::string value;       // user properties
        bool valid = true;
        std::string invalidReason;
    };

    std::vector<Call> calls() const;
    // Valid events, in order.
    std::vector<Call> events() const;
    std::size_t eventCount(std::string_view name) const;
    // The latest valid value of the user property; empty when it was never set.
    std::optional<std::string> userProperty(std::string_view name) const;
    // Names of valid user-property sets, in call order (repeats included).
    std::vector<std::string> userPropertyOrder() const;
    void Clear();

  protected:
    void DoLogEvent(std::string_view name, const EventParameters& parameters) override;
    void DoSetUserProperty(std::string_view name, std::string_view value) override;

  private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace services::analytics
