/*
 * Checks the reading of device profiles from JSON. Parsing gives a result that holds either a
 * profile or an error text, and loading does the same for a file. Members left out keep the values
 * of a default-constructed profile, unknown ones are ignored, and one bad member fails the whole
 * profile with its name in the error. The last tests read the JSON files in the repository's
 * devices folder, so that folder must be present when the tests run.
 */
#include "engine/platform/DeviceProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Starts from this source file's path and climbs three folders to the repository root. If the
// compiler was given a relative path, the result depends on the working directory.
fs::path DevicesFolder() {
    return fs::path(__FILE__).parent_path() / "../../../devices";
}

TEST(DeviceProfileTest, DefaultsAreTheDesktop) {
    const DeviceProfile profile;
    EXPECT_EQ(profile.name, "desktop");
    EXPECT_EQ(profile.platform, RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(profile.systemLanguage, SystemLanguage::English);
    EXPECT_GT(profile.screenWidth, 0);
    EXPECT_GT(profile.screenHeight, profile.screenWidth);  // the game is portrait
    // The safe area is optional and empty by default; SafeAreaOrScreen then builds a rectangle
    // from the screen size.
    EXPECT_FALSE(profile.safeArea.has_value());
    EXPECT_EQ(profile.SafeAreaOrScreen(), (Rect{0, 0, static_cast<float>(profile.screenWidth),
                                                static_cast<float>(profile.screenHeight)}));
    // The default is an empty object, not a JSON null.
    EXPECT_TRUE(profile.native.is_object());
    EXPECT_TRUE(profile.native.empty());
}

// Gives each member a value and reads it back. The height 2194.5 shows that the safe area takes
// fractions, unlike the screen size, which must be whole.
TEST(DeviceProfileTest, ReadsEveryMember) {
    const auto result = ParseDeviceProfile(R"({
        "name": "phone",
        "screenWidth": 1080, "screenHeight": 2340,
        "safeArea": {"x": 0, "y": 66, "width": 1080, "height": 2194.5},
        "dpi": 420, "density": 2.625,
        "platform": "Android", "systemLanguage": "Japanese",
        "version": "1.0.3", "versionCode": 10003,
        "deviceModel": "Pixel-ish",
        "native": {"android.util.DisplayMetrics": {"density": 2.625}}
    })");
    // Stops the test on failure, since the profile is dereferenced next.
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.error.empty());
    const DeviceProfile& p = *result.profile;
    EXPECT_EQ(p.name, "phone");
    EXPECT_EQ(p.screenWidth, 1080);
    EXPECT_EQ(p.screenHeight, 2340);
    EXPECT_EQ(p.SafeAreaOrScreen(), (Rect{0, 66, 1080, 2194.5f}));
    EXPECT_FLOAT_EQ(p.dpi, 420.0f);
    EXPECT_FLOAT_EQ(p.density, 2.625f);
    EXPECT_EQ(p.platform, RuntimePlatform::Android);
    EXPECT_EQ(p.systemLanguage, SystemLanguage::Japanese);
    EXPECT_EQ(p.version, "1.0.3");
    EXPECT_EQ(p.versionCode, 10003);
    EXPECT_EQ(p.deviceModel, "Pixel-ish");
    // The dotted name is a single key, not a path through nested objects.
    EXPECT_EQ(p.native["android.util.DisplayMetrics"]["density"].get<double>(), 2.625);
}

TEST(DeviceProfileTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // One known and one unknown member: the first replaces its default, the second is no error.
    const auto result = ParseDeviceProfile(R"({"screenWidth": 1536, "colour": "blue"})");
    ASSERT_TRUE(result) << result.error;
    const DeviceProfile defaults;
    EXPECT_EQ(result.profile->screenWidth, 1536);
    EXPECT_EQ(result.profile->screenHeight, defaults.screenHeight);
    EXPECT_EQ(result.profile->name, defaults.name);
    EXPECT_EQ(result.profile->version, defaults.version);
    // No safe area given: the whole of this profile's screen.
    EXPECT_EQ(result.profile->SafeAreaOrScreen().width, 1536.0f);
}

TEST(DeviceProfileTest, BadMembersFailWithTheirName) {
    struct Case {
        const char* json;
        // Text the error must contain; for a member of the safe area it is the dotted name, such
        // as "safeArea.height".
        const char* named;
    };
    // Covers wrong types, a fraction, zero and negative sizes, and 3000000000, which is beyond a
    // 32-bit int's 2147483647. Names of platforms and languages must match exactly, including
    // case, and a safe area that is given must have its members. In the last case 10 + 200 = 210
    // passes the screen height of 200.
    const Case cases[] = {
        {R"({"name": null})", "name"},
        {R"({"screenWidth": "1080"})", "screenWidth"},
        {R"({"screenWidth": 1080.5})", "screenWidth"},
        {R"({"screenWidth": 0})", "screenWidth"},
        {R"({"screenHeight": 3000000000})", "screenHeight"},
        {R"({"screenHeight": -2340})", "screenHeight"},
        {R"({"dpi": "high"})", "dpi"},
        {R"({"density": -1})", "density"},
        {R"({"platform": "Windows"})", "platform"},
        {R"({"platform": 3})", "platform"},
        {R"({"systemLanguage": "japanese"})", "systemLanguage"},
        {R"({"version": 103})", "version"},
        {R"({"versionCode": "10003"})", "versionCode"},
        {R"({"deviceModel": true})", "deviceModel"},
        {R"({"native": []})", "native"},
        {R"({"safeArea": [0, 0, 1, 1]})", "safeArea"},
        {R"({"safeArea": {"x": 0, "y": 0, "width": 1080}})", "safeArea.height"},
        {R"({"safeArea": {"x": 0, "y": "0", "width": 1080, "height": 1}})", "safeArea.y"},
        {R"({"screenWidth": 100, "screenHeight": 200,
             "safeArea": {"x": 0, "y": 10, "width": 100, "height": 200}})",
         "safeArea"},
    };
    for (const Case& c : cases) {
        const auto result = ParseDeviceProfile(c.json);
        EXPECT_FALSE(result) << c.json;
        // A failed parse gives no half-filled profile.
        EXPECT_FALSE(result.profile.has_value());
        EXPECT_NE(result.error.find(c.named), std::string::npos)
            << c.json << " -> " << result.error;
    }
}

// Text that cannot be read as JSON, including empty text, gives an error that mentions JSON; valid
// JSON of the wrong kind, such as an array, gives one that mentions an object.
TEST(DeviceProfileTest, NotAnObjectFails) {
    EXPECT_NE(ParseDeviceProfile("{").error.find("JSON"), std::string::npos);
    // Any reader error is bad input: a number beyond the double range is one.
    EXPECT_NE(ParseDeviceProfile(R"({"dpi": 1e400})").error.find("JSON"), std::string::npos);
    // The same limit holds inside native, because the number fails while the text is being read,
    // before any member is looked at.
    EXPECT_NE(ParseDeviceProfile(R"({"native": {"x": {"density": 1e400}}})").error.find("JSON"),
              std::string::npos);
    EXPECT_NE(ParseDeviceProfile("").error.find("JSON"), std::string::npos);
    EXPECT_NE(ParseDeviceProfile("[1, 2]").error.find("object"), std::string::npos);
}

TEST(DeviceProfileTest, AMissingFileNamesThePath) {
    const auto result = LoadDeviceProfile("/nonexistent/phone.json");
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("/nonexistent/phone.json"), std::string::npos);
}

// Each name must turn back into the value it came from.
TEST(DeviceProfileTest, NamesRoundTrip) {
    for (auto platform :
         {RuntimePlatform::LinuxPlayer, RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer,
          RuntimePlatform::Android, RuntimePlatform::IPhonePlayer}) {
        EXPECT_EQ(RuntimePlatformFromName(ToString(platform)), platform);
    }
    // Relies on the languages being numbered from 0 without gaps and on Unknown being the last; a
    // language added after it would not be tested. The platforms above are listed by hand, so a
    // new one must be added there.
    for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
        const auto language = static_cast<SystemLanguage>(i);
        // The lookup returns an optional, and an empty one never equals a language, so an
        // unrecognised name fails here.
        EXPECT_EQ(SystemLanguageFromName(ToString(language)), language) << ToString(language);
    }
    EXPECT_EQ(ToString(SystemLanguage::Japanese), "Japanese");
    EXPECT_EQ(ToString(RuntimePlatform::IPhonePlayer), "IPhonePlayer");
    EXPECT_FALSE(SystemLanguageFromName("Klingon").has_value());
}

TEST(DeviceProfileTest, EveryRepositoryProfileLoads) {
    // Iterating over a missing folder would throw, so the test stops here with the path instead.
    ASSERT_TRUE(fs::is_directory(DevicesFolder())) << DevicesFolder();
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(DevicesFolder())) {
        if (entry.path().extension() != ".json") continue;
        const auto result = LoadDeviceProfile(entry.path().string());
        ASSERT_TRUE(result) << result.error;
        // A profile's name must equal its file name without the extension: android-phone-ja.json
        // has to be named "android-phone-ja".
        EXPECT_EQ(result.profile->name, entry.path().stem().string());
        names.insert(result.profile->name);
    }
    // Guards against passing on an empty or nearly empty folder. Names are kept in a set, so a
    // repeated one would count once.
    EXPECT_GE(names.size(), 5u);
}

// Uses EXPECT because ASSERT can only return from a void function. On failure it hands back the
// defaults, so the caller goes on and may report further mismatches.
DeviceProfile Load(const char* file) {
    const auto result = LoadDeviceProfile((DevicesFolder() / file).string());
    EXPECT_TRUE(result) << result.error;
    return result.profile.value_or(DeviceProfile{});
}

// Pins the values of particular profiles; editing one of these files can fail this test even if
// the file still loads.
TEST(DeviceProfileTest, RepositoryProfilesCoverTheCasesTheGameBranchesOn) {
    const DeviceProfile ja = Load("android-phone-ja.json");
    EXPECT_EQ(ja.platform, RuntimePlatform::Android);
    EXPECT_EQ(ja.systemLanguage, SystemLanguage::Japanese);
    EXPECT_EQ(ja.screenWidth, 1080);
    EXPECT_EQ(ja.screenHeight, 2340);
    EXPECT_GT(ja.SafeAreaOrScreen().y, 0.0f);

    const DeviceProfile en = Load("android-phone-en.json");
    EXPECT_EQ(en.platform, RuntimePlatform::Android);
    EXPECT_EQ(en.systemLanguage, SystemLanguage::English);
    // This phone has no inset, in contrast to the Japanese one above, whose safe area starts above
    // 0.
    EXPECT_EQ(en.SafeAreaOrScreen(), (Rect{0, 0, 1080, 2340}));

    const DeviceProfile tablet = Load("android-tablet-en.json");
    EXPECT_EQ(tablet.screenWidth, 1536);
    EXPECT_EQ(tablet.screenHeight, 2048);
    EXPECT_EQ(tablet.platform, RuntimePlatform::Android);

    const DeviceProfile ios = Load("ios-phone-en.json");
    EXPECT_EQ(ios.platform, RuntimePlatform::IPhonePlayer);
    const Rect area = ios.SafeAreaOrScreen();
    EXPECT_GT(area.y, 0.0f);                                                // bottom inset
    EXPECT_LT(area.y + area.height, static_cast<float>(ios.screenHeight));  // top inset

    // The desktop file repeats the built-in defaults, so a change to the platform, screen size or
    // language in one must be made in the other.
    const DeviceProfile desktop = Load("desktop.json");
    const DeviceProfile defaults;
    EXPECT_EQ(desktop.platform, defaults.platform);
    EXPECT_EQ(desktop.screenWidth, defaults.screenWidth);
    EXPECT_EQ(desktop.screenHeight, defaults.screenHeight);
    EXPECT_EQ(desktop.systemLanguage, defaults.systemLanguage);
}

}  // namespace
}  // namespace engine
