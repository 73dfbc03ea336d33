/*
 * Turns one line of JSON into a checked request, gives commands typed access to its arguments, and
 * builds the answer line. ParseRequest reports bad input in its result, while the Args getters and
 * the target and condition parsers throw CommandError. The getters rest on Find, which returns a
 * pointer into JSON that Args only refers to, so that JSON must outlive the Args. ParseUtcText and
 * FormatUtcText convert times both ways, and NearlyEqual compares JSON values with some tolerance
 * for floats.
 */
#include "engine/automation/Protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/trace/JsonLine.h"

namespace engine::automation {
namespace {

std::string Quoted(std::string_view key) {
    return "'" + std::string(key) + "'";
}

// The request's id as it came; ToLine repairs bytes that are not UTF-8, so the answer goes out.
OrderedJson EchoedId(const nlohmann::json& id) {
    return OrderedJson(id);
}

const char* TypeName(const nlohmann::json& value) {
    if (value.is_number()) return "number";
    return value.type_name();
}

}  // namespace

ParseResult ParseRequest(std::string_view line) {
    ParseResult result;
    // Deeper structures are not built at all: echoing or destroying them would recurse as deep.
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t limit =
        [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            using Event = nlohmann::json::parse_event_t;
            // Depth counts the containers already open, so the outermost object arrives with 0 and
            // the 64th level with 63; the 65th level is the first one refused.
            if ((event == Event::object_start || event == Event::array_start) &&
                depth >= kMaxRequestDepth) {
                tooDeep = true;
                return false;
            }
            return true;
        };
    nlohmann::json parsed = nlohmann::json::parse(line, limit, /*allow_exceptions=*/false);
    // This test has to come first: a rejected container is just left out of the result, so the
    // rest could otherwise pass as a valid request with an argument missing.
    if (tooDeep) {
        result.error =
            "the request is nested deeper than " + std::to_string(kMaxRequestDepth) + " levels";
        return result;
    }
    if (parsed.is_discarded()) {
        result.error = "the request is not valid JSON";
        return result;
    }
    if (!parsed.is_object()) {
        result.error = std::string("the request must be a JSON object, not ") + TypeName(parsed);
        return result;
    }
    // The id is taken before `cmd` is checked, so that the error results below can still carry it.
    if (auto id = parsed.find("id"); id != parsed.end()) result.id = *id;
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end()) {
        result.error = "the request has no 'cmd'";
        return result;
    }
    if (!cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        result.error = "'cmd' must be a non-empty string";
        return result;
    }
    // Braced initialisers run left to right, so the command is copied out before `parsed` is
    // moved. `cmd` points into `parsed` and must not be used afterwards.
    result.request = Request{result.id, cmd->get<std::string>(), std::move(parsed)};
    return result;
}

OrderedJson OkAnswer(const nlohmann::json& id, const OrderedJson& fields) {
    OrderedJson answer = OrderedJson::object();
    answer["id"] = EchoedId(id);
    answer["ok"] = true;
    if (fields.is_object()) {
        // Assigning by key means that a field called id or ok would overwrite the value set above,
        // so `fields` must not use those names. Null `fields` add nothing.
        for (auto it = fields.begin(); it != fields.end(); ++it) answer[it.key()] = it.value();
    } else if (!fields.is_null()) {
        answer["value"] = fields;
    }
    return answer;
}

OrderedJson ErrorAnswer(const nlohmann::json& id, std::string_view message) {
    OrderedJson answer = OrderedJson::object();
    answer["id"] = EchoedId(id);
    answer["ok"] = false;
    answer["error"] = std::string(message);
    return answer;
}

std::string ToLine(const OrderedJson& answer) {
    // Replaces, not throws, on invalid UTF-8 from game text: an answer must always go out.
    return JsonLine(answer);
}

// ---------------------------------------------------------------------------------------------
// Args

const nlohmann::json* Args::Find(std::string_view key) const {
    // On JSON that is not an object, each argument counts as missing. A member whose value is null
    // does count as present, so Has is true for it and the typed getters reject its type.
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
}

bool Args::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

const nlohmann::json& Args::Raw(std::string_view key) const {
    const nlohmann::json* value = Find(key);
    if (!value) throw CommandError("missing argument " + Quoted(key));
    return *value;
}

std::optional<std::string> Args::String(std::string_view key) const {
    const nlohmann::json* value = Find(key);
    if (!value) return std::nullopt;
    if (!value->is_string())
        throw CommandError("argument " + Quoted(key) + " must be a string, not " +
                           TypeName(*value));
    return value->get<std::string>();
}

std::string Args::RequireString(std::string_view key) const {
    std::optional<std::string> value = String(key);
    if (!value) throw CommandError("missing argument " + Quoted(key));
    return *value;
}

std::optional<long long> Args::OptionalInt(std::string_view key, long long min,
                                           long long max) const {
    const nlohmann::json* value = Find(key);
    if (!value) return std::nullopt;
    long long n = 0;
    if (value->is_number_integer()) {
        // Integers above the signed range are held at the largest long long, because a plain
        // conversion would wrap: 18446744073709551615 would read as -1. Held there, the value
        // fails the range check unless `max` is that limit itself.
        if (value->is_number_unsigned() &&
            value->get<unsigned long long>() >
                static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            n = std::numeric_limits<long long>::max();
        else
            n = value->get<long long>();
    } else if (value->is_number_float()) {
        double d = value->get<double>();
        // A float is accepted when it has no fraction, so 3.0 and 2e3 pass and 3.5 does not. The
        // 9.0e15 cap lies just under 2^53 (about 9.007e15), so a double holds each whole number up
        // to it exactly and the cast cannot overflow.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
            throw CommandError("argument " + Quoted(key) + " must be a whole number");
        n = static_cast<long long>(d);
    } else {
        throw CommandError("argument " + Quoted(key) + " must be a number, not " +
                           TypeName(*value));
    }
    if (n < min || n > max)
        throw CommandError("argument " + Quoted(key) + " must be between " + std::to_string(min) +
                           " and " + std::to_string(max));
    return n;
}

long long Args::Int(std::string_view key, long long fallback, long long min, long long max) const {
    // The fallback is not checked against the range; only a value that was sent is.
    return OptionalInt(key, min, max).value_or(fallback);
}

std::optional<double> Args::OptionalNumber(std::string_view key, double min, double max) const {
    const nlohmann::json* value = Find(key);
    if (!value) return std::nullopt;
    if (!value->is_number())
        throw CommandError("argument " + Quoted(key) + " must be a number, not " +
                           TypeName(*value));
    double d = value->get<double>();
    if (!std::isfinite(d) || d < min || d > max) {
        nlohmann::json lo = min, hi = max;
        throw CommandError("argument " + Quoted(key) + " must be between " + lo.dump() + " and " +
                           hi.dump());
    }
    return d;
}

double Args::Number(std::string_view key, double fallback, double min, double max) const {
    return OptionalNumber(key, min, max).value_or(fallback);
}

bool Args::Bool(std::string_view key, bool fallback) const {
    const nlohmann::json* value = Find(key);
    if (!value) return fallback;
    if (!value->is_boolean())
        throw CommandError("argument " + Quoted(key) + " must be true or false, not " +
                           TypeName(*value));
    return value->get<bool>();
}

std::optional<nlohmann::json> Args::Object(std::string_view key) const {
    const nlohmann::json* value = Find(key);
    if (!value) return std::nullopt;
    if (!value->is_object())
        throw CommandError("argument " + Quoted(key) + " must be an object, not " +
                           TypeName(*value));
    return *value;
}

// ---------------------------------------------------------------------------------------------
// Targets and conditions

std::optional<std::size_t> ObjectIndex(const Args& args) {
    // The lower limit of 0 keeps the cast to size_t from wrapping; the upper limit is 1048576.
    std::optional<long long> index = args.OptionalInt("index", 0, 1 << 20);
    if (!index) return std::nullopt;
    return static_cast<std::size_t>(*index);
}

PointerTarget ParsePointerTarget(const nlohmann::json& json) {
    Args args(json);
    PointerTarget target;
    std::optional<std::string> object = args.String("object");
    bool hasPoint = args.Has("x") || args.Has("y");
    if (object && hasPoint) throw CommandError("give either 'object' or 'x' and 'y', not both");
    if (object) {
        // An empty `object` in a PointerTarget marks a screen point, so an empty name from the
        // request has to be refused here.
        if (object->empty()) throw CommandError("argument 'object' must not be empty");
        target.object = *object;
        target.index = ObjectIndex(args);
        return target;
    }
    if (args.Has("index"))
        throw CommandError("'index' goes with 'object', not with a screen point");
    if (!hasPoint) throw CommandError("missing target: give 'object' or 'x' and 'y'");
    constexpr double kLimit = 1.0e6;
    // Number lets a missing coordinate fall back to 0, and the Has checks after it turn that into
    // an error: {"x":5} reads y as 0 and then reports 'y' as missing.
    target.point.x = static_cast<float>(args.Number("x", 0, -kLimit, kLimit));
    target.point.y = static_cast<float>(args.Number("y", 0, -kLimit, kLimit));
    if (!args.Has("x")) throw CommandError("missing argument 'x'");
    if (!args.Has("y")) throw CommandError("missing argument 'y'");
    return target;
}

Condition ParseCondition(const nlohmann::json& json) {
    if (!json.is_object())
        throw CommandError("'until' must be an object such as {\"active\":\"Name\"}");
    const bool indexed = json.contains("index");
    // The count makes the loop below unambiguous and guarantees a member for json.begin() in the
    // last error. {"index":2} alone fails as well, having one member where two are needed.
    if (json.size() != (indexed ? 2u : 1u))
        throw CommandError("'until' must hold exactly one condition");
    static const std::pair<const char*, Condition::Kind> kNamed[] = {
        {"active", Condition::Kind::Active},
        {"inactive", Condition::Kind::Inactive},
        {"exists", Condition::Kind::Exists},
        {"absent", Condition::Kind::Absent},
        {"sceneLoaded", Condition::Kind::SceneLoaded},
        {"sceneUnloaded", Condition::Kind::SceneUnloaded},
    };
    Args args(json);
    Condition condition;
    for (const auto& [key, kind] : kNamed) {
        if (!args.Has(key)) continue;
        condition.kind = kind;
        condition.subject = args.RequireString(key);
        if (condition.subject.empty())
            throw CommandError(std::string("condition '") + key + "' needs a name");
        if (indexed) {
            if (kind == Condition::Kind::Absent || kind == Condition::Kind::SceneLoaded ||
                kind == Condition::Kind::SceneUnloaded)
                throw CommandError(std::string("condition '") + key + "' takes no 'index'");
            condition.index = ObjectIndex(args);
        }
        return condition;
    }
    // Reached with an index when the other member is 'field' or an unknown name. The index of a
    // field condition belongs inside its own object, where ObjectIndex(f) reads it.
    if (indexed)
        throw CommandError(
            "'index' goes beside 'active', 'inactive' or 'exists', or inside 'field'");
    if (std::optional<nlohmann::json> field = args.Object("field")) {
        // `f` refers to the copy held by `field`, which lives to the end of this block. Raw takes
        // 'equals' with any JSON type, null included, but it must be there.
        Args f(*field);
        condition.kind = Condition::Kind::FieldEquals;
        condition.subject = f.RequireString("object");
        condition.index = ObjectIndex(f);
        condition.component = f.RequireString("component");
        condition.field = f.RequireString("field");
        condition.value = f.Raw("equals");
        return condition;
    }
    throw CommandError(
        "unknown condition '" + json.begin().key() +
        "' (known: active, inactive, exists, absent, sceneLoaded, sceneUnloaded, field)");
}

// ---------------------------------------------------------------------------------------------
// Times and values

std::optional<DateTime> ParseUtcText(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss[.f{1,7}]Z
    auto digits = [&](std::size_t at, std::size_t count, int& out) {
        if (at + count > text.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Nineteen characters up to the seconds plus the Z make 20, the shortest valid text. The check
    // also keeps the fixed positions below, text[19] among them, inside the view.
    if (text.size() < 20) return std::nullopt;
    if (!digits(0, 4, year) || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day) || text[10] != 'T' || !digits(11, 2, hour) || text[13] != ':' ||
        !digits(14, 2, minute) || text[16] != ':' || !digits(17, 2, second))
        return std::nullopt;
    std::size_t at = 19;
    int64_t fractionTicks = 0;
    if (text[at] == '.') {
        ++at;
        std::size_t start = at;
        // Each digit is worth a tenth of the one before, so .25 adds two tenths and then five
        // hundredths of kTicksPerSecond. An eighth digit is refused, not rounded.
        int64_t scale = DateTime::kTicksPerSecond;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (at - start >= 7) return std::nullopt;
            scale /= 10;
            fractionTicks += (text[at] - '0') * scale;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
    // So far the digits were only checked for shape; FromCalendar decides whether they make a real
    // date and time.
    std::optional<DateTime> base =
        DateTime::FromCalendar(year, month, day, hour, minute, second, 0, DateTimeKind::Utc);
    if (!base) return std::nullopt;
    // Subtracting the fraction from the limit tests for overflow before AddTicks is called.
    if (base->ticks() > DateTime::kMaxTicks - fractionTicks) return std::nullopt;
    return base->AddTicks(fractionTicks);
}

// Nothing is converted here: the Z is added whatever the kind of the value, so callers must pass
// UTC.
std::string FormatUtcText(const DateTime& utc) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.year(), utc.month(),
                  utc.day(), utc.hour(), utc.minute(), utc.second());
    std::string out = text;
    int64_t fraction = utc.ticks() % DateTime::kTicksPerSecond;
    if (fraction != 0) {
        char digits[16];
        // The zero padding keeps the place value: a fraction of 50000 ticks becomes 0050000 and
        // then .005, where unpadded digits would read .5.
        std::snprintf(digits, sizeof digits, "%07lld", static_cast<long long>(fraction));
        std::string f = digits;
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += "." + f;
    }
    return out + "Z";
}

bool NearlyEqual(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) {
        // Two integers are compared exactly; at 2000000 the tolerance below would already be 2 and
        // would hide a difference of one.
        if (a.is_number_integer() && b.is_number_integer()) return a == b;
        double x = a.get<double>(), y = b.get<double>();
        // Also settles equal infinities, whose difference would be NaN and fail the test below.
        if (x == y) return true;
        // The scale is at least 1, so for values near zero the tolerance is a fixed 1e-6.
        double scale = std::max({1.0, std::fabs(x), std::fabs(y)});
        return std::fabs(x - y) <= 1e-6 * scale;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!NearlyEqual(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of `a` in `b` proves that the key sets are the same.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !NearlyEqual(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace engine::automation
