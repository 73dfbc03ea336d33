// WallClock: the date and time of day, UTC and local, for rules that count calendar time
// ("48 hours after the last showing", "at most once an hour").
//
// Two modes, chosen at run time:
// - system (the default): UtcNow reads the system clock; the local offset comes from the
//   system time zone at that moment (so it follows daylight saving changes);
// - manual: the clock stands still at a set instant and moves only by Advance. Set(utc) enters
//   it at a given time, UseManual() at the real time of the call. The headless loop advances it
//   with each frame's real delta, so a headless run is reproducible to the tick.
// The local offset is independent of the mode: SetUtcOffset fixes it (seconds east of UTC, at
// most 18 hours either way), UseSystemOffset returns to the system's. UseSystem() returns both
// the time and the offset to the system.
//
// Advance in system mode does nothing (the system clock moves by itself). Advance may be
// negative: a device clock set back is a case the game has to survive. Fractions of a tick are
// carried over between calls, so 60 advances of 1/60 s move the clock by exactly one second.
// A manual time that would leave the DateTime range is clamped to its ends.
//
// Threading: every call may come from any thread (one lock).
#pragma once

#include <cstdint>

#include "engine/core/DateTime.h"

namespace engine {

class WallClock {
  public:
    static DateTime UtcNow();
    // Local time: UtcNow shifted by UtcOffsetSeconds, kind Local.
    static DateTime Now();
    // Seconds east of UTC (local = utc + offset).
    static int64_t UtcOffsetSeconds();

    // Manual mode at this instant. A Local value is converted with the current offset; an
    // Unspecified one is taken as UTC.
    static void Set(DateTime utc);
    // Manual mode at the current system time (a no-op when already manual).
    static void UseManual();
    static void Advance(double seconds);
    static void SetUtcOffset(int64_t seconds);
    static void UseSystemOffset();
    // System time and system offset.
    static void UseSystem();

    static bool isManual();
    static bool isOffsetFixed();

    // The system's own reading, whatever the mode.
    static DateTime SystemUtcNow();
    static int64_t SystemUtcOffsetSeconds();
};

}  // namespace engine
