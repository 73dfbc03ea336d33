// LogRecord: one line of the local analytics log, written and read back.
//
// Each line is one JSON object followed by "\n" (docs/analytics.md):
//     {"ts":"2024-05-01T09:00:00.0000000Z","type":"event","name":"review_request_yes","params":{}}
//     {"ts":"2024-05-01T09:00:00.0000000Z","type":"user_property","name":"app_version","value":"1.0"}
// ts is the UTC time of the call in ISO 8601 with seven fraction digits and "Z" (the form of
// engine::DateTime::ToString); members are written in this order, parameters in the order
// they were given.
//
// ParseLine is strict about what it needs (an object; ts a UTC time in that form, fractions of
// 1 to 7 digits allowed; type one of the two; name a string; params an object of strings for
// an event, absent meaning none; value a string for a user property) and ignores members it
// does not know, so a later writer may add some.
//
// Threading: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"
#include "services/analytics/Analytics.h"

namespace services::analytics {

enum class RecordType { Event, UserProperty };

struct LogRecord {
    engine::DateTime ts;
    RecordType type = RecordType::Event;
    std::string name;
    EventParameters params;  // events
    std::string value;       // user properties
};

// The line without its "\n".
std::string FormatLine(const LogRecord& record);
std::optional<LogRecord> ParseLine(std::string_view line);

// "yyyy-MM-ddTHH:mm:ss[.f{1,7}]Z" as a Utc DateTime; empty for anything else.
std::optional<engine::DateTime> ParseUtcTime(std::string_view text);

}  // namespace services::analytics
