/*
 * Checks names and values against the analytics limits and answers with a reason, where an empty
 * string means accepted. CheckEvent and CheckUserProperty apply CheckName and CheckValue in turn
 * and stop at the first broken rule. Value lengths come from Utf8Length, which walks the text with
 * Utf8Character, the decoder that the log report also uses.
 */
#include "services/analytics/Validation.h"

#include <set>

namespace services::analytics {

namespace {

// Spelled out as ASCII ranges, so the locale has no say and bytes above 0x7F are refused whether
// char is signed or not.
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Empty when the name keeps the rule; otherwise why not.
std::string CheckName(std::string_view what, std::string_view name, std::size_t maximum) {
    const std::string quoted = std::string(what) + " \"" + PrintableName(name) + "\"";
    if (name.empty()) return std::string(what) + " is empty";
    // Counts bytes, which equal characters for any name that passes the ASCII check below.
    if (name.size() > maximum)
        return quoted + " is longer than " + std::to_string(maximum) + " characters";
    if (!IsAsciiLetter(name.front())) return quoted + " does not begin with a letter";
    for (char c : name) {
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_')
            return quoted + " holds a character other than letters, digits and '_'";
    }
    return {};
}

std::string CheckValue(std::string_view what, std::string_view value, std::size_t maximum) {
    const std::size_t length = Utf8Length(value);
    // Tested before the maximum, because npos is the largest size_t and would otherwise be
    // reported as too long. An empty value has length 0 and passes.
    if (length == std::string_view::npos) return std::string(what) + " is not valid UTF-8";
    if (length > maximum)
        return std::string(what) + " is longer than " + std::to_string(maximum) + " characters";
    return {};
}

}  // namespace

std::string PrintableName(std::string_view name) {
    std::string shown;
    for (char c : name) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    return shown;
}

// Returns the bytes used, 1 to 4, or 0 when the text does not start with a whole valid character.
// On 0 the point may hold a partial value, so use it only after checking the result.
std::size_t Utf8Character(std::string_view text, char32_t& point) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t extra = 0;
    if (lead < 0x80) {
        point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (extra >= text.size()) return 0;  // cut short
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits. For E2 82 AC the lead leaves 0x2, then 0x82, then
        // 0x20AC, the euro sign.
        point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past the last plane are not UTF-8.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // The table is indexed by the number of following bytes: C0 80 decodes to 0, below the 0x80
    // that two bytes must reach, and is refused.
    if (point < kSmallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return extra + 1;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        char32_t point = 0;
        const std::size_t length = Utf8Character(text.substr(i), point);
        if (length == 0) return std::string_view::npos;
        i += length;
    }
    return count;
}

std::string CheckEvent(std::string_view name, const EventParameters& parameters) {
    if (std::string why = CheckName("event name", name, kMaxEventNameLength); !why.empty())
        return why;
    if (parameters.size() > kMaxParameters)
        return "more than " + std::to_string(kMaxParameters) + " parameters";
    // Holds views into the caller's parameters, which outlive it. Comparison is by exact bytes, so
    // "Mode" and "mode" are two names.
    std::set<std::string_view> seen;
    for (const auto& [key, value] : parameters) {
        if (std::string why = CheckName("parameter name", key, kMaxEventNameLength); !why.empty())
            return why;
        if (!seen.insert(key).second)
            return "parameter \"" + PrintableName(key) + "\" is given twice";
        if (std::string why = CheckValue("the value of parameter \"" + PrintableName(key) + "\"",
                                         value, kMaxParameterValueLength);
            !why.empty())
            return why;
    }
    return {};
}

std::string CheckUserProperty(std::string_view name, std::string_view value) {
    if (std::string why = CheckName("user property name", name, kMaxUserPropertyNameLength);
        !why.empty())
        return why;
    return CheckValue("the value of user property \"" + PrintableName(name) + "\"", value,
                      kMaxUserPropertyValueLength);
}

}  // namespace services::analytics
