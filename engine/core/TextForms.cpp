/*
 * Converts numbers and booleans to text and back through std::to_chars and std::from_chars, which
 * ignore the locale. Formatting handles the special values first and then adjusts the library's
 * output. Parsing checks the full syntax before from_chars sees the text, since from_chars alone
 * would stop quietly at the first character it cannot use. The functions share no state.
 */
#include "engine/core/TextForms.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace engine {
namespace {

template <class T>
std::string FormatGeneral(T value, int significantDigits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Also true for negative zero, which therefore loses its sign.
    if (value == 0) return "0";
    // Largest case: sign, 15 digits, point, "e+308".
    char buffer[40];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::general, significantDigits);
    if (error != std::errc()) return "NaN";  // cannot happen with this buffer size
    std::string text(buffer, end);
    for (char& c : text) {
        if (c == 'e') c = 'E';
    }
    return text;
}

// Folds only `text`, so `word` must be given in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+') start = 1;  // from_chars takes '-' but not '+'
    const std::string_view body = text.substr(start);
    // A '-' counts as a sign only if no '+' was removed. "-5" has its digits from index 1, while
    // "+-5" leaves "-5" with digits expected from 0, so it is rejected.
    const std::size_t digitsFrom = !body.empty() && body[0] == '-' && start == 0 ? 1 : 0;
    if (body.size() == digitsFrom) return std::nullopt;
    for (std::size_t i = digitsFrom; i < body.size(); ++i) {
        if (!IsDigit(body[i])) return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    // With the syntax already checked, this catches values out of range. For int32_t "2147483648"
    // fails, but "-2147483648" passes because from_chars sees the sign together with the digits.
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return value;
}

// True when the text (sign already removed) is digits [. digits] [e [sign] digits] with at
// least one mantissa digit.
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// Looks at the mantissa only, as exponent digits do not make a value non-zero: "0e5" gives false,
// "1e-400" gives true.
bool HasNonZeroDigit(std::string_view text) {
    for (char c : text) {
        if (c == 'e' || c == 'E') return false;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

// Removes the sign first and applies it at the end, so "-0" yields negative zero. The sign of a
// NaN is dropped.
template <class T>
std::optional<T> ParseFloating(std::string_view text) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (EqualsIgnoringCase(body, "infinity")) {
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    }
    if (EqualsIgnoringCase(body, "nan")) return std::numeric_limits<T>::quiet_NaN();
    // Also keeps out spellings that from_chars itself would accept, such as "inf".
    if (!IsDecimalNumber(body)) return std::nullopt;
    T value{};
    const auto [end, error] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    // Some libraries round a tiny non-zero text to zero without reporting it; that is a value
    // the type cannot hold, so it fails as overflow does.
    if (value == 0 && HasNonZeroDigit(body)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::string FormatFloat(float value) {
    return FormatGeneral(value, 7);
}
std::string FormatDouble(double value) {
    return FormatGeneral(value, 15);
}
std::string FormatBool(bool value) {
    return value ? "True" : "False";
}
std::string FormatInt(int64_t value) {
    return std::to_string(value);
}

std::optional<int32_t> ParseInt(std::string_view text) {
    return ParseInteger<int32_t>(text);
}
std::optional<int64_t> ParseInt64(std::string_view text) {
    return ParseInteger<int64_t>(text);
}
std::optional<float> ParseFloat(std::string_view text) {
    return ParseFloating<float>(text);
}
std::optional<double> ParseDouble(std::string_view text) {
    return ParseFloating<double>(text);
}

std::optional<bool> ParseBool(std::string_view text) {
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

// Judges by the lead byte alone: 0xE2 gives 3 and 0x80 gives 1. It does not know how much text is
// left, so the caller must bound the step.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace engine
