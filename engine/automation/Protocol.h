// Protocol: the wire form of the automation protocol, apart from what the commands do.
//
// One request per line, a JSON object: {"id": <any JSON value>, "cmd": "<name>", ...arguments}.
// A request nested deeper than kMaxRequestDepth arrays and objects is refused as a whole (no
// command takes anything near that deep).
// One answer per line, a JSON object that starts with the request's id (null when the request
// had none or could not be read) and "ok": {"id":7,"ok":true,...} or
// {"id":7,"ok":false,"error":"..."}. Answers keep their members in the order they were added
// so that a reader sees id, ok and the main result first.
//
// Arguments are read through Args, whose getters throw CommandError with a message that names
// the argument and what was wrong with it; the driver turns that into an error answer. Nothing
// here touches the engine. Any thread (plain functions on values).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"
#include "engine/core/Math.h"

namespace engine::automation {

using OrderedJson = nlohmann::ordered_json;

// A request the driver cannot carry out: bad arguments, an object that is not there, ...
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Request {
    nlohmann::json id;    // null when absent
    std::string command;  // the "cmd" member
    nlohmann::json args;  // the whole request object (arguments are its other members)
};

inline constexpr int kMaxRequestDepth = 64;

struct ParseResult {
    std::optional<Request> request;
    nlohmann::json id;  // what could be read of the id, for the error answer
    std::string error;  // empty exactly when request holds a value
};

// Reads one request line. Blank lines are an error too (the caller skips them if it wants).
ParseResult ParseRequest(std::string_view line);

// {"id":...,"ok":true} followed by the members of `fields` (an object; anything else is
// stored under "value").
OrderedJson OkAnswer(const nlohmann::json& id, const OrderedJson& fields = OrderedJson::object());
OrderedJson ErrorAnswer(const nlohmann::json& id, std::string_view message);
// One line of output: compact JSON, no newline.
std::string ToLine(const OrderedJson& answer);

// Typed access to a request's arguments. Getters with a fallback accept a missing member;
// Require* throw when it is missing. A member of the wrong type always throws.
class Args {
  public:
    explicit Args(const nlohmann::json& object) : json_(object) {}

    bool Has(std::string_view key) const;
    const nlohmann::json& Raw(std::string_view key) const;  // throws when missing

    std::string RequireString(std::string_view key) const;
    std::optional<std::string> String(std::string_view key) const;
    // Integers within [min, max]; a number with a fraction is refused.
    long long Int(std::string_view key, long long fallback, long long min, long long max) const;
    std::optional<long long> OptionalInt(std::string_view key, long long min, long long max) const;
    // Finite numbers within [min, max].
    double Number(std::string_view key, double fallback, double min, double max) const;
    std::optional<double> OptionalNumber(std::string_view key, double min, double max) const;
    bool Bool(std::string_view key, bool fallback) const;
    // A nested object argument, or nullopt.
    std::optional<nlohmann::json> Object(std::string_view key) const;

  private:
    const nlohmann::json* Find(std::string_view key) const;
    const nlohmann::json& json_;
};

// The optional "index" beside an object's name or path: which of the objects answering to
// it (0-based, in the order of FindAllObjects). Nullopt when absent.
std::optional<std::size_t> ObjectIndex(const Args& args);

// Where a pointer command acts: an object (its on-screen centre) or a screen point.
struct PointerTarget {
    std::string object;                // empty for a screen point
    std::optional<std::size_t> index;  // the n-th object of that name or path
    Vec2 point;
};
// From {"object":"...","index":n} (index optional) or {"x":..,"y":..} (the members of
// `args`, or of a nested object).
PointerTarget ParsePointerTarget(const nlohmann::json& args);

// A condition for "until": exactly one of the kinds below, with its argument. The object
// conditions but absent take an "index" beside the name ({"active":"Item","index":2}, or in
// the field condition's object); the n-th object must then exist for the condition to hold.
struct Condition {
    enum class Kind { Active, Inactive, Exists, Absent, SceneLoaded, SceneUnloaded, FieldEquals };
    Kind kind = Kind::Active;
    std::string subject;  // object name or path, or scene name
    std::optional<std::size_t>
        index;  // the n-th object of that name (active, inactive, exists, field)
    std::string component;
    std::string field;
    nlohmann::json value;
};
Condition ParseCondition(const nlohmann::json& json);

// "2024-05-01T09:30:00Z", optionally with a fraction of a second ("...:00.25Z"): a UTC time
// of the calendar, strictly (the trailing Z is required). Empty when the text is not one.
std::optional<DateTime> ParseUtcText(std::string_view text);
// The same form back, with the fraction when there is one ("2024-05-01T09:30:00.25Z").
std::string FormatUtcText(const DateTime& utc);

// Equality of two JSON values where numbers may differ by a rounding (a float field read as a
// double): numbers are equal within a relative 1e-6; arrays and objects member by member.
bool NearlyEqual(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace engine::automation
