// The game manager's own: its creation (engine settings, game area, world camera), the log
// switch, the language test and the fields it shows the automation interface.
#include <gtest/gtest.h>

#include "GameManagerFixture.h"

namespace {

// The fixture and the names it brings (GameManager, SoundManager, the canvases, Dc).
using namespace game_manager_test;

// Values opposite to the expected ones go in first, so the checks prove that Boot changed them:
// autoplay goes from All to Tweens and the frame rate from 30 to 60.
TEST_F(GameManagerTest, CreationSetsTheEngineUpAndTheFullScreenGameArea) {
    engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::All);
    engine::Application::SetTargetFrameRate(30);
    Boot();
    EXPECT_EQ(engine::Tweens::defaultAutoPlay(), engine::AutoPlay::Tweens);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_TRUE(engine::Log::enabled());
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::kNeverSleep);
    EXPECT_FALSE(engine::Screen::multiTouchEnabled());
    EXPECT_EQ(gm->screenWidth(), engine::Screen::width());
    EXPECT_EQ(gm->screenHeight(), engine::Screen::height());
    EXPECT_EQ(gm->safeArea(), engine::Screen::safeArea());
    // Anchors from (0, 0) to (1, 1) stretch the game area over its whole parent.
    EXPECT_EQ(gm->fitRectAnchorMin.x, 0.0f);
    EXPECT_EQ(gm->fitRectAnchorMin.y, 0.0f);
    EXPECT_EQ(gm->fitRectAnchorMax.x, 1.0f);
    EXPECT_EQ(gm->fitRectAnchorMax.y, 1.0f);
    EXPECT_EQ(GameManager::Instance(), gm);
    Step();
    EXPECT_EQ(transition->worldCamera.get(), uiCamera)
        << "the transition canvas gets the UI camera on the first frame";
}

TEST_F(GameManagerTest, LogFollowsTestMode) {
    // testMode is static and creation derives the log switch from it, so it has to be set before
    // Boot.
    GameManager::testMode = false;
    Boot();
    EXPECT_FALSE(engine::Log::enabled());
}

// A screen size and the factor by which the camera's base size of 5 is expected to grow.
struct CameraCase {
    int width, height;
    float factor;
};

class GameManagerCameraTest : public GameManagerTest,
                              public ::testing::WithParamInterface<CameraCase> {};

// The profile is applied before Boot because the size is checked straight after creation, with no
// frame in between. At 1080x2340 the screen is 2340 / 1920 = 1.21875 times as tall as the design
// at equal width, so the size becomes 6.09375. 1536x2048 is wider in proportion and keeps 5.
TEST_P(GameManagerCameraTest, WorldCameraWidensOnlyForScreensNarrowerThanTheDesign) {
    engine::DeviceProfile profile;
    profile.screenWidth = GetParam().width;
    profile.screenHeight = GetParam().height;
    engine::Application::ApplyDeviceProfile(profile);
    Boot();
    EXPECT_FLOAT_EQ(mainCamera->orthographicSize, 5.0f * GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Screens, GameManagerCameraTest,
                         ::testing::Values(CameraCase{1080, 2340, 1.21875f},
                                           CameraCase{1080, 1920, 1.0f},
                                           CameraCase{1536, 2048, 1.0f}));

TEST_F(GameManagerTest, JapaneseIsTheSystemLanguageNamedJapanese) {
    for (auto [language, ja] : {std::pair{engine::SystemLanguage::Japanese, true},
                                std::pair{engine::SystemLanguage::English, false}}) {
        engine::DeviceProfile profile;
        profile.systemLanguage = language;
        engine::Application::ApplyDeviceProfile(profile);
        // Boots on the first pass only. The second pass asks the same manager after the profile
        // changed, so isJA must follow the current language and not one remembered from creation.
        if (!gm) Boot();
        EXPECT_EQ(gm->isJA(), ja);
    }
}

TEST_F(GameManagerTest, AutomationReadsTheSwitchesTheTargetAndTheCanvasStates) {
    Boot();
    // Music goes off while sound effects stay on, so a read that mixed up the two switches would
    // fail.
    gm->setMusicOn(false);
    gm->GoToGame("Game0101");
    nlohmann::json value;
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gm, "isMusicOn", value));
    EXPECT_EQ(value, false);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gm, "isSEOn", value));
    EXPECT_EQ(value, true);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gm, "gameTarget", value));
    EXPECT_EQ(value, "Game0101");
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*loading, "shown", value));
    EXPECT_EQ(value, true) << "the loading canvas answers as a UguiCanvas";
    // The reads come right after GoToGame with no Step, so the loading canvas must be shown and
    // the game canvas still hidden within that call.
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*gameCanvas, "hidden", value));
    EXPECT_EQ(value, true);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*sound, "isSEOn", value));
    EXPECT_EQ(value, true);
}

}  // namespace
