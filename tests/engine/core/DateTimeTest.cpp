/*
 * Pins DateTime as a count of 100-nanosecond ticks from 0001-01-01 plus a kind, and checks each
 * way in and out of that count. Calendar fields, compact text and a 64-bit binary form are turned
 * into ticks and back, with kTicks2024 as the common reference value. Bad input meets two answers:
 * FromCalendar, ParseExact and FromBinary return an empty optional, while constructors, FromTicks
 * and arithmetic assert. Zone offsets are passed in as seconds, so these results do not depend on
 * the machine's own zone.
 */
#include "engine/core/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/core/Assert.h"

namespace engine {
namespace {

// 738,885 days from 0001-01-01, times 864,000,000,000 ticks a day.
constexpr int64_t kTicks2024 = 638'396'640'000'000'000;  // 2024-01-01 00:00:00
// Bit 62 marks Utc in the binary form. It lies above kMaxTicks, so adding it to a valid tick count
// cannot disturb the ticks.
constexpr int64_t kUtcBit = int64_t{1} << 62;

TEST(DateTimeTest, CalendarFieldsMapToTicks) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        int64_t ticks;
    };
    // The last row is the start of the final millisecond. A millisecond is 10,000 ticks, so it
    // begins 9,999 ticks before kMaxTicks.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 0, DateTime::kUnixEpochTicks},
        {2024, 1, 1, 0, 0, 0, 0, kTicks2024},
        {2024, 1, 1, 12, 34, 56, 789,
         kTicks2024 + 12 * DateTime::kTicksPerHour + 34 * DateTime::kTicksPerMinute +
             56 * DateTime::kTicksPerSecond + 789 * DateTime::kTicksPerMillisecond},
        {9999, 12, 31, 23, 59, 59, 999, DateTime::kMaxTicks - 9999},
    };
    for (const Case& c : cases) {
        const DateTime value(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(value.ticks(), c.ticks) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(value.year(), c.year);
        EXPECT_EQ(value.month(), c.month);
        EXPECT_EQ(value.day(), c.day);
        EXPECT_EQ(value.hour(), c.hour);
        EXPECT_EQ(value.minute(), c.minute);
        EXPECT_EQ(value.second(), c.second);
        EXPECT_EQ(value.millisecond(), c.millisecond);
    }
}

TEST(DateTimeTest, EveryDayFollowsTheCalendarFromYearOneToNineThousandNineHundredNinetyNine) {
    int year = 1, month = 1, day = 1;
    int64_t ticks = 0;
    while (true) {
        const DateTime value = DateTime::FromTicks(ticks);
        ASSERT_EQ(value.year(), year) << ticks;
        ASSERT_EQ(value.month(), month) << year;
        ASSERT_EQ(value.day(), day) << year << "-" << month;
        // Leaving before the increment keeps ticks at the start of the last valid day. One more
        // day would make FromTicks assert, and the sum after the loop relies on this value.
        if (year == 9999 && month == 12 && day == 31) break;
        if (++day > DateTime::DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        ticks += DateTime::kTicksPerDay;
    }
    EXPECT_EQ(ticks + DateTime::kTicksPerDay - 1, DateTime::kMaxTicks);
}

// Century years are leap only when 400 divides them, hence 2000 but not 1900 or 2100. A month or
// year out of range has 0 days rather than an assertion.
TEST(DateTimeTest, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_TRUE(DateTime::IsLeapYear(4));
    EXPECT_FALSE(DateTime::IsLeapYear(2023));
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 12), 31);
    EXPECT_EQ(DateTime::DaysInMonth(2023, 13), 0);
    EXPECT_EQ(DateTime::DaysInMonth(0, 1), 0);
}

TEST(DateTimeTest, DayOfWeekAndDate) {
    EXPECT_EQ(DateTime(2024, 1, 1).dayOfWeek(), 1);   // Monday
    EXPECT_EQ(DateTime(1970, 1, 1).dayOfWeek(), 4);   // Thursday
    EXPECT_EQ(DateTime(2000, 2, 29).dayOfWeek(), 2);  // Tuesday
    const DateTime value(2024, 5, 6, 7, 8, 9, 10, DateTimeKind::Utc);
    // Equality ignores the kind, so the line below has to check separately that date() kept Utc.
    EXPECT_EQ(value.date(), DateTime(2024, 5, 6));
    EXPECT_EQ(value.date().kind(), DateTimeKind::Utc);
}

TEST(DateTimeTest, InvalidFieldsAreRefused) {
    EXPECT_FALSE(DateTime::FromCalendar(2023, 2, 29).has_value());
    EXPECT_FALSE(DateTime::FromCalendar(2024, 0, 1).has_value());
    EXPECT_FALSE(DateTime::FromCalendar(0, 1, 1).has_value());
    EXPECT_FALSE(DateTime::FromCalendar(10000, 1, 1).has_value());
    EXPECT_FALSE(DateTime::FromCalendar(2024, 1, 1, 24).has_value());
    EXPECT_FALSE(DateTime::FromCalendar(2024, 1, 1, 0, 0, 0, 1000).has_value());
    ASSERT_TRUE(DateTime::FromCalendar(2024, 2, 29, 23, 59, 59, 999, DateTimeKind::Local));
    EXPECT_EQ(DateTime::FromCalendar(2024, 2, 29, 0, 0, 0, 0, DateTimeKind::Local)->kind(),
              DateTimeKind::Local);

    // While this object lives, a failed assertion arrives as AssertionError, which EXPECT_THROW
    // can catch. The constructor has no way to report a bad date, so it asserts where FromCalendar
    // returns empty.
    ThrowOnAssert throwing;
    EXPECT_THROW(DateTime(2023, 2, 29), AssertionError);
    EXPECT_THROW(DateTime::FromTicks(-1), AssertionError);
    EXPECT_THROW(DateTime::FromTicks(DateTime::kMaxTicks + 1), AssertionError);
}

TEST(DateTimeTest, FormatsTheCompactPatterns) {
    const DateTime value(2024, 3, 5, 7, 8, 9, 12);
    EXPECT_EQ(value.Format(DateTime::kPatternSeconds), "20240305070809");
    EXPECT_EQ(value.Format("yyyyMMddHHmmssfff"), "20240305070809012");
    EXPECT_EQ(DateTime().Format("yyyyMMddHHmmss"), "00010101000000");
    EXPECT_EQ(DateTime::MaxValue().Format("yyyyMMddHHmmssfff"), "99991231235959999");
}

TEST(DateTimeTest, ParsesTheCompactPatternsStrictly) {
    // An empty expected value means that the text must be refused.
    struct Case {
        const char* text;
        std::string_view pattern;
        std::optional<DateTime> expected;
    };
    const auto seconds = DateTime::kPatternSeconds;
    const auto millis = DateTime::kPatternMilliseconds;
    // The texts under "not digits" are all 14 bytes long, so the length check cannot be what
    // refuses them. The impossible dates have the right length and only digits, so they reach the
    // range checks: 20240229 passes, while 20230229 and 19000229 fail because those years are not
    // leap.
    const Case cases[] = {
        {"20240305070809", seconds, DateTime(2024, 3, 5, 7, 8, 9)},
        {"00010101000000", seconds, DateTime()},
        {"99991231235959", seconds, DateTime(9999, 12, 31, 23, 59, 59)},
        {"20240229000000", seconds, DateTime(2024, 2, 29)},
        {"20000229120000", seconds, DateTime(2000, 2, 29, 12)},
        {"20240305070809012", millis, DateTime(2024, 3, 5, 7, 8, 9, 12)},
        {"20240305070809999", millis, DateTime(2024, 3, 5, 7, 8, 9, 999)},
        // wrong length
        {"", seconds, std::nullopt},
        {"2024030507080", seconds, std::nullopt},
        {"202403050708090", seconds, std::nullopt},
        {"20240305070809", millis, std::nullopt},
        {"20240305070809012", seconds, std::nullopt},
        // not digits
        {"2024O305070809", seconds, std::nullopt},
        {"+0240305070809", seconds, std::nullopt},
        {"2024030507080 ", seconds, std::nullopt},
        {" 2024030507080", seconds, std::nullopt},
        {"2024-3-5T07080", seconds, std::nullopt},
        {"20240305070\xef\xbc\x99", seconds, std::nullopt},  // a full-width digit, 14 bytes
        // impossible dates and times
        {"00000101000000", seconds, std::nullopt},
        {"20241305070809", seconds, std::nullopt},
        {"20240005070809", seconds, std::nullopt},
        {"20240100070809", seconds, std::nullopt},
        {"20240230000000", seconds, std::nullopt},
        {"20230229000000", seconds, std::nullopt},
        {"19000229000000", seconds, std::nullopt},
        {"20240431000000", seconds, std::nullopt},
        {"20240305240000", seconds, std::nullopt},
        {"20240305236000", seconds, std::nullopt},
        {"20240305235960", seconds, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> parsed = DateTime::ParseExact(c.text, c.pattern);
        // Stops the test on a mismatch, since the ticks check below dereferences both optionals.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        if (parsed) {
            EXPECT_EQ(parsed->ticks(), c.expected->ticks()) << c.text;
            EXPECT_EQ(parsed->kind(), DateTimeKind::Unspecified);
        }
    }
}

TEST(DateTimeTest, ParseRoundTripsFormatAndTakesTheKindAsked) {
    const DateTime value(1999, 12, 31, 23, 59, 58, 7, DateTimeKind::Local);
    // The text holds no kind, so Local has to be passed in again; without it the result would be
    // Unspecified.
    const auto parsed = DateTime::ParseExact(value.Format(DateTime::kPatternMilliseconds),
                                             DateTime::kPatternMilliseconds, DateTimeKind::Local);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ticks(), value.ticks());
    EXPECT_EQ(parsed->kind(), DateTimeKind::Local);
}

TEST(DateTimeTest, OtherPatternsAreAMistake) {
    ThrowOnAssert throwing;
    EXPECT_THROW(DateTime().Format("yyyy-MM-dd"), AssertionError);
    EXPECT_THROW(DateTime::ParseExact("2024", "yyyy"), AssertionError);
}

TEST(DateTimeTest, BinaryFormOfUtcCarriesTheMarkerBit) {
    // 638,396,640,000,000,000 ticks plus 2^62 (4,611,686,018,427,387,904) gives the literal
    // checked below.
    const DateTime utc(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(utc.ToBinary(), kTicks2024 + kUtcBit);
    EXPECT_EQ(utc.ToBinary(), 5'250'082'658'427'387'904);

    const auto back = DateTime::FromBinary(5'250'082'658'427'387'904);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), DateTimeKind::Utc);
    EXPECT_EQ(back->ticks(), kTicks2024);
}

TEST(DateTimeTest, BinaryFormOfUnspecifiedIsTheBareTicks) {
    const DateTime plain(2024, 1, 1);
    EXPECT_EQ(plain.ToBinary(), kTicks2024);
    const auto back = DateTime::FromBinary(kTicks2024);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), DateTimeKind::Unspecified);
    EXPECT_EQ(back->ticks(), kTicks2024);
}

// A Local value is stored as its UTC instant, not as its clock reading. Here 09:00 at +9 hours
// becomes midnight UTC, so the low bits equal kTicks2024, and the reader's offset is added back on
// load.
TEST(DateTimeTest, BinaryFormOfLocalStoresTheInstant) {
    const int64_t tokyo = 9 * 3600;
    const DateTime local(2024, 1, 1, 9, 0, 0, 0, DateTimeKind::Local);
    const int64_t data = local.ToBinary(tokyo);
    EXPECT_LT(data, 0);  // bit 63
    // kUtcBit - 1 keeps the low 62 bits, which strips both kind bits and leaves the ticks.
    EXPECT_EQ(data & (kUtcBit - 1), kTicks2024);

    const auto sameZone = DateTime::FromBinary(data, tokyo);
    ASSERT_TRUE(sameZone);
    EXPECT_EQ(sameZone->kind(), DateTimeKind::Local);
    EXPECT_EQ(sameZone->ticks(), local.ticks());
    // Read in another zone: the same instant on that zone's clock.
    const auto london = DateTime::FromBinary(data, 0);
    ASSERT_TRUE(london);
    EXPECT_EQ(london->ticks(), kTicks2024);

    // The first hours of year 1 in a zone east of UTC are before year 1 in UTC.
    const DateTime earliest = DateTime::MinValue().WithKind(DateTimeKind::Local);
    // Midnight of year 1 at +9 hours is 324,000,000,000 ticks below zero in UTC. Reading with the
    // same offset adds them back and gives 0. Reading with offset 0 leaves the count out of range,
    // so the result is empty.
    const auto wrapped = DateTime::FromBinary(earliest.ToBinary(tokyo), tokyo);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->ticks(), 0);
    EXPECT_FALSE(DateTime::FromBinary(earliest.ToBinary(tokyo), 0).has_value());
}

// The 62 tick bits can hold more than kMaxTicks, so a well-formed number may still be no date.
// kUtcBit - 1 has every tick bit set and no kind bit. The limit itself is accepted, as the last
// line shows.
TEST(DateTimeTest, BinaryFormOutOfRangeIsRefused) {
    EXPECT_FALSE(DateTime::FromBinary(DateTime::kMaxTicks + 1).has_value());
    EXPECT_FALSE(DateTime::FromBinary(kUtcBit - 1).has_value());
    EXPECT_FALSE(DateTime::FromBinary(kUtcBit + DateTime::kMaxTicks + 1).has_value());
    EXPECT_TRUE(DateTime::FromBinary(kUtcBit + DateTime::kMaxTicks).has_value());
}

TEST(DateTimeTest, DifferencesGiveRealTotals) {
    const DateTime now(2024, 6, 10, 12, 0, 0, 0, DateTimeKind::Utc);
    // One minute short of two days: 1,440 + 1,380 + 59 = 2,879 minutes. Totals cover the whole
    // span, so TotalDays is about 1.999 and the cast cuts it to 1, while TotalHours is 47 and
    // 59/60 rather than the 23 hours left over.
    const DateTime first = now.AddDays(-1).AddHours(-23).AddMinutes(-59);
    const TickDuration since = now - first;
    EXPECT_EQ(static_cast<int>(TotalDays(since)), 1);
    EXPECT_EQ(static_cast<int>(TotalMinutes(since)), 2879);
    EXPECT_DOUBLE_EQ(TotalHours(since), 47.0 + 59.0 / 60.0);
    EXPECT_EQ(static_cast<int64_t>(TotalSeconds(now.AddSeconds(59.9) - now)), 59);
    EXPECT_DOUBLE_EQ(TotalSeconds(now - now.AddSeconds(90)), -90.0);
}

TEST(DateTimeTest, ArithmeticRoundsToTheNearestTickAndKeepsTheKind) {
    const DateTime start(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Local);
    // One tick is 1e-7 seconds, so 0.6 of a tick rounds up to 1 and 0.4 rounds down to 0.
    EXPECT_EQ(start.AddSeconds(0.6e-7).ticks(), kTicks2024 + 1);
    EXPECT_EQ(start.AddSeconds(0.4e-7).ticks(), kTicks2024);
    EXPECT_EQ(start.AddMilliseconds(1.5).ticks(), kTicks2024 + 15'000);
    EXPECT_EQ(start.AddTicks(-1).year(), 2023);
    EXPECT_EQ(start.AddSeconds(1).kind(), DateTimeKind::Local);
    EXPECT_EQ((start + TickDuration(5)).ticks(), kTicks2024 + 5);
    EXPECT_EQ((start - std::chrono::hours(24)).day(), 31);

    ThrowOnAssert throwing;
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), AssertionError);
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), AssertionError);
    // Neither 1e300 days nor NaN fits an int64_t, and C++ leaves such a cast undefined. Both must
    // be refused, not turned into a date.
    EXPECT_THROW(start.AddDays(1e300), AssertionError);
    EXPECT_THROW(start.AddSeconds(std::nan("")), AssertionError);
}

// A Utc and a Local value with equal ticks compare equal even where they stand for different
// instants. Convert both to one kind before comparing moments.
TEST(DateTimeTest, ComparisonLooksAtTicksOnly) {
    const DateTime utc = DateTime::FromTicks(kTicks2024, DateTimeKind::Utc);
    const DateTime local = DateTime::FromTicks(kTicks2024, DateTimeKind::Local);
    EXPECT_EQ(utc, local);
    EXPECT_LT(utc, local.AddTicks(1));
    EXPECT_GT(utc, DateTime::MinValue());
}

TEST(DateTimeTest, ConvertsBetweenUniversalAndLocal) {
    const int64_t tokyo = 9 * 3600;
    const DateTime utc(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    const DateTime local = utc.ToLocal(tokyo);
    EXPECT_EQ(local.kind(), DateTimeKind::Local);
    EXPECT_EQ(local.hour(), 9);
    // The way back needs the same offset: 09:00 less 9 hours is midnight UTC again.
    EXPECT_EQ(local.ToUniversal(tokyo).ticks(), utc.ticks());
    EXPECT_EQ(local.ToUniversal(tokyo).kind(), DateTimeKind::Utc);
    // Already in the asked kind: unchanged whatever the offset.
    EXPECT_EQ(utc.ToUniversal(tokyo).ticks(), utc.ticks());
    EXPECT_EQ(local.ToLocal(-tokyo).ticks(), local.ticks());
    // Unspecified counts as local one way and universal the other.
    const DateTime plain(2024, 1, 1, 9);
    // 09:00 taken as local gives 00:00 UTC; the same 09:00 taken as UTC gives 18:00 local.
    EXPECT_EQ(plain.ToUniversal(tokyo).hour(), 0);
    EXPECT_EQ(plain.ToLocal(tokyo).hour(), 18);
    // The ends of the range clamp.
    EXPECT_EQ(DateTime::MinValue().ToUniversal(tokyo).ticks(), 0);
    // Nine hours past the last tick stops at kMaxTicks. Conversion clamps here, whereas AddTicks
    // and AddSeconds assert at the same ends.
    EXPECT_EQ(DateTime::MaxValue().ToLocal(tokyo).ticks(), DateTime::kMaxTicks);
}

TEST(DateTimeTest, ToStringIsIsoForLogs) {
    // The fraction has seven digits, one for each power of ten down to a tick, so a single tick
    // prints as .0000001. The Z stands for Utc; an Unspecified value gets no suffix.
    EXPECT_EQ(DateTime(2024, 1, 31, 9, 5, 0, 0, DateTimeKind::Utc).AddTicks(1).ToString(),
              "2024-01-31T09:05:00.0000001Z");
    EXPECT_EQ(DateTime(7, 8, 9, 10, 11, 12, 130).ToString(), "0007-08-09T10:11:12.1300000");
}

}  // namespace
}  // namespace engine
