/*
 * Converts a LogRecord to one line of JSON and back. FormatLine builds an ordered_json, which
 * keeps members in insertion order, and ParseLine checks each member it needs before reading it,
 * leaving the time to ParseUtcTime. Malformed input comes back as an empty optional, which ReadLog
 * counts as a skipped line. What FormatLine writes has to stay within what ParseLine accepts, so
 * change the two together.
 */
#include "services/analytics/LogRecord.h"

#include <nlohmann/json.hpp>

#include "engine/platform/JsonRecord.h"

namespace services::analytics {

namespace {

// Reads `count` ASCII digits at `at`; -1 when they are not all digits.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<engine::DateTime> ParseUtcTime(std::string_view text) {
    // 2024-05-01T09:00:00 is 19 characters; then an optional fraction and the 'Z'.
    if (text.size() < 20 || text.back() != 'Z') return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
              second = Digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    int64_t fractionTicks = 0;
    const std::size_t rest = text.size() - 20;  // characters between the seconds and the 'Z'
    if (rest > 0) {
        // rest counts the '.' too. For "2024-05-01T09:00:00.25Z" the size is 23, rest is 3 and
        // digits is 2; a bare "." gives 0 digits and is refused.
        const std::size_t digits = rest - 1;
        if (text[19] != '.' || digits < 1 || digits > 7) return std::nullopt;
        const int fraction = Digits(text, 20, digits);
        if (fraction < 0) return std::nullopt;
        fractionTicks = fraction;
        // Pads the fraction to seven digits, so leading zeros and short forms keep their weight:
        // ".25" is read as 25 and multiplied by ten five times, giving 2500000 ticks.
        for (std::size_t i = digits; i < 7; ++i) fractionTicks *= 10;
    }
    // A leap second such as 23:59:60 is refused as well.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const auto date = engine::DateTime::FromCalendar(year, month, day, hour, minute, second, 0,
                                                     engine::DateTimeKind::Utc);
    if (!date) return std::nullopt;
    return date->AddTicks(fractionTicks);
}

// The dump is compact and JSON escapes a newline inside a value as \n, so a record cannot spread
// over two lines; ReadLog depends on that when it splits the log.
std::string FormatLine(const LogRecord& record) {
    nlohmann::ordered_json line;
    line["ts"] = record.ts.WithKind(engine::DateTimeKind::Utc).ToString();
    if (record.type == RecordType::Event) {
        line["type"] = "event";
        line["name"] = record.name;
        // Made an object explicitly: without parameters a default value would be written as null,
        // which ParseLine refuses, instead of {}.
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (const auto& [key, value] : record.params) params[key] = value;
        line["params"] = std::move(params);
    } else {
        line["type"] = "user_property";
        line["name"] = record.name;
        line["value"] = record.value;
    }
    // Validation keeps non-UTF-8 text out; replacing is the last guard against a throw here.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<LogRecord> ParseLine(std::string_view text) {
    nlohmann::ordered_json line;
    if (std::string error; !engine::json::ParseInput(text, line, error)) return std::nullopt;
    if (!line.is_object()) return std::nullopt;
    const auto ts = line.find("ts");
    const auto type = line.find("type");
    const auto name = line.find("name");
    // The types are checked before get<std::string>, which throws on a value of another type.
    if (ts == line.end() || !ts->is_string() || type == line.end() || !type->is_string() ||
        name == line.end() || !name->is_string())
        return std::nullopt;
    LogRecord record;
    const auto time = ParseUtcTime(ts->get<std::string>());
    if (!time) return std::nullopt;
    record.ts = *time;
    record.name = name->get<std::string>();
    const std::string kind = type->get<std::string>();
    if (kind == "event") {
        record.type = RecordType::Event;
        const auto params = line.find("params");
        if (params != line.end()) {
            if (!params->is_object()) return std::nullopt;
            for (const auto& [key, value] : params->items()) {
                // One parameter that is not a string refuses the whole record, so a partly read
                // event is never returned.
                if (!value.is_string()) return std::nullopt;
                record.params.emplace_back(key, value.get<std::string>());
            }
        }
    } else if (kind == "user_property") {
        record.type = RecordType::UserProperty;
        const auto value = line.find("value");
        if (value == line.end() || !value->is_string()) return std::nullopt;
        record.value = value->get<std::string>();
    } else {
        return std::nullopt;
    }
    return record;
}

}  // namespace services::analytics
