// Screen: the size and safe area of the screen, and the settings that belong to it.
//
// Size, safe area and dpi come from the device profile (Application::ApplyDeviceProfile, which
// calls ApplyDeviceProfile here); before any profile they are the desktop profile's. The safe
// area is in pixels with the origin at the bottom left; it is the whole screen when the profile
// names none.
//
// Settings the app makes:
// - sleepTimeout: seconds of inactivity before the screen may dim, or kNeverSleep, or
//   kSystemSleepSetting (the default: whatever the device is set to). It is a request for the
//   backend to honour (on a desktop: no screen saver while it is kNeverSleep).
// - multiTouchEnabled (default true): whether more than one touch is tracked. Input is
//   single-touch in this engine either way; the flag is kept so the app's choice is visible.
//
// Threading: main thread. Other threads may read while nothing writes (profiles are applied
// before the first frame).
#pragma once

#include "engine/core/Math.h"
#include "engine/platform/DeviceProfile.h"

namespace engine {

class Screen {
  public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSleepSetting = -2;

    static int width();
    static int height();
    static Rect safeArea();
    static float dpi();

    static int sleepTimeout();
    // Asserts the value is positive, kNeverSleep or kSystemSleepSetting.
    static void SetSleepTimeout(int value);
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    // Size, safe area and dpi from the profile; the settings above are left alone.
    static void ApplyDeviceProfile(const DeviceProfile& profile);
    // The desktop profile and the default settings.
    static void ResetToDefaults();
};

}  // namespace engine
