/*
 * Turns comma-separated text into emulation settings, validates them and writes them back as text.
 * ApplyItems edits a copy of the current values, runs Check on the finished copy and only then
 * assigns it over the object. Reading and writing both go through Fields, so a member listed there
 * is handled by both without further code here, while its range test has to be added to Check by
 * hand.
 */
#include "services/ads/NetworkEmulation.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "engine/core/TextForms.h"

namespace services::ads {

namespace {

// One day, 86400 seconds. The message in Seconds spells the figure out, so the two change
// together.
constexpr double kLongestSeconds = 24 * 60 * 60;

bool ParseNumber(std::string_view text, double& out) {
    const std::optional<double> value = engine::ParseDouble(text);
    if (!value || !std::isfinite(*value)) return false;
    out = *value;
    return true;
}

// The whole text must be decimal digits that fit 64 bits: "12x" stops early at x and fails, and so
// do "-1" and an overflowing number.
bool ParseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseBool(std::string_view text, bool& out) {
    if (text == "true" || text == "1" || text == "yes") {
        out = true;
        return true;
    }
    if (text == "false" || text == "0" || text == "no") {
        out = false;
        return true;
    }
    return false;
}

std::string Share(const char* name, double value) {
    // The finite test is needed for NaN, which compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(value) || value < 0 || value > 1)
        return std::string(name) + ": expected a share from 0 to 1, found " + std::to_string(value);
    return {};
}

std::string Seconds(const char* name, double value) {
    if (!std::isfinite(value) || value < 0 || value > kLongestSeconds)
        return std::string(name) + ": expected seconds from 0 to 86400, found " +
               std::to_string(value);
    return {};
}

}  // namespace

std::string NetworkEmulation::Check() const {
    // All eight messages are built before the loop starts; the first non-empty one in this order
    // is reported.
    for (const std::string& problem :
         {Share("fill", fill), Share("networkErrors", networkErrors),
          Share("internalErrors", internalErrors), Share("invalidRequests", invalidRequests),
          Seconds("latency", latency), Seconds("jitter", jitter), Seconds("closeAfter", closeAfter),
          Seconds("rewardAfter", rewardAfter)}) {
        if (!problem.empty()) return problem;
    }
    // The three shares may each be valid and still exceed the whole: 0.5 + 0.4 + 0.2 gives 1.1 and
    // is refused. The small margin tolerates rounding in the sum.
    if (networkErrors + internalErrors + invalidRequests > 1.0 + 1e-9)
        return "networkErrors + internalErrors + invalidRequests: together more than 1";
    if (!std::isfinite(rewardAmount)) return "rewardAmount: expected a finite number";
    return {};
}

bool NetworkEmulation::ApplyItems(std::string_view items, std::string& error) {
    NetworkEmulation next = *this;
    std::size_t start = 0;
    // The bound includes size() so that the end is reached as an empty last item, which is
    // accepted: "" and "fill=1," both pass, while ",fill=1" and "fill=1,," fail.
    while (start <= items.size()) {
        std::size_t comma = items.find(',', start);
        if (comma == std::string_view::npos) comma = items.size();
        std::string_view item = items.substr(start, comma - start);
        start = comma + 1;
        if (item.empty()) {
            if (comma == items.size()) break;
            error = "an empty item in \"" + std::string(items) + "\"";
            return false;
        }
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            if (item == "off") {
                next.enabled = false;
            } else if (item == "on") {
                next.enabled = true;
            } else if (item == "never") {
                // Also enables the service, so "off,never" ends with a network that hangs, not
                // with none.
                next.enabled = true;
                next.neverAnswer = true;
            } else {
                error = "unknown word \"" + std::string(item) +
                        "\" (expected off, on, never or name=value)";
                return false;
            }
            continue;
        }
        // Splits at the first equals sign, so a text value may contain further ones.
        const std::string_view name = item.substr(0, equals);
        const std::string_view value = item.substr(equals + 1);
        bool ok = true;
        bool known = false;
        // Every member by its settings name, read the same way as in the settings file.
        auto visit = [&](const char* member, auto& field) {
            if (name != member) return;
            known = true;
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>) {
                ok = ParseBool(value, field);
            } else if constexpr (std::is_same_v<T, double>) {
                ok = ParseNumber(value, field);
            } else if constexpr (std::is_same_v<T, uint64_t>) {
                ok = ParseUnsigned(value, field);
            } else {
                // Only a string member fits here; a member of a new type such as int would not
                // compile until it gets its own branch.
                field = std::string(value);
            }
        };
        next.Fields(visit);
        if (!known) {
            error = "unknown member \"" + std::string(name) + "\"";
            return false;
        }
        if (!ok) {
            error = std::string(name) + ": cannot read \"" + std::string(value) + "\"";
            return false;
        }
    }
    // Checked once after the last item, so order does not matter: with networkErrors at 0.9,
    // "internalErrors=0.5,networkErrors=0.2" passes although the sum is 1.4 halfway.
    if (std::string problem = next.Check(); !problem.empty()) {
        error = problem;
        return false;
    }
    *this = std::move(next);
    return true;
}

std::string NetworkEmulation::ToItems() const {
    std::ostringstream out;
    bool first = true;
    auto visit = [&](const char* member, const auto& field) {
        out << (first ? "" : ",") << member << '=';
        first = false;
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) {
            out << (field ? "true" : "false");
        } else if constexpr (std::is_same_v<T, double>) {
            // The shortest text that reads back as the same number.
            char text[32];
            // A double's shortest form needs at most 24 characters, so the buffer suffices. No
            // terminator is written, hence the length taken from the returned pointer.
            const auto written = std::to_chars(text, text + sizeof text, field);
            out << std::string_view(text, static_cast<std::size_t>(written.ptr - text));
        } else {
            out << field;
        }
    };
    // Fields is not const because ApplyItems writes through it; this visitor takes const
    // references, so nothing is modified.
    const_cast<NetworkEmulation*>(this)->Fields(visit);
    return out.str();
}

}  // namespace services::ads
