/*
 * Reads a configuration value's text as a boolean, an integer or a double. The ParseConfig
 * functions hold the conversion rules; the Try methods add the rule for Static values and give an
 * empty optional on failure; the Value methods call the Try methods and throw instead. A change to
 * a conversion rule thus belongs in the ParseConfig functions and reaches both kinds of read.
 */
#include "services/remoteconfig/ConfigValue.h"

#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/core/TextForms.h"

namespace services::remoteconfig {

namespace {

// The bytes go through unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 can be.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// Being noreturn, it lets the callers dereference their optional right after the test.
[[noreturn]] void Fail(const std::string& key, const std::string& text, const char* type) {
    throw ConversionError("remote config value of \"" + key + "\" (\"" + text + "\") is not a " +
                          type);
}

}  // namespace

std::string_view ToString(ValueSource source) {
    switch (source) {
        case ValueSource::Static:
            return "static";
        case ValueSource::Default:
            return "default";
        case ValueSource::Remote:
            return "remote";
    }
    // Reached only by a number that names no enumerator, such as one cast from an int.
    return "static";
}

std::optional<bool> ParseConfigBoolean(std::string_view text) {
    static constexpr std::array<std::string_view, 4> kTrue = {"true", "1", "yes", "on"};
    // The empty word makes an empty text false, although the same text fails as a number.
    static constexpr std::array<std::string_view, 5> kFalse = {"false", "0", "no", "off", ""};
    for (std::string_view word : kTrue)
        if (EqualsIgnoringCase(text, word)) return true;
    for (std::string_view word : kFalse)
        if (EqualsIgnoringCase(text, word)) return false;
    return std::nullopt;
}

std::optional<int64_t> ParseConfigLong(std::string_view text) {
    return engine::ParseInt64(text);
}

std::optional<double> ParseConfigDouble(std::string_view text) {
    const auto value = engine::ParseDouble(text);
    // Infinity and NaN are refused here, whatever the parser accepts, so callers can compute with
    // the result without testing it.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

ConfigValue::ConfigValue(std::string key, std::string text, ValueSource source)
    : key_(std::move(key)), text_(std::move(text)), source_(source) {}

std::optional<bool> ConfigValue::TryBoolean() const {
    // The source is tested before the text, so a Static value gives false whatever text it holds.
    if (source_ == ValueSource::Static) return false;
    return ParseConfigBoolean(text_);
}

std::optional<int64_t> ConfigValue::TryLong() const {
    // Needed because an unknown key has an empty text, which would fail as a number. DoubleValue
    // and LongValue therefore never throw for a Static value.
    if (source_ == ValueSource::Static) return int64_t{0};
    return ParseConfigLong(text_);
}

std::optional<double> ConfigValue::TryDouble() const {
    if (source_ == ValueSource::Static) return 0.0;
    return ParseConfigDouble(text_);
}

bool ConfigValue::BooleanValue() const {
    const auto value = TryBoolean();
    if (!value) Fail(key_, text_, "boolean");
    return *value;
}

int64_t ConfigValue::LongValue() const {
    const auto value = TryLong();
    if (!value) Fail(key_, text_, "64-bit integer");
    return *value;
}

double ConfigValue::DoubleValue() const {
    const auto value = TryDouble();
    if (!value) Fail(key_, text_, "finite number");
    return *value;
}

}  // namespace services::remoteconfig
