// Application: what the app knows about the build and device it runs on, and the few requests
// it makes of the platform.
//
// Platform, system language, version name, version code and device model come from the device
// profile; ApplyDeviceProfile is the one call that installs a profile, for Application and
// Screen together (typically once, before the first scene). Until then the default desktop
// profile holds. The applied profile stays readable (deviceProfile()) for the native bridge.
//
// Requests:
// - targetFrameRate (default 60): frames per second the live loop paces to; 0 or less means as
//   fast as possible. The headless loop ignores it and steps its manual clock.
// - OpenURL: every address is recorded in order (openedUrls, ClearOpenedUrls) and then given to
//   the open-URL handler when one is set (the desktop opener; without one nothing is launched).
//   Addresses are passed on unchanged, empty ones included.
// - Quit: records the request; the frame loop ends the run when it sees quitRequested().
//
// Threading: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/DeviceProfile.h"

namespace engine {

class Application {
  public:
    static RuntimePlatform platform();
    static SystemLanguage systemLanguage();
    // The version name ("1.0.3").
    static const std::string& version();
    static int versionCode();
    static const std::string& deviceModel();
    static const DeviceProfile& deviceProfile();

    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& openedUrls();
    static void ClearOpenedUrls();
    // Replaces the handler; an empty one only records.
    static void SetOpenUrlHandler(std::function<void(const std::string&)> handler);

    static void Quit();
    static bool quitRequested();

    // Installs the profile for Application and Screen. Settings the app made (frame rate,
    // sleep, multi-touch) and the records are kept.
    static void ApplyDeviceProfile(const DeviceProfile& profile);
    // Back to the start of a process: desktop profile, default settings, no records, no
    // open-URL handler; Screen included. For tests.
    static void ResetToDefaults();
};

}  // namespace engine
