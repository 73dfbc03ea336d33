/*
 * Keeps one process-wide record of screen measurements and app choices behind static accessors.
 * The record is built on first use from a default DeviceProfile, so reads made before a profile is
 * applied still get that profile's values. Applying a profile later overwrites the measurements
 * only, while a reset replaces the whole record.
 */
#include "engine/platform/Screen.h"

#include <string>

#include "engine/core/Assert.h"

namespace engine {
namespace {

struct State {
    int width = 0;
    int height = 0;
    Rect safeArea;
    float dpi = 0;
    int sleepTimeout = Screen::kSystemSleepSetting;
    bool multiTouch = true;

    State() { Apply(DeviceProfile{}); }
    void Apply(const DeviceProfile& profile) {
        width = profile.screenWidth;
        height = profile.screenHeight;
        safeArea = profile.SafeAreaOrScreen();
        dpi = profile.dpi;
    }
};

State& Shared() {
    // Function-local, so it is constructed by the first call, even one made during another file's
    // static initialisation.
    static State state;
    return state;
}

}  // namespace

int Screen::width() {
    return Shared().width;
}
int Screen::height() {
    return Shared().height;
}
Rect Screen::safeArea() {
    return Shared().safeArea;
}
float Screen::dpi() {
    return Shared().dpi;
}

int Screen::sleepTimeout() {
    return Shared().sleepTimeout;
}

void Screen::SetSleepTimeout(int value) {
    ENGINE_ASSERT(value > 0 || value == kNeverSleep || value == kSystemSleepSetting,
                  "Screen::SetSleepTimeout takes seconds > 0, kNeverSleep or "
                  "kSystemSleepSetting; got " +
                      std::to_string(value));
    Shared().sleepTimeout = value;
}

bool Screen::multiTouchEnabled() {
    return Shared().multiTouch;
}
void Screen::SetMultiTouchEnabled(bool enabled) {
    Shared().multiTouch = enabled;
}

void Screen::ApplyDeviceProfile(const DeviceProfile& profile) {
    Shared().Apply(profile);
}

void Screen::ResetToDefaults() {
    // Assigning a new State also resets later-added fields that have initialisers.
    Shared() = State();
}

}  // namespace engine
