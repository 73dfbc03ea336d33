/*
 * Turns calendar fields, text and a 64-bit packed form into a single count of 100 ns ticks, and
 * back again. Field input goes through ValidFields and TicksFromFields, and nearly every other
 * result is built by FromTicks, which keeps ticks_ between 0 and kMaxTicks. Dates are read back by
 * CivilFromTicks, while times of day come from plain division, which works because tick 0 is a
 * midnight and ticks are never negative. Input from outside yields an empty optional on failure,
 * whereas arithmetic out of range asserts and zone conversion clamps.
 */
#include "engine/core/DateTime.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/WallClock.h"

namespace engine {
namespace {

constexpr int64_t kDaysPer400Years = 146'097;
constexpr int64_t kDaysPer100Years = 36'524;
constexpr int64_t kDaysPer4Years = 1'461;
constexpr int64_t kDaysPerYear = 365;

// kMaxTicks is below 2^62, so a valid tick count leaves bits 62 and 63 free to carry the kind.
constexpr uint64_t kUtcMarker = uint64_t{1} << 62;
constexpr uint64_t kLocalMarker = uint64_t{1} << 63;
constexpr uint64_t kTicksMask = kUtcMarker - 1;

// Indexed by [leap][month - 1] for the days before a month. The thirteenth entry, the year's
// length, lets December be handled like the other months, both in DaysInMonth and in the month
// search of CivilFromTicks.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool ValidFields(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DateTime::DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 && millisecond <= 999;
}

// Expects fields that passed ValidFields, since month - 1 indexes the table unchecked. For
// 2000-03-01, y is 1999, so the days are 729635 + 499 - 19 + 4 = 730119 for whole years, plus 60
// for January and February, giving 730179.
int64_t TicksFromFields(int year, int month, int day, int hour, int minute, int second,
                        int millisecond) {
    const int64_t y = year - 1;
    const int leap = DateTime::IsLeapYear(year) ? 1 : 0;
    const int64_t days = y * kDaysPerYear + y / 4 - y / 100 + y / 400 +
                         kDaysBeforeMonth[leap][month - 1] + (day - 1);
    return days * DateTime::kTicksPerDay + hour * DateTime::kTicksPerHour +
           minute * DateTime::kTicksPerMinute + second * DateTime::kTicksPerSecond +
           millisecond * DateTime::kTicksPerMillisecond;
}

struct Civil {
    int year, month, day;
};

// Inverse of the day count in TicksFromFields: peels off 400-, 100-, 4- and 1-year blocks, then
// searches for the month. 2000-12-31 is day 730484: after four 400-year cycles 146096 days remain,
// which divide into 4 centuries and are held at 3. Later 1460 days divide into 4 years, again held
// at 3, leaving day 365 of year 2000. Without the two caps that date would land in the following
// year.
Civil CivilFromTicks(int64_t ticks) {
    int64_t n = ticks / DateTime::kTicksPerDay;
    const int64_t cycles400 = n / kDaysPer400Years;
    n -= cycles400 * kDaysPer400Years;
    int64_t cycles100 = n / kDaysPer100Years;
    if (cycles100 == 4) cycles100 = 3;  // the last day of a 400-year cycle
    n -= cycles100 * kDaysPer100Years;
    const int64_t cycles4 = n / kDaysPer4Years;
    n -= cycles4 * kDaysPer4Years;
    int64_t years = n / kDaysPerYear;
    if (years == 4) years = 3;  // the last day of a leap year
    n -= years * kDaysPerYear;
    const int year = static_cast<int>(cycles400 * 400 + cycles100 * 100 + cycles4 * 4 + years + 1);
    const int* before = kDaysBeforeMonth[DateTime::IsLeapYear(year) ? 1 : 0];
    int month = 1;
    while (n >= before[month]) ++month;
    return {year, month, static_cast<int>(n - before[month - 1]) + 1};
}

int64_t ClampTicks(int64_t ticks) {
    if (ticks < 0) return 0;
    if (ticks > DateTime::kMaxTicks) return DateTime::kMaxTicks;
    return ticks;
}

// Width is a minimum: shorter values get leading zeros, longer ones are not cut. Digits are
// produced lowest first and so are written out in reverse. The do-while makes zero yield one
// digit. Expects a non-negative value, which has at most 19 digits.
void AppendDigits(std::string& out, int64_t value, int width) {
    char buffer[20];
    int count = 0;
    do {
        buffer[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 20);
    for (int i = count; i < width; ++i) out.push_back('0');
    while (count > 0) out.push_back(buffer[--count]);
}

// Digits [start, start + width) of an all-digit text.
int ReadDigits(std::string_view text, std::size_t start, std::size_t width) {
    int value = 0;
    // No checks here: ParseExact has already verified length and digits, and widths of at most 4
    // cannot overflow an int.
    for (std::size_t i = start; i < start + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

bool HasMilliseconds(std::string_view pattern) {
    if (pattern == DateTime::kPatternSeconds) return false;
    if (pattern == DateTime::kPatternMilliseconds) return true;
    ENGINE_ASSERT(false,
                  "DateTime knows only the patterns \"yyyyMMddHHmmss\" and "
                  "\"yyyyMMddHHmmssfff\"; got \"" +
                      std::string(pattern) + "\"");
    return false;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : kind_(kind) {
    // Has to precede the tick computation, which uses month as a table index.
    ENGINE_ASSERT(ValidFields(year, month, day, hour, minute, second, millisecond),
                  "DateTime built from fields that are not a valid date and time; use "
                  "DateTime::FromCalendar for fields that come from outside");
    ticks_ = TicksFromFields(year, month, day, hour, minute, second, millisecond);
}

std::optional<DateTime> DateTime::FromCalendar(int year, int month, int day, int hour, int minute,
                                               int second, int millisecond, DateTimeKind kind) {
    if (!ValidFields(year, month, day, hour, minute, second, millisecond)) return std::nullopt;
    return FromTicks(TicksFromFields(year, month, day, hour, minute, second, millisecond), kind);
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
    ENGINE_ASSERT(ticks >= 0 && ticks <= kMaxTicks,
                  "DateTime ticks outside 0001-01-01 .. 9999-12-31: " + std::to_string(ticks));
    // Starts from the default value and sets the private fields directly, so no calendar fields
    // are needed.
    DateTime result;
    result.ticks_ = ticks;
    result.kind_ = kind;
    return result;
}

bool DateTime::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
    const int* before = kDaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
    // For February 2024 this is 60 - 31 = 29.
    return before[month] - before[month - 1];
}

int DateTime::year() const {
    return CivilFromTicks(ticks_).year;
}
int DateTime::month() const {
    return CivilFromTicks(ticks_).month;
}
int DateTime::day() const {
    return CivilFromTicks(ticks_).day;
}
int DateTime::hour() const {
    return static_cast<int>(ticks_ / kTicksPerHour % 24);
}
int DateTime::minute() const {
    return static_cast<int>(ticks_ / kTicksPerMinute % 60);
}
int DateTime::second() const {
    return static_cast<int>(ticks_ / kTicksPerSecond % 60);
}
int DateTime::millisecond() const {
    return static_cast<int>(ticks_ / kTicksPerMillisecond % 1000);
}
// 0001-01-01 was a Monday in the proleptic Gregorian calendar.
int DateTime::dayOfWeek() const {
    // Day 0 gives 1, Monday. 2000-01-01 is day 730119, and 730120 % 7 is 6, Saturday.
    return static_cast<int>((ticks_ / kTicksPerDay + 1) % 7);
}
DateTime DateTime::date() const {
    return FromTicks(ticks_ - ticks_ % kTicksPerDay, kind_);
}

DateTime DateTime::AddTicks(int64_t ticks) const {
    // The limits are rearranged so that the check itself cannot overflow; ticks_ + ticks is
    // computed only once it is known to fit.
    ENGINE_ASSERT(ticks <= kMaxTicks - ticks_ && ticks >= -ticks_,
                  "DateTime arithmetic left the range 0001-01-01 .. 9999-12-31");
    return FromTicks(ticks_ + ticks, kind_);
}

// The finite and magnitude checks come before llround, whose result is unspecified for values that
// do not fit. kMaxTicks rounds up by one when converted to double, so this is a coarse bound and
// AddTicks makes the exact check. Beyond 2^53 ticks, about 28 years, a double can no longer hold
// every single tick.
DateTime DateTime::AddMilliseconds(double milliseconds) const {
    const double ticks = milliseconds * static_cast<double>(kTicksPerMillisecond);
    // Anything beyond the full range is out of range whatever the start.
    ENGINE_ASSERT(std::isfinite(ticks) && std::fabs(ticks) <= static_cast<double>(kMaxTicks),
                  "DateTime arithmetic left the range 0001-01-01 .. 9999-12-31");
    return AddTicks(std::llround(ticks));
}

DateTime DateTime::AddSeconds(double seconds) const {
    return AddMilliseconds(seconds * 1e3);
}
DateTime DateTime::AddMinutes(double minutes) const {
    return AddMilliseconds(minutes * 6e4);
}
DateTime DateTime::AddHours(double hours) const {
    return AddMilliseconds(hours * 3.6e6);
}
// A day is a fixed 24 hours here; no offset change is taken into account.
DateTime DateTime::AddDays(double days) const {
    return AddMilliseconds(days * 8.64e7);
}

// Conversions clamp at the ends of the range instead of asserting: converting the earliest or
// latest value is not a mistake of the caller.
DateTime DateTime::ToUniversal(int64_t utcOffsetSeconds) const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // Clamping loses information: local 01:00 on 0001-01-01 with an offset of 7200 becomes 00:00
    // universal, and converting back gives 02:00.
    return FromTicks(ClampTicks(ticks_ - utcOffsetSeconds * kTicksPerSecond), DateTimeKind::Utc);
}

DateTime DateTime::ToLocal(int64_t utcOffsetSeconds) const {
    if (kind_ == DateTimeKind::Local) return *this;
    return FromTicks(ClampTicks(ticks_ + utcOffsetSeconds * kTicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::ToUniversal() const {
    return ToUniversal(WallClock::UtcOffsetSeconds());
}
DateTime DateTime::ToLocal() const {
    return ToLocal(WallClock::UtcOffsetSeconds());
}

int64_t DateTime::ToBinary(int64_t utcOffsetSeconds) const {
    switch (kind_) {
        case DateTimeKind::Utc:
            return static_cast<int64_t>(static_cast<uint64_t>(ticks_) | kUtcMarker);
        case DateTimeKind::Unspecified:
            return ticks_;
        case DateTimeKind::Local: {
            int64_t stored = ticks_ - utcOffsetSeconds * kTicksPerSecond;
            // With an offset of 3600, local 0001-01-01 00:00 is stored as -36,000,000,000 ticks.
            // Adding 2^62 makes it positive yet still below bit 62, so only the local marker is
            // set. Nothing is clamped, so the same offset restores the exact value.
            if (stored < 0) stored += static_cast<int64_t>(kUtcMarker);
            return static_cast<int64_t>(static_cast<uint64_t>(stored) | kLocalMarker);
        }
    }
    return ticks_;
}

int64_t DateTime::ToBinary() const {
    return ToBinary(WallClock::UtcOffsetSeconds());
}

std::optional<DateTime> DateTime::FromBinary(int64_t data, int64_t utcOffsetSeconds) {
    const auto bits = static_cast<uint64_t>(data);
    // Masking drops both markers, so the count cannot be negative until the local branch adjusts
    // it.
    auto ticks = static_cast<int64_t>(bits & kTicksMask);
    // Bit 63 is tested first, and bit 62 is ignored when it is set. The one-day window for
    // unwrapping suits offsets shorter than a day. The range is checked only after the offset is
    // added back, because the stored instant may itself lie outside it.
    if ((bits & kLocalMarker) != 0) {
        // Values near 2^62 are instants just before year 1 that were wrapped on the way out.
        if (ticks > static_cast<int64_t>(kUtcMarker) - kTicksPerDay) {
            ticks -= static_cast<int64_t>(kUtcMarker);
        }
        ticks += utcOffsetSeconds * kTicksPerSecond;
        if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
        return FromTicks(ticks, DateTimeKind::Local);
    }
    if (ticks > kMaxTicks) return std::nullopt;
    return FromTicks(ticks,
                     (bits & kUtcMarker) != 0 ? DateTimeKind::Utc : DateTimeKind::Unspecified);
}

std::optional<DateTime> DateTime::FromBinary(int64_t data) {
    return FromBinary(data, WallClock::UtcOffsetSeconds());
}

std::string DateTime::Format(std::string_view pattern) const {
    const bool millis = HasMilliseconds(pattern);
    // Split once for all three date fields; year(), month() and day() would each repeat the work.
    const Civil civil = CivilFromTicks(ticks_);
    std::string out;
    out.reserve(17);
    AppendDigits(out, civil.year, 4);
    AppendDigits(out, civil.month, 2);
    AppendDigits(out, civil.day, 2);
    AppendDigits(out, hour(), 2);
    AppendDigits(out, minute(), 2);
    AppendDigits(out, second(), 2);
    // Ticks below a millisecond are cut off, not rounded, so the last tick of a second prints as
    // 999 and never carries over.
    if (millis) AppendDigits(out, millisecond(), 3);
    return out;
}

std::optional<DateTime> DateTime::ParseExact(std::string_view text, std::string_view pattern,
                                             DateTimeKind kind) {
    const bool millis = HasMilliseconds(pattern);
    // The length and digit checks must come before ReadDigits, which indexes the text unchecked.
    // Impossible dates made of proper digits, such as 20240230000000, are turned away by
    // FromCalendar.
    if (text.size() != pattern.size()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return FromCalendar(ReadDigits(text, 0, 4), ReadDigits(text, 4, 2), ReadDigits(text, 6, 2),
                        ReadDigits(text, 8, 2), ReadDigits(text, 10, 2), ReadDigits(text, 12, 2),
                        millis ? ReadDigits(text, 14, 3) : 0, kind);
}

std::string DateTime::ToString() const {
    const Civil civil = CivilFromTicks(ticks_);
    std::string out;
    out.reserve(28);
    AppendDigits(out, civil.year, 4);
    out.push_back('-');
    AppendDigits(out, civil.month, 2);
    out.push_back('-');
    AppendDigits(out, civil.day, 2);
    out.push_back('T');
    AppendDigits(out, hour(), 2);
    out.push_back(':');
    AppendDigits(out, minute(), 2);
    out.push_back(':');
    AppendDigits(out, second(), 2);
    out.push_back('.');
    // Seven digits show every tick: one millisecond is 10,000 ticks and prints as 0010000.
    AppendDigits(out, ticks_ % kTicksPerSecond, 7);
    // Local and Unspecified values print alike, so the text does not tell them apart.
    if (kind_ == DateTimeKind::Utc) out.push_back('Z');
    return out;
}

}  // namespace engine
