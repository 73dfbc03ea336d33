#include "engine/core/WallClock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "engine/core/Assert.h"

namespace engine {
namespace {

constexpr int64_t kMaxOffsetSeconds = 18 * 3600;

struct State {
    std::mutex mutex;
    bool manual = false;
    int64_t manualTicks = 0;
    // Fraction of a tick not yet applied, about [0, 1).
    double pendingTicks = 0.0;
    bool offsetFixed = false;
    int64_t offsetSeconds = 0;
};

State& Shared() {
    static State state;
    return state;
}

int64_t ClampTicks(int64_t ticks) {
    if (ticks < 0) return 0;
    if (ticks > DateTime::kMaxTicks) return DateTime::kMaxTicks;
    return ticks;
}

}  // namespace

DateTime WallClock::SystemUtcNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<TickDuration>(sinceEpoch).count();
    return DateTime::FromTicks(ClampTicks(DateTime::kUnixEpochTicks + ticks), DateTimeKind::Utc);
}

int64_t WallClock::SystemUtcOffsetSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 0;
    return static_cast<int64_t>(local.tm_gmtoff);
}

DateTime WallClock::UtcNow() {
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        if (state.manual) return DateTime::FromTicks(state.manualTicks, DateTimeKind::Utc);
    }
    return SystemUtcNow();
}

int64_t WallClock::UtcOffsetSeconds() {
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        if (state.offsetFixed) return state.offsetSeconds;
    }
    return SystemUtcOffsetSeconds();
}

DateTime WallClock::Now() {
    return UtcNow().ToLocal(UtcOffsetSeconds());
}

void WallClock::Set(DateTime utc) {
    if (utc.kind() == DateTimeKind::Local) utc = utc.ToUniversal(UtcOffsetSeconds());
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.manual = true;
    state.manualTicks = utc.ticks();
    state.pendingTicks = 0.0;
}

void WallClock::UseManual() {
    const DateTime now = SystemUtcNow();
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    if (state.manual) return;
    state.manual = true;
    state.manualTicks = now.ticks();
    state.pendingTicks = 0.0;
}

void WallClock::Advance(double seconds) {
    ENGINE_ASSERT(std::isfinite(seconds), "WallClock::Advance given a non-finite time");
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    if (!state.manual) return;
    // Whole ticks and the fraction are split before they meet the carried fraction, so the
    // carry only ever adds numbers below 1 and keeps its precision over millions of frames.
    const double limit = static_cast<double>(DateTime::kMaxTicks);
    const double exact = seconds * static_cast<double>(DateTime::kTicksPerSecond);
    const double whole = std::floor(exact);
    state.pendingTicks += exact - whole;
    // The tolerance absorbs the rounding of steps such as 1/60 s, which no double holds
    // exactly: 60 of them must make one second, not one tick less. It is a thousandth of a
    // tick, far above that rounding (about 1e-11 tick per step) and far below anything a
    // clock reading can show.
    const double carry = std::floor(state.pendingTicks + 1e-3);
    state.pendingTicks -= carry;
    // Beyond the whole range the clamp below decides anyway; keep the cast defined.
    const double total = whole + carry;
    const auto step =
        static_cast<int64_t>(total < -limit ? -limit : (total > limit ? limit : total));
    state.manualTicks = ClampTicks(state.manualTicks + step);
}

void WallClock::SetUtcOffset(int64_t seconds) {
    ENGINE_ASSERT(seconds >= -kMaxOffsetSeconds && seconds <= kMaxOffsetSeconds,
                  "WallClock::SetUtcOffset given an offset beyond 18 hours: " +
                      std::to_string(seconds) + " s");
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.offsetFixed = true;
    state.offsetSeconds = seconds;
}

void WallClock::UseSystemOffset() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.offsetFixed = false;
}

void WallClock::UseSystem() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.manual = false;
    state.pendingTicks = 0.0;
    state.offsetFixed = false;
}

bool WallClock::isManual() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.manual;
}

bool WallClock::isOffsetFixed() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return state.offsetFixed;
}

}  // namespace engine
