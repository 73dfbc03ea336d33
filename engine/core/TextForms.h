// TextForms: the one place where numbers and booleans become text and back.
//
// Everything is culture-invariant: '.' as the decimal point, no group separators, ASCII only.
//
// Formatting (the "default text form" of a value):
// - FormatFloat: general format with up to 7 significant digits, trailing zeros dropped;
//   fixed-point when the decimal exponent is from -4 to 6, otherwise scientific with "E", a sign
//   and at least two exponent digits. 1080.0f / 2340.0f -> "0.4615385", 1.0f -> "1",
//   1e-7f -> "1E-07", 12345678.0f -> "1.234568E+07". Digits are rounded from the float's exact
//   binary value. Negative zero prints as "0" (a sign on zero only confuses logs and
//   analytics values). Infinities and NaN print as "Infinity", "-Infinity", "NaN".
// - FormatDouble: the same with up to 15 significant digits, fixed-point for exponents -4 to
//   14 (0.1 -> "0.1", 1.0 / 3 -> "0.333333333333333").
// - FormatBool: "True" / "False". FormatInt: plain decimal with a leading '-' when negative.
//
// Parsing is strict and reports failure with an empty optional; it never guesses and never
// skips anything: no white space, no trailing characters, no group separators.
// - ParseInt / ParseInt64: an optional '+' or '-' and at least one ASCII digit; a value out of
//   the type's range fails.
// - ParseFloat / ParseDouble: an optional sign, digits with an optional '.' (at least one digit
//   in all: "1.", ".5" are fine), an optional exponent ('e' or 'E', optional sign, digits); or
//   "Infinity" / "NaN" in any letter case with an optional sign. A finite text whose value the
//   type cannot hold (overflow, or so small that it would read as zero) fails. Hexadecimal is
//   not accepted.
// - ParseBool: "True" or "False" in any letter case; nothing else (no white space either).
//
// Stepping through UTF-8 text:
// - Utf8SequenceLength: the byte length of the sequence that `lead` starts (4, 3, 2 or 1); a
//   stray continuation byte counts as 1, so a walk over broken text still moves on.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string FormatFloat(float value);
std::string FormatDouble(double value);
std::string FormatBool(bool value);
std::string FormatInt(int64_t value);

std::optional<int32_t> ParseInt(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);

std::size_t Utf8SequenceLength(unsigned char lead);

}  // namespace engine
