// Clocks: where the frame loop reads time from.
//
// SystemClock counts monotonic seconds since its creation (the live app). ManualClock moves
// only when told (tests and the headless backend), so every timing is reproducible to the frame.
#pragma once

#include <chrono>

namespace engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since the clock's own origin; never decreases.
    virtual double Now() const = 0;
};

class SystemClock final : public Clock {
  public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    }

  private:
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

class ManualClock final : public Clock {
  public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds > 0 ? seconds : 0; }

  private:
    double now_ = 0;
};

}  // namespace engine
