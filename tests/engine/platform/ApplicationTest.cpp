/*
 * Checks the static state behind Application and Screen. A device profile supplies the platform,
 * language, version and screen values, while the frame rate, sleep timeout and multi-touch are
 * settings that applying a profile leaves alone; a reset returns both groups to their defaults.
 * Because this state outlives a test, the fixture resets it before and after each one. Further
 * tests cover the record of opened URLs with its optional handler, the quit flag and the refusal
 * of bad sleep timeouts.
 */
#include "engine/platform/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override { Application::ResetToDefaults(); }
    void TearDown() override { Application::ResetToDefaults(); }
};

// The safe area leaves out 66 pixels at one end of the height and 2340 - 66 - 2194 = 80 at the
// other. The density matches the dpi by Android's rule: 420 / 160 = 2.625.
DeviceProfile JapanesePhone() {
    return DeviceProfile{.name = "phone",
                         .screenWidth = 1080,
                         .screenHeight = 2340,
                         .safeArea = Rect{0, 66, 1080, 2194},
                         .dpi = 420,
                         .density = 2.625f,
                         .platform = RuntimePlatform::Android,
                         .systemLanguage = SystemLanguage::Japanese,
                         .version = "1.0.3",
                         .versionCode = 10003,
                         .deviceModel = "phone model"};
}

TEST_F(ApplicationTest, StartsAsTheDesktopProfile) {
    // Expected values come from a default-constructed profile, so the desktop's numbers can change
    // without touching this test; the settings below are not part of a profile and are spelled
    // out.
    const DeviceProfile defaults;
    EXPECT_EQ(Application::platform(), defaults.platform);
    EXPECT_EQ(Application::systemLanguage(), defaults.systemLanguage);
    EXPECT_EQ(Application::version(), defaults.version);
    EXPECT_EQ(Screen::width(), defaults.screenWidth);
    EXPECT_EQ(Screen::height(), defaults.screenHeight);
    EXPECT_EQ(Screen::safeArea(), defaults.SafeAreaOrScreen());
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kSystemSleepSetting);
    EXPECT_TRUE(Screen::multiTouchEnabled());
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(ApplicationTest, AProfileDrivesApplicationAndScreen) {
    Application::ApplyDeviceProfile(JapanesePhone());
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
    EXPECT_EQ(ToString(Application::systemLanguage()), "Japanese");
    EXPECT_EQ(Application::version(), "1.0.3");
    EXPECT_EQ(Application::versionCode(), 10003);
    EXPECT_EQ(Application::deviceModel(), "phone model");
    EXPECT_EQ(Application::deviceProfile().density, 2.625f);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2340);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 66, 1080, 2194}));
    EXPECT_EQ(Screen::dpi(), 420.0f);

    // A later profile without a safe area has the whole of its own screen.
    DeviceProfile tablet;
    // The phone's safe area must not linger here: the new area is worked out from 1536 by 2048.
    tablet.screenWidth = 1536;
    tablet.screenHeight = 2048;
    Application::ApplyDeviceProfile(tablet);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1536, 2048}));
}

// The settings are changed before the profile is applied, so a profile that reset them would be
// caught.
TEST_F(ApplicationTest, SettingsSurviveAProfileAndResetClearsThem) {
    Application::SetTargetFrameRate(30);
    Screen::SetSleepTimeout(Screen::kNeverSleep);
    Screen::SetMultiTouchEnabled(false);
    Application::ApplyDeviceProfile(JapanesePhone());
    EXPECT_EQ(Application::targetFrameRate(), 30);
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kNeverSleep);
    EXPECT_FALSE(Screen::multiTouchEnabled());

    Application::ResetToDefaults();
    EXPECT_EQ(Application::targetFrameRate(), 60);
    EXPECT_EQ(Screen::sleepTimeout(), Screen::kSystemSleepSetting);
    EXPECT_TRUE(Screen::multiTouchEnabled());
    EXPECT_EQ(Application::platform(), DeviceProfile{}.platform);
    EXPECT_EQ(Screen::width(), DeviceProfile{}.screenWidth);
}

TEST_F(ApplicationTest, OpenUrlRecordsInOrderAndCallsTheHandler) {
    // No handler is set yet, so this URL is recorded but never handed over, even once a handler
    // arrives. The empty URL below is recorded and passed on like the others.
    Application::OpenURL("market://details?id=example");
    std::vector<std::string> handled;
    Application::SetOpenUrlHandler([&handled](const std::string& url) { handled.push_back(url); });
    Application::OpenURL("https://example.com/more");
    Application::OpenURL("");
    EXPECT_EQ(
        Application::openedUrls(),
        (std::vector<std::string>{"market://details?id=example", "https://example.com/more", ""}));
    EXPECT_EQ(handled, (std::vector<std::string>{"https://example.com/more", ""}));

    // Clearing the record and removing the handler are separate: after both, a URL is still
    // recorded, while the handler's own count stays at 2.
    Application::ClearOpenedUrls();
    EXPECT_TRUE(Application::openedUrls().empty());
    Application::SetOpenUrlHandler({});
    Application::OpenURL("https://example.com/again");
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_EQ(Application::openedUrls().size(), 1u);
}

// The handler removes itself during its own call, so OpenURL must keep the running function alive
// until it returns. The second URL then finds no handler, and the count stays at 1.
TEST_F(ApplicationTest, AHandlerMayReplaceItselfWhileRunning) {
    int calls = 0;
    Application::SetOpenUrlHandler([&calls](const std::string&) {
        ++calls;
        Application::SetOpenUrlHandler({});
    });
    Application::OpenURL("a");
    Application::OpenURL("b");
    EXPECT_EQ(calls, 1);
}

// Quit sets a flag and returns, leaving the caller running; a reset takes the request back.
TEST_F(ApplicationTest, QuitIsRecorded) {
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetToDefaults();
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(ApplicationTest, SleepTimeoutRefusesMeaninglessValues) {
    // While this object lives, a failed assertion throws instead, which lets the test observe it.
    ThrowOnAssert throwing;
    EXPECT_THROW(Screen::SetSleepTimeout(0), AssertionError);
    EXPECT_THROW(Screen::SetSleepTimeout(-3), AssertionError);
    Screen::SetSleepTimeout(120);
    EXPECT_EQ(Screen::sleepTimeout(), 120);
}

}  // namespace
}  // namespace engine
