// DeviceProfile: the device the app believes it runs on, read from a JSON file.
//
// The profile feeds Screen (size, safe area, dpi), Application (platform, system language,
// version) and, later, the native bridge (the free-form "native" object), so that phone, tablet,
// notched, Android, iOS, desktop, Japanese and English paths all run on a development machine.
// A default-constructed profile is the desktop the engine runs on when no profile is given.
//
// JSON members (all optional; a missing member keeps its default, unknown members are ignored,
// a member of the wrong type or with an impossible value fails with a message naming it):
//   "name"            string
//   "screenWidth"     integer > 0, pixels
//   "screenHeight"    integer > 0, pixels
//   "safeArea"        {"x", "y", "width", "height"}: numbers, pixels, origin bottom-left, all
//                     four required, inside the screen; absent means the whole screen
//   "dpi"             number >= 0, dots per inch of the screen
//   "density"         number >= 0, pixels per density-independent unit (dpi / 160 on Android)
//   "platform"        a RuntimePlatform name: "Android", "IPhonePlayer", "LinuxPlayer",
//                     "WindowsPlayer", "OSXPlayer"
//   "systemLanguage"  a SystemLanguage name: "Japanese", "English", ... (see below)
//   "version"         string, the version name shown to users ("1.0.3")
//   "versionCode"     integer, the build number stores compare
//   "deviceModel"     string
//   "native"          object, kept as it is for the native bridge's emulated values
//
// Threading: plain data and pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// The player platforms the app can be told it runs on. The names are the profile's texts.
enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

// Languages a device can report, named in English. Unknown stands for any language without a
// name here.
enum class SystemLanguage {
    Arabic,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Czech,
    Danish,
    Dutch,
    English,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hindi,
    Hungarian,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    Unknown,
};

std::string_view ToString(RuntimePlatform platform);
std::string_view ToString(SystemLanguage language);
std::optional<RuntimePlatform> RuntimePlatformFromName(std::string_view name);
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);

struct DeviceProfile {
    std::string name = "desktop";
    int screenWidth = 1080;
    int screenHeight = 1920;
    // Empty: the whole screen is safe.
    std::optional<Rect> safeArea;
    float dpi = 96.0f;
    float density = 1.0f;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    SystemLanguage systemLanguage = SystemLanguage::English;
    std::string version = "1.0.0";
    int versionCode = 1;
    std::string deviceModel = "Desktop";
    nlohmann::json native = nlohmann::json::object();

    // The safe area, or the whole screen when none is given.
    Rect SafeAreaOrScreen() const;
};

struct DeviceProfileResult {
    std::optional<DeviceProfile> profile;
    // Empty exactly when profile holds a value.
    std::string error;
    explicit operator bool() const { return profile.has_value(); }
};

DeviceProfileResult ParseDeviceProfile(std::string_view jsonText);
DeviceProfileResult LoadDeviceProfile(const std::string& path);

}  // namespace engine
