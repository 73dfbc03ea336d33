/*
 * Gives static access to the time state in Core(); the setters write straight into it, and the
 * getters return stored values, except for the one that asks the clock.
 */
#include "engine/core/Time.h"

#include "engine/core/Lifecycle.h"

namespace engine {

double Time::time() {
    return Core().time.time;
}
double Time::deltaTime() {
    return Core().time.deltaTime;
}
double Time::unscaledTime() {
    return Core().time.unscaledTime;
}
double Time::unscaledDeltaTime() {
    return Core().time.unscaledDeltaTime;
}
// Reads the clock at each call, so two calls within one frame can differ.
double Time::realtimeSinceStartup() {
    return Core().time.clock->Now() - Core().time.startClock;
}
double Time::timeScale() {
    return Core().time.timeScale;
}
void Time::SetTimeScale(double scale) {
    // Zero is allowed; NaN fails the comparison too.
    ENGINE_ASSERT(scale >= 0, "SetTimeScale: the time scale cannot be negative");
    Core().time.timeScale = scale;
}
long long Time::frameCount() {
    return Core().time.frameCount;
}
double Time::maximumDeltaTime() {
    return Core().time.maximumDeltaTime;
}
void Time::SetMaximumDeltaTime(double seconds) {
    Core().time.maximumDeltaTime = seconds;
}

}  // namespace engine
