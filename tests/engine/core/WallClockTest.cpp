/*
 * Tests the static WallClock, which either follows the system clock or holds a manual time that
 * moves when told to. Set and UseManual enter manual mode, Advance moves the manual time, and
 * UseSystem returns both time and offset to the system. The UTC offset is a separate switch that
 * shapes local times and leaves UTC alone. Because this state outlives a test, the fixture resets
 * it on both sides of each one.
 */
#include "engine/core/WallClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Assert.h"

namespace engine {
namespace {

class WallClockTest : public ::testing::Test {
  protected:
    void SetUp() override { WallClock::UseSystem(); }
    void TearDown() override { WallClock::UseSystem(); }

    // Midnight on New Year's Day, so a negative offset shows up as a change of day.
    const DateTime start_{2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc};
};

TEST_F(WallClockTest, SetStopsTheClockAtTheGivenInstant) {
    WallClock::Set(start_);
    EXPECT_TRUE(WallClock::isManual());
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.ticks());
    EXPECT_EQ(WallClock::UtcNow().kind(), DateTimeKind::Utc);
    // A second read gives the same tick, which a running clock could not promise.
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.ticks());
}

TEST_F(WallClockTest, LocalTimeUsesTheFixedOffset) {
    WallClock::Set(start_);
    // Offsets are in seconds, positive to the east: 9 * 3600 puts local time nine hours ahead of
    // UTC.
    WallClock::SetUtcOffset(9 * 3600);
    EXPECT_TRUE(WallClock::isOffsetFixed());
    const DateTime local = WallClock::Now();
    EXPECT_EQ(local.kind(), DateTimeKind::Local);
    EXPECT_EQ(local.hour(), 9);
    EXPECT_EQ(local.day(), 1);
    // The offset-free conversions of DateTime read the wall clock's offset.
    EXPECT_EQ(start_.ToLocal().ticks(), local.ticks());
    EXPECT_EQ(local.ToUniversal().ticks(), start_.ticks());

    WallClock::SetUtcOffset(-5 * 3600);
    // Midnight less five hours is 19:00 on 31 December, so the date has to roll back along with
    // the hour.
    EXPECT_EQ(WallClock::Now().day(), 31);
    EXPECT_EQ(WallClock::Now().hour(), 19);
}

TEST_F(WallClockTest, SettingALocalTimeConvertsItWithTheOffset) {
    WallClock::SetUtcOffset(9 * 3600);
    // 09:00 local less the nine-hour offset is 00:00 UTC, which is start_.
    WallClock::Set(DateTime(2024, 1, 1, 9, 0, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.ticks());
    WallClock::Set(DateTime(2024, 1, 1, 9));  // unspecified counts as UTC
    EXPECT_EQ(WallClock::UtcNow().hour(), 9);
}

TEST_F(WallClockTest, FrameStepsAddUpWithoutLosingTicks) {
    WallClock::Set(start_);
    // A step of 1/60 s is 166,666.67 ticks. Cutting each step to whole ticks would lose 40 ticks
    // in 60 steps, so the clock has to carry the fraction from one step to the next.
    for (int i = 0; i < 60; ++i) WallClock::Advance(1.0 / 60.0);
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.AddSeconds(1).ticks());
    // Another 216,000 steps make one hour. The total must still be exact, so the carried fraction
    // may not drift.
    for (int i = 0; i < 60 * 3600; ++i) WallClock::Advance(1.0 / 60.0);
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.AddSeconds(3601).ticks());
    for (int i = 0; i < 30; ++i) WallClock::Advance(1.0 / 30.0 + 1e-6);  // +10 ticks each
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.AddSeconds(3602).AddTicks(300).ticks());
}

TEST_F(WallClockTest, TheClockCanBeSetBack) {
    WallClock::Set(start_);
    WallClock::Advance(-2 * 3600.0);
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.AddHours(-2).ticks());
    EXPECT_LT(WallClock::UtcNow(), start_);
}

TEST_F(WallClockTest, AdvanceStopsAtTheEndsOfTheRange) {
    WallClock::Set(DateTime::MaxValue().AddSeconds(-1).WithKind(DateTimeKind::Utc));
    WallClock::Advance(10);
    // One second was left and ten were asked for, so the clock stops at the last tick instead of
    // wrapping.
    EXPECT_EQ(WallClock::UtcNow().ticks(), DateTime::kMaxTicks);
    WallClock::Set(DateTime::MinValue());
    // -1e30 seconds is far outside what a 64-bit tick count can hold, yet the clock must end at
    // tick 0.
    WallClock::Advance(-1e30);
    EXPECT_EQ(WallClock::UtcNow().ticks(), 0);
}

TEST_F(WallClockTest, SystemModeFollowsTheSystemClockAndIgnoresAdvance) {
    WallClock::Advance(3600);
    EXPECT_FALSE(WallClock::isManual());
    // Two system readings bracket the one under test, since equal ticks cannot be expected. The
    // comparisons allow equality because neighbouring readings may fall on the same tick.
    const DateTime before = WallClock::SystemUtcNow();
    const DateTime now = WallClock::UtcNow();
    const DateTime after = WallClock::SystemUtcNow();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(now.kind(), DateTimeKind::Utc);
    EXPECT_EQ(WallClock::UtcOffsetSeconds(), WallClock::SystemUtcOffsetSeconds());
}

TEST_F(WallClockTest, UseManualFreezesTheRealTime) {
    const DateTime before = WallClock::SystemUtcNow();
    // Switching to manual takes over the current system time, so the frozen value lies between the
    // readings around it.
    WallClock::UseManual();
    const DateTime after = WallClock::SystemUtcNow();
    const DateTime frozen = WallClock::UtcNow();
    EXPECT_LE(before, frozen);
    EXPECT_LE(frozen, after);
    EXPECT_EQ(WallClock::UtcNow().ticks(), frozen.ticks());
    WallClock::Advance(0.5);
    EXPECT_EQ(WallClock::UtcNow().ticks(), frozen.AddSeconds(0.5).ticks());
    // Already manual: switching again keeps the manual time.
    WallClock::UseManual();
    EXPECT_EQ(WallClock::UtcNow().ticks(), frozen.AddSeconds(0.5).ticks());
}

TEST_F(WallClockTest, UseSystemRestoresTimeAndOffset) {
    WallClock::Set(start_);
    WallClock::SetUtcOffset(3600);
    // Releases the offset alone; the manual time stays in force.
    WallClock::UseSystemOffset();
    EXPECT_FALSE(WallClock::isOffsetFixed());
    EXPECT_TRUE(WallClock::isManual());
    // Fixed again so that UseSystem has both a manual time and an offset to undo.
    WallClock::SetUtcOffset(3600);
    WallClock::UseSystem();
    EXPECT_FALSE(WallClock::isManual());
    EXPECT_FALSE(WallClock::isOffsetFixed());
    EXPECT_GT(WallClock::UtcNow(), start_);
}

TEST_F(WallClockTest, AbsurdOffsetsAndStepsAreMistakes) {
    // While this object lives, a failed engine assertion arrives as an AssertionError that the
    // test can catch.
    ThrowOnAssert throwing;
    EXPECT_THROW(WallClock::SetUtcOffset(19 * 3600), AssertionError);
    EXPECT_THROW(WallClock::SetUtcOffset(-19 * 3600), AssertionError);
    // UTC+14 is a real offset and has to pass; the limit lies somewhere between 14 and 19 hours.
    EXPECT_NO_THROW(WallClock::SetUtcOffset(14 * 3600));
    WallClock::Set(start_);
    EXPECT_THROW(WallClock::Advance(std::numeric_limits<double>::infinity()), AssertionError);
    EXPECT_THROW(WallClock::Advance(std::nan("")), AssertionError);
    // The rejected steps left the manual time as it was.
    EXPECT_EQ(WallClock::UtcNow().ticks(), start_.ticks());
}

}  // namespace
}  // namespace engine
