// The files given on the command line: the build's settings and a device profile. The first
// byte picks which.
#include "FuzzSupport.h"
#include "engine/platform/DeviceProfile.h"
#include "game/core/BuildSettings.h"

// Spends the first byte on choosing a parser and gives it the rest as text, so one corpus serves
// both. An odd byte selects the build settings and an even one the device profile.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    if (data[0] & 1) {
        Tavrek::Fyndle17::BuildSettings settings;
        std::string error;
        const bool read = Tavrek::Fyndle17::BuildSettings::Parse(text, settings, error);
        // The equality works both ways: a success with an error text breaks the promise, and so
        // does a failure without one.
        fuzz::Require(read == error.empty(), "settings are read or say why not");
    } else {
        const engine::DeviceProfileResult profile = engine::ParseDeviceProfile(text);
        fuzz::Require(static_cast<bool>(profile.profile) == profile.error.empty(),
                      "a profile is read or says why not");
        if (profile.profile)
            fuzz::Require(profile.profile->screenWidth >= 1 && profile.profile->screenHeight >= 1,
                          "a profile's screen has a size");
    }
    return 0;
}
