// Validation: the rules every analytics call must keep, shared by all backends.
//
//   event name          1-40 characters: ASCII letters, digits and '_', beginning with a letter
//   parameters          at most 25 per event, names by the event-name rule, no name twice
//   parameter value     at most 100 characters
//   user property name  1-24 characters by the same rule as event names
//   user property value at most 36 characters (empty is allowed)
// Values must be valid UTF-8; their lengths count characters (code points), not bytes.
// A call that breaks a rule is dropped whole (an event is never stored with some of its
// parameters missing).
//
// Each check returns the reason a call is invalid, or an empty text when it is valid.
//
// Threading: pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services/analytics/Analytics.h"

namespace services::analytics {

inline constexpr std::size_t kMaxEventNameLength = 40;
inline constexpr std::size_t kMaxParameters = 25;
inline constexpr std::size_t kMaxParameterValueLength = 100;
inline constexpr std::size_t kMaxUserPropertyNameLength = 24;
inline constexpr std::size_t kMaxUserPropertyValueLength = 36;

std::string CheckEvent(std::string_view name, const EventParameters& parameters);
std::string CheckUserProperty(std::string_view name, std::string_view value);

// The name with anything but printable ASCII shown as '?': for messages and traces, which
// must stay plain text whatever a caller passed.
std::string PrintableName(std::string_view name);

// The number of code points of valid UTF-8 text; npos when the text is not valid UTF-8.
std::size_t Utf8Length(std::string_view text);

// The length in bytes (1 to 4) of the UTF-8 character at the start of `text`, its code point in
// `point`; 0 when the text does not start with one (empty, a stray or missing continuation
// byte, an overlong form, a surrogate, a point past U+10FFFF).
std::size_t Utf8Character(std::string_view text, char32_t& point);

}  // namespace services::analytics
