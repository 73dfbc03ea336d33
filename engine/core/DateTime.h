// DateTime: a calendar date and time of day with 100-nanosecond resolution.
//
// Value type: ticks of 100 ns since 0001-01-01 00:00:00 in the proleptic Gregorian calendar,
// up to 9999-12-31 23:59:59.9999999, plus a kind that says which clock the value is read on:
// Utc, Local (the wall clock's local time, see WallClock.h) or Unspecified.
//
// - Comparison and subtraction look at the ticks only, never at the kind: a Utc and a Local
//   value with the same ticks compare equal. Convert first when the kinds differ.
// - ToUniversal / ToLocal convert with a UTC offset in seconds (local = utc + offset); the
//   overloads without an offset use the wall clock's current one. A Utc value is already
//   universal and a Local one already local; an Unspecified value counts as local for
//   ToUniversal and as universal for ToLocal.
// - The 64-bit binary form: a Utc value is its ticks with bit 62 set; an Unspecified value is
//   its bare ticks; a Local value is the UTC instant's ticks (taken modulo 2^62 when negative)
//   with bit 63 set, and reads back as a Local value with the reader's offset. FromBinary fails
//   (empty) when the ticks are outside the representable range.
// - Text: Format and ParseExact know exactly the two compact patterns kPatternSeconds
//   ("yyyyMMddHHmmss") and kPatternMilliseconds ("yyyyMMddHHmmssfff"). Parsing is strict: exact
//   length, ASCII digits only, a real calendar date, hours 00-23, minutes and seconds 00-59; any
//   other text gives an empty result, nothing is guessed. ToString gives an ISO 8601 form for
//   logs ("2024-01-31T09:05:00.0000000", with a trailing "Z" for Utc values).
//
// Misuse (asserts): calendar fields out of range in the constructor, ticks outside the range,
// arithmetic that leaves the range, a pattern other than the two above. Use FromCalendar or
// ParseExact when the fields come from outside.
//
// Threading: a plain value; the overloads that read the wall clock's offset may be called from
// any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind { Unspecified, Utc, Local };

// A span of time in 100-ns ticks: the difference of two DateTimes.
using TickDuration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

inline double TotalSeconds(TickDuration d) {
    return static_cast<double>(d.count()) / 1e7;
}
inline double TotalMinutes(TickDuration d) {
    return static_cast<double>(d.count()) / 6e8;
}
inline double TotalHours(TickDuration d) {
    return static_cast<double>(d.count()) / 3.6e10;
}
inline double TotalDays(TickDuration d) {
    return static_cast<double>(d.count()) / 8.64e11;
}

class DateTime {
  public:
    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
    // 9999-12-31 23:59:59.9999999.
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;
    // 1970-01-01 00:00:00.
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    static constexpr std::string_view kPatternSeconds = "yyyyMMddHHmmss";
    static constexpr std::string_view kPatternMilliseconds = "yyyyMMddHHmmssfff";

    // 0001-01-01 00:00:00, Unspecified.
    constexpr DateTime() = default;
    // Asserts that the fields form a valid date and time.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    // Empty when the fields do not form a valid date and time.
    static std::optional<DateTime> FromCalendar(int year, int month, int day, int hour = 0,
                                                int minute = 0, int second = 0, int millisecond = 0,
                                                DateTimeKind kind = DateTimeKind::Unspecified);
    // Asserts 0 <= ticks <= kMaxTicks.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return FromTicks(kMaxTicks); }

    static bool IsLeapYear(int year);
    // Days in the month; 0 when year or month is out of range.
    static int DaysInMonth(int year, int month);

    int64_t ticks() const { return ticks_; }
    DateTimeKind kind() const { return kind_; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    // 0 = Sunday ... 6 = Saturday.
    int dayOfWeek() const;
    // The same instant's date at 00:00:00, same kind.
    DateTime date() const;

    DateTime WithKind(DateTimeKind kind) const { return FromTicks(ticks_, kind); }

    // Arithmetic keeps the kind and asserts the result stays in range. Fractional amounts are
    // rounded to the nearest tick.
    DateTime AddTicks(int64_t ticks) const;
    DateTime AddMilliseconds(double milliseconds) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    DateTime operator+(TickDuration d) const { return AddTicks(d.count()); }
    DateTime operator-(TickDuration d) const { return AddTicks(-d.count()); }
    TickDuration operator-(const DateTime& other) const {
        return TickDuration(ticks_ - other.ticks_);
    }

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }

    DateTime ToUniversal(int64_t utcOffsetSeconds) const;
    DateTime ToLocal(int64_t utcOffsetSeconds) const;
    DateTime ToUniversal() const;
    DateTime ToLocal() const;

    int64_t ToBinary(int64_t utcOffsetSeconds) const;
    int64_t ToBinary() const;
    static std::optional<DateTime> FromBinary(int64_t data, int64_t utcOffsetSeconds);
    static std::optional<DateTime> FromBinary(int64_t data);

    std::string Format(std::string_view pattern) const;
    static std::optional<DateTime> ParseExact(std::string_view text, std::string_view pattern,
                                              DateTimeKind kind = DateTimeKind::Unspecified);
    std::string ToString() const;

  private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace engine
