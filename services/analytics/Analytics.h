// Analytics: events with text parameters and user properties (the service's interface).
//
//     auto analytics = services::analytics::Analytics::Instance();   // may be empty
//     analytics->SetUserProperty("app_version", "1.2.0");
//     analytics->LogEvent("review_request_yes");
//     analytics->LogEvent("ATTDialogCallback", {{"att_status", "denied"}});
//
// Calls return nothing and never fail towards the caller: a call that breaks the rules of
// Validation.h (names, lengths, parameter count) is dropped with a warning in the log, as the
// hosted services do; what a backend does with the rest (a local log, an upload, a list for
// tests) is its own business. Parameters keep the order they are given in.
//
// The process-wide instance: the app installs the backend it runs with (SetInstance); game
// code asks Instance(), which is empty when no service is installed, and then sends nothing.
//
// Threading: every call from any thread. Backends take the call's time (engine::WallClock's
// UTC) when the call is made, not when it is stored.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::analytics {

using EventParameter = std::pair<std::string, std::string>;
using EventParameters = std::vector<EventParameter>;

class Analytics {
  public:
    virtual ~Analytics() = default;

    void LogEvent(std::string_view name) { DoLogEvent(name, {}); }
    void LogEvent(std::string_view name, const EventParameters& parameters) {
        DoLogEvent(name, parameters);
    }
    void SetUserProperty(std::string_view name, std::string_view value) {
        DoSetUserProperty(name, value);
    }

    static void SetInstance(std::shared_ptr<Analytics> instance);
    static std::shared_ptr<Analytics> Instance();

  protected:
    virtual void DoLogEvent(std::string_view name, const EventParameters& parameters) = 0;
    virtual void DoSetUserProperty(std::string_view name, std::string_view value) = 0;
};

}  // namespace services::analytics
