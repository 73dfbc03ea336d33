// ConfigValue: one remote-configuration value as the service holds it, with typed reads.
//
// Every value is kept as text (the way the document and the defaults give it, see
// docs/remote-config.md) together with where it came from:
//   Remote   - an activated fetched value;
//   Default  - a default registered by the app;
//   Static   - neither: the key is unknown. A static value reads as the zero of every type
//              ("", false, 0, 0.0) and never fails, so an unknown key is not an error.
//
// Conversions of a Remote or Default text (strict: no white space is trimmed):
//   BooleanValue  "true" "1" "yes" "on"  -> true;  "false" "0" "no" "off" "" -> false
//                 (letter case ignored); anything else fails.
//   LongValue     an optional sign and decimal digits that fit a signed 64-bit integer
//                 ("3", "-12", "+7"); anything else fails ("3.0", "0x10", " 3", "").
//   DoubleValue   a finite decimal number ("2.5", "-1e3", "50"); anything else fails,
//                 infinities and NaN included.
//   StringValue   the text itself; never fails.
// A failed conversion throws ConversionError (a RemoteConfigError), naming the key, the text
// and the type asked for; the Try... forms give an empty optional instead.
//
// Threading: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace services::remoteconfig {

enum class ValueSource { Static, Default, Remote };

std::string_view ToString(ValueSource source);

// Base of every error the remote-configuration service throws or faults a task with.
class RemoteConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ConversionError : public RemoteConfigError {
  public:
    using RemoteConfigError::RemoteConfigError;
};

class ConfigValue {
  public:
    ConfigValue() = default;
    ConfigValue(std::string key, std::string text, ValueSource source);

    const std::string& key() const { return key_; }
    ValueSource source() const { return source_; }

    const std::string& StringValue() const { return text_; }
    bool BooleanValue() const;
    int64_t LongValue() const;
    double DoubleValue() const;

    std::optional<bool> TryBoolean() const;
    std::optional<int64_t> TryLong() const;
    std::optional<double> TryDouble() const;

  private:
    std::string key_;
    std::string text_;
    ValueSource source_ = ValueSource::Static;
};

// The conversion table on its own, for tools that check a document before it is published.
std::optional<bool> ParseConfigBoolean(std::string_view text);
std::optional<int64_t> ParseConfigLong(std::string_view text);
std::optional<double> ParseConfigDouble(std::string_view text);

}  // namespace services::remoteconfig
