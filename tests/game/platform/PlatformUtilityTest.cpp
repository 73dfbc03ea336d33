// The screen questions over a table of devices (tablet test, the two aspect tests, the scale,
// including unreadable metrics), the metrics read once through the bridge, and where the two
// vibrations go on Android, on a device without the plug-in and on the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"
#include "engine/trace/Trace.h"
#include "engine/trace/TraceSources.h"
#include "game/platform/PlatformUtility.h"

namespace {

using engine::NativeBridge;
using engine::RuntimePlatform;

// Puts one simulated device after another in place and checks what the platform helpers answer for
// it. Device describes the hardware and Use makes it current; the screen questions then read the
// application's size and, on Android, metrics fetched through the native bridge. The vibration
// tests follow the call to its end, either in the bridge's call list or as a trace event. Profile,
// bridge, stored metrics and trace are shared by the whole process, so the fixture resets them
// around each test.
class PlatformUtilityTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Use(engine::DeviceProfile{});
    }
    // The trace is shut down first because the writers installed by some tests capture local
    // variables of the test body, and those no longer exist at this point.
    void TearDown() override {
        engine::automation::UninstallTraceSources();
        engine::automation::Trace::Close();
        NativeBridge::Reset();
        DisplayMetricsAndroid::Reset();
        engine::Application::ResetToDefaults();
        EngineTest::TearDown();
    }

    // The metrics are read once and then kept, so without the reset a second device in the same
    // test would be judged by the first one's density. The bridge's record of calls also starts
    // afresh.
    void Use(engine::DeviceProfile profile) {
        engine::Application::ApplyDeviceProfile(profile);
        NativeBridge::Reset();
        DisplayMetricsAndroid::Reset();
    }

    // The safe area covers the full screen. `native` is an empty object, to which a test adds
    // scripted Java classes before it hands the profile to Use.
    static engine::DeviceProfile Device(RuntimePlatform platform, int w, int h, float density) {
        engine::DeviceProfile p{.name = "device", .platform = platform};
        p.screenWidth = w;
        p.screenHeight = h;
        p.safeArea = engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)};
        p.density = density;
        p.native = nlohmann::json::object();
        return p;
    }
};

TEST_F(PlatformUtilityTest, TabletTestOverDevices) {
    struct Case {
        const char* what;
        RuntimePlatform platform;
        int w, h;
        float density;
        bool tablet;
    };
    // A unit is a pixel divided by the density. A tablet needs at least 480 units on the short
    // side and 640 on the long one, both limits included: 960 / 2 = 480 passes, 958 / 2 = 479
    // fails, and 1278 / 2 = 639 fails on the long side. A density of 0 answers false, and the
    // desktop row is refused although its size would pass.
    const std::vector<Case> cases = {
        {"phone 393 x 851 units", RuntimePlatform::Android, 1080, 2340, 2.75f, false},
        {"tablet 800 x 1280 units", RuntimePlatform::Android, 1600, 2560, 2.0f, true},
        {"600 x 960 units, the wider pair", RuntimePlatform::Android, 1200, 1920, 2.0f, true},
        {"landscape tablet", RuntimePlatform::Android, 2560, 1600, 2.0f, true},
        {"just under 480 units short", RuntimePlatform::Android, 958, 1400, 2.0f, false},
        {"just under 640 units long", RuntimePlatform::Android, 1000, 1278, 2.0f, false},
        {"exactly 480 x 640 units", RuntimePlatform::Android, 960, 1280, 2.0f, true},
        {"metrics read as 0", RuntimePlatform::Android, 1536, 2048, 0.0f, false},
        {"iPad-sized iPhone build", RuntimePlatform::IPhonePlayer, 1536, 2048, 2.0f, true},
        {"iPhone", RuntimePlatform::IPhonePlayer, 1170, 2532, 3.0f, false},
        {"iPhone scale 0", RuntimePlatform::IPhonePlayer, 1170, 2532, 0.0f, false},
        {"desktop, tablet-sized", RuntimePlatform::LinuxPlayer, 1600, 2560, 1.0f, false},
    };
    for (const Case& c : cases) {
        Use(Device(c.platform, c.w, c.h, c.density));
        EXPECT_EQ(PlatformUtility::IsTablet(), c.tablet) << c.what;
    }
}

TEST_F(PlatformUtilityTest, AspectTestsOrderTheSidesAndAskNoPlatform) {
    struct Case {
        int w, h;
        bool longer16to9, longer215to100;
    };
    // The limits are 1.8 and 2.15 on the long side divided by the short one. 1944 / 1080 = 1.8
    // just passes the first, while a true 16 to 9 screen at 1.777 does not. 2320 / 1080 = 2.148
    // stays under the second and 2340 / 1080 = 2.167 is over it.
    const std::vector<Case> cases = {
        {1080, 1920, false, false},  // 1.777...: under 1.8
        {1080, 1944, true, false},   // exactly 1.8
        {1944, 1080, true, false},   // the same, landscape
        {1080, 2340, true, true},    // 2.1666...
        {1080, 2320, true, false},   // 2.148...
        {1536, 2048, false, false},
        {0, 1920, false, false},  // an empty screen answers false instead of dividing by 0
    };
    // The same table runs on two platforms, and equal answers on both show that the shape of the
    // screen alone decides.
    for (const RuntimePlatform platform :
         {RuntimePlatform::LinuxPlayer, RuntimePlatform::Android}) {
        for (const Case& c : cases) {
            Use(Device(platform, c.w, c.h, 2.0f));
            EXPECT_EQ(PlatformUtility::IsLongerThan16to9(), c.longer16to9) << c.w << "x" << c.h;
            EXPECT_EQ(PlatformUtility::IsLongerThan215to100(), c.longer215to100)
                << c.w << "x" << c.h;
        }
    }
}

TEST_F(PlatformUtilityTest, AndroidMetricsComeThroughTheBridgeOnce) {
    Use(Device(RuntimePlatform::Android, 1080, 2340, 2.625f));
    // Forgets the calls recorded so far, so the counts below belong to the questions asked from
    // here on.
    NativeBridge::ClearCalls();
    EXPECT_FLOAT_EQ(PlatformUtility::ScreenScale(), 2.625f);
    EXPECT_EQ(DisplayMetricsAndroid::WidthPixels(), 1080);
    EXPECT_EQ(DisplayMetricsAndroid::HeightPixels(), 2340);
    // Follows from the density: 2.625 * 160 = 420 dots per inch, with 160 as Android's baseline.
    EXPECT_EQ(DisplayMetricsAndroid::DensityDPI(), 420);
    EXPECT_FLOAT_EQ(DisplayMetricsAndroid::ScaledDensity(), 2.625f);
    // Five different values were asked for above and must have shared a single read.
    const auto reads = NativeBridge::CallsTo("android.view.Display", "getMetrics");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(NativeBridge::CallsTo("android.util.DisplayMetrics", "<init>").size(), 1u);
    // Later questions use the stored values.
    (void)PlatformUtility::IsTablet();
    (void)DisplayMetricsAndroid::XDPI();
    EXPECT_EQ(NativeBridge::CallsTo("android.view.Display", "getMetrics").size(), 1u);
}

TEST_F(PlatformUtilityTest, MetricsStayZeroOffAndroidAndWhenTheBridgeFails) {
    Use(Device(RuntimePlatform::IPhonePlayer, 1170, 2532, 3.0f));
    // The Android metrics stay at 0 on an iPhone although the profile has a density of 3, since
    // there is no Android display to ask.
    EXPECT_EQ(DisplayMetricsAndroid::Density(), 0.0f);
    EXPECT_EQ(DisplayMetricsAndroid::WidthPixels(), 0);
    // The iPhone's own point scale stands in for the Android density.
    EXPECT_FLOAT_EQ(PlatformUtility::ScreenScale(), 3.0f);

    // A profile whose display raises inside getMetrics: everything stays 0, nothing escapes.
    engine::DeviceProfile broken = Device(RuntimePlatform::Android, 1080, 2340, 2.625f);
    // Scripts the Java class in the profile's JSON so that getMetrics throws. This must be set
    // before Use, which is what applies the profile.
    broken.native["android.view.Display"] = {
        {"methods", {{"getMetrics", {{"throws", "dead display"}}}}}};
    Use(broken);
    EXPECT_EQ(PlatformUtility::ScreenScale(), 0.0f);
    EXPECT_EQ(DisplayMetricsAndroid::HeightPixels(), 0);
    // 1080 x 2340 pixels with a scale of 0 must read as no tablet, not as an endless number of
    // units.
    EXPECT_FALSE(PlatformUtility::IsTablet());
}

TEST_F(PlatformUtilityTest, VibrationsReachThePluginOrOnlyTheTrace) {
    std::vector<nlohmann::json> events;
    // The writer sees each trace line as text and keeps the vibration events alone. It fills
    // `events` by reference, so the list has to outlive the calls made below.
    engine::automation::Trace::SetWriter([&](const std::string& line) {
        const auto j = nlohmann::json::parse(line);
        if (j.value("ev", "") == "platform.vibrate") events.push_back(j);
    });
    const std::string plugin(PlatformUtility::kVibrationClass);

    engine::DeviceProfile android = Device(RuntimePlatform::Android, 1080, 2340, 2.625f);
    // A scripted `vibrate` that returns null stands for the installed plug-in. With it the call
    // ends in the bridge, and the trace must stay empty.
    android.native[plugin] = {{"staticMethods", {{"vibrate", nullptr}}}};
    Use(android);
    PlatformUtility::VibrateVeryShort();
    PlatformUtility::VibrateShort();
    const auto calls = NativeBridge::CallsTo(plugin, "vibrate");
    ASSERT_EQ(calls.size(), 2u);
    // The argument is the length in milliseconds, 3 for the very short vibration and 6 for the
    // short one; the same numbers return as "ms" in the trace events.
    EXPECT_EQ(engine::Describe(calls[0]), plugin + ".vibrate(3)");
    EXPECT_EQ(engine::Describe(calls[1]), plugin + ".vibrate(6)");
    EXPECT_TRUE(events.empty());

    // An Android build without the plug-in, then the desktop: nothing raises, the trace shows it.
    android.native.erase(plugin);
    Use(android);
    PlatformUtility::VibrateShort();
    Use(Device(RuntimePlatform::LinuxPlayer, 1080, 1920, 1.0f));
    PlatformUtility::VibrateVeryShort();
    // Event 0 comes from the Android device without the plug-in and event 1 from the desktop. The
    // two use different lengths, so the numbers also prove the order.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["ms"], 6);
    EXPECT_EQ(events[1]["ms"], 3);
    EXPECT_EQ(events[1]["delivered"], false);
}

TEST_F(PlatformUtilityTest, AnAndroidProfilesRunTracesTheMetricsReadAndBothVibrations) {
    // What the trace of a run on a shipped Android profile shows once the ads client asks for the
    // scale and the tablet test, and something calls the two vibrations.
    const engine::DeviceProfileResult loaded =
        engine::LoadDeviceProfile(std::string(FYNDLE_DEVICES_DIR) + "/android-phone-en.json");
    ASSERT_TRUE(loaded) << loaded.error;
    Use(*loaded.profile);
    std::vector<std::string> calls;
    // Set before the trace sources are installed, so the first bridge call of the questions below
    // is already caught.
    engine::automation::Trace::SetWriter([&](const std::string& line) {
        const auto j = nlohmann::json::parse(line);
        if (j.value("ev", "") == "native.call") calls.push_back(j["call"]);
    });
    engine::automation::InstallTraceSources();
    EXPECT_FLOAT_EQ(PlatformUtility::ScreenScale(), 2.75f);
    EXPECT_FALSE(PlatformUtility::IsTablet());
    PlatformUtility::VibrateVeryShort();
    PlatformUtility::VibrateShort();
    const std::string plugin(PlatformUtility::kVibrationClass);
    // The first four calls all come from ScreenScale, which builds the metrics object and walks
    // from the activity to the display. IsTablet adds none because the values are stored by then.
    // The list is compared whole, so an extra or reordered bridge call fails the test.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "new android.util.DisplayMetrics()",
                         "android.app.Activity.getWindowManager()",
                         "android.view.WindowManager.getDefaultDisplay()",
                         "android.view.Display.getMetrics(<android.util.DisplayMetrics>)",
                         plugin + ".vibrate(3)",
                         plugin + ".vibrate(6)",
                     }));
}

}  // namespace
