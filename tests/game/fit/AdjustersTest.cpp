/*
 * Runs the image and text adjusters on a device whose language and platform the test chooses, then
 * checks what the picture or caption holds after a frame. Most tests apply the device and its game
 * manager first, then build an object with an adjuster, fill the adjuster's fields and call
 * Step(). The fields have to be filled before that first Step(), because that is when the adjuster
 * acts. Starting values differ from the expected ones wherever a change is expected, so a result
 * can't come from an adjuster that did nothing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"
#include "game/fit/UguiImageAdjuster.h"
#include "game/fit/UguiTextAdjuster.h"

namespace {

namespace F = Tavrek::Fyndle17;
using engine::RuntimePlatform;
using engine::SystemLanguage;

class AdjusterTest : public testing_support::EngineTest {
  protected:
    // The test flag is raised before the base set-up, so whatever that set-up starts already sees
    // it. The reset then drops any device profile left behind, and a test that applies none starts
    // from the defaults.
    void SetUp() override {
        F::GameManager::testMode = true;
        EngineTest::SetUp();
        engine::Application::ResetToDefaults();
    }
    // The base tear-down runs while the flag is still up; the flag falls last. Resetting the
    // application keeps this test's language and platform out of the next one.
    void TearDown() override {
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
        F::GameManager::testMode = false;
    }
    // The device, then the game manager that answers the language test.
    void Device(SystemLanguage language, RuntimePlatform platform = RuntimePlatform::IPhonePlayer) {
        engine::DeviceProfile profile;
        profile.systemLanguage = language;
        profile.platform = platform;
        engine::Application::ApplyDeviceProfile(profile);
        engine::SceneObject& o = engine::SceneObject::Create("GameManager");
        // The manager is disabled before its first frame, yet it still answers the language test:
        // the English cases depend on it, and without the object nothing changes.
        o.AddComponent<F::GameManager>().SetEnabled(false);
    }
    static engine::SpritePtr SpriteOf(float w, float h) {
        auto s = std::make_shared<engine::Sprite>();
        s->name = "english";
        s->rect = {0, 0, w, h};
        return s;
    }

    // An image laid out for Japanese, with an adjuster whose fields `setUp` fills.
    struct Adjusted {
        engine::Image* image;
        engine::UiRect* rect;
        F::UguiImageAdjuster* adjuster;
    };
    // The anchors stretch over the parent with a zero sizeDelta, so a switch to native size shows
    // up as a new sizeDelta. The position starts at (10, 20) rather than zero, which tells an
    // added offset from an assigned one. `setUp` runs after the adjuster is attached but before
    // any frame.
    Adjusted MakeImage(bool imageEnabled, const std::function<void(F::UguiImageAdjuster&)>& setUp) {
        engine::SceneObject& o = engine::SceneObject::Create("Picture");
        auto& rect = o.AddComponent<engine::UiRect>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.anchoredPosition = {10, 20};
        rect.sizeDelta = {0, 0};
        auto& image = o.AddComponent<engine::Image>();
        image.sprite = japanese;
        image.SetEnabled(imageEnabled);
        auto& adjuster = o.AddComponent<F::UguiImageAdjuster>();
        setUp(adjuster);
        return {&image, &rect, &adjuster};
    }

    // 200 x 100 differs from the 64 x 32 of the English pictures, so the two sizes can't be
    // confused. The test framework builds a fixture for each test, so the sprite isn't shared
    // between tests.
    engine::SpritePtr japanese = SpriteOf(200, 100);
};

TEST_F(AdjusterTest, OnAJapaneseDeviceTheImageKeepsItsEditorState) {
    Device(SystemLanguage::Japanese);
    // Everything that could alter the image is filled in at once, so one run shows that a Japanese
    // device ignores the lot. Note that showOnlyEn does not hide the image here.
    Adjusted a = MakeImage(true, [&](F::UguiImageAdjuster& adj) {
        adj.spriteForEnglish = SpriteOf(64, 32);
        adj.showOnlyEn = true;
        adj.showOnlyJa = true;
        adj.engOffset = {5, -5};
    });
    Step();
    EXPECT_TRUE(a.image->enabled());
    EXPECT_EQ(a.image->sprite, japanese);
    EXPECT_FLOAT_EQ(a.rect->anchoredPosition.x, 10);
    EXPECT_FLOAT_EQ(a.rect->anchoredPosition.y, 20);
    EXPECT_FLOAT_EQ(a.rect->anchorMax.x, 1);
}

TEST_F(AdjusterTest, ElsewhereTheEnglishPictureTakesItsNativeSizeAndTheOffset) {
    Device(SystemLanguage::English);
    engine::SpritePtr english = SpriteOf(64, 32);
    Adjusted a = MakeImage(true, [&](F::UguiImageAdjuster& adj) {
        adj.spriteForEnglish = english;
        adj.engOffset = {5, -5};
    });
    EXPECT_EQ(a.image->sprite, japanese) << "nothing changes before the first frame";
    Step();
    EXPECT_EQ(a.image->sprite, english);
    EXPECT_FLOAT_EQ(a.rect->sizeDelta.x, 64);
    EXPECT_FLOAT_EQ(a.rect->sizeDelta.y, 32);
    // The offset is added to the layout position: 10 + 5 = 15 and 20 - 5 = 15.
    EXPECT_FLOAT_EQ(a.rect->anchoredPosition.x, 15);
    EXPECT_FLOAT_EQ(a.rect->anchoredPosition.y, 15);
    EXPECT_TRUE(a.image->enabled());
}

TEST_F(AdjusterTest, DontChangeSizeKeepsTheLayout) {
    // French stands for the other languages: whatever is not Japanese gets the English picture.
    Device(SystemLanguage::French);
    Adjusted a = MakeImage(true, [&](F::UguiImageAdjuster& adj) {
        adj.spriteForEnglish = SpriteOf(64, 32);
        adj.dontChangeSize = true;
    });
    Step();
    EXPECT_EQ(a.image->sprite->name, "english");
    EXPECT_FLOAT_EQ(a.rect->sizeDelta.x, 0);
    EXPECT_FLOAT_EQ(a.rect->anchorMax.x, 1);
    // No offset was given, so the position stays at the laid-out 10.
    EXPECT_FLOAT_EQ(a.rect->anchoredPosition.x, 10);
}

TEST_F(AdjusterTest, LanguageOnlyImagesAreSwitchedOnNonJapaneseDevices) {
    Device(SystemLanguage::English);
    // The two images start in the opposite state to the expected one: one enabled and switched
    // off, the other disabled and switched on. The adjuster still runs beside a disabled image,
    // since only the image component is off.
    Adjusted onlyJa = MakeImage(true, [](F::UguiImageAdjuster& adj) { adj.showOnlyJa = true; });
    Adjusted onlyEn = MakeImage(false, [](F::UguiImageAdjuster& adj) { adj.showOnlyEn = true; });
    Step();
    EXPECT_FALSE(onlyJa.image->enabled());
    EXPECT_TRUE(onlyEn.image->enabled());
    EXPECT_EQ(onlyJa.image->sprite, japanese) << "no English picture: the sprite stays";
}

TEST_F(AdjusterTest, AnAdjusterWithoutAnImageDoesNothing) {
    Device(SystemLanguage::English);
    engine::SceneObject& o = engine::SceneObject::Create("Bare");
    auto& rect = o.AddComponent<engine::UiRect>();
    auto& adj = o.AddComponent<F::UguiImageAdjuster>();
    // The offset is there to be noticed: had it been applied without an image, x would read 5
    // instead of 0.
    adj.engOffset = {5, 5};
    Step();
    EXPECT_FLOAT_EQ(rect.anchoredPosition.x, 0);
}

TEST_F(AdjusterTest, WithoutAGameManagerThereIsNoLanguageTestAndNothingChanges) {
    // The profile is applied directly instead of through Device(), which would also create the
    // game manager.
    engine::DeviceProfile profile;
    profile.systemLanguage = SystemLanguage::English;
    engine::Application::ApplyDeviceProfile(profile);
    Adjusted a = MakeImage(
        true, [&](F::UguiImageAdjuster& adj) { adj.spriteForEnglish = SpriteOf(64, 32); });
    Step();
    EXPECT_EQ(a.image->sprite, japanese);
}

struct TextCase {
    const char* name;
    SystemLanguage language;
    RuntimePlatform platform;
    std::string englishText, androidJapaneseText, androidEnglishText;
    std::string expected;
};

class TextAdjusterTest : public AdjusterTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextAdjusterTest, PicksTheTextForLanguageAndPlatform) {
    const TextCase& c = GetParam();
    Device(c.language, c.platform);
    engine::SceneObject& o = engine::SceneObject::Create("Caption");
    auto& text = o.AddComponent<engine::Text>();
    text.text = "editor";
    auto& adj = o.AddComponent<F::UguiTextAdjuster>();
    // With "en", "aja" and "aen" filled in, English on Android gives "aen", English on iOS gives
    // "en", and Japanese on iOS leaves "editor" alone.
    adj.englishText = c.englishText;
    adj.androidJapaneseText = c.androidJapaneseText;
    adj.androidEnglishText = c.androidEnglishText;
    Step();
    EXPECT_EQ(text.text, c.expected);
}

// The lambda at the end turns `name` into the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextAdjusterTest,
    ::testing::Values(TextCase{"JapaneseIos", SystemLanguage::Japanese,
                               RuntimePlatform::IPhonePlayer, "en", "aja", "aen", "editor"},
                      TextCase{"EnglishIos", SystemLanguage::English, RuntimePlatform::IPhonePlayer,
                               "en", "aja", "aen", "en"},
                      TextCase{"EnglishAndroidWinsOverEnglish", SystemLanguage::English,
                               RuntimePlatform::Android, "en", "aja", "aen", "aen"},
                      TextCase{"JapaneseAndroid", SystemLanguage::Japanese,
                               RuntimePlatform::Android, "en", "aja", "aen", "aja"},
                      TextCase{"EnglishAndroidWithoutAndroidText", SystemLanguage::English,
                               RuntimePlatform::Android, "en", "aja", "", "en"},
                      TextCase{"JapaneseAndroidWithoutAndroidText", SystemLanguage::Japanese,
                               RuntimePlatform::Android, "en", "", "aen", "editor"},
                      TextCase{"EnglishIosWithoutEnglishText", SystemLanguage::German,
                               RuntimePlatform::IPhonePlayer, "", "aja", "aen", "editor"},
                      TextCase{"DesktopIsNotAndroid", SystemLanguage::English,
                               RuntimePlatform::LinuxPlayer, "en", "aja", "aen", "en"}),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

TEST_F(AdjusterTest, TheEnglishFontIsUsedOnlyOffJapaneseDevices) {
    std::shared_ptr<engine::Font> font = engine::Font::Default();
    if (!font) GTEST_SKIP() << "no font installed";
    for (SystemLanguage language : {SystemLanguage::Japanese, SystemLanguage::English}) {
        SCOPED_TRACE(std::string(engine::ToString(language)));
        Device(language);
        engine::SceneObject& o = engine::SceneObject::Create("Caption");
        auto& text = o.AddComponent<engine::Text>();
        auto& adj = o.AddComponent<F::UguiTextAdjuster>();
        adj.englishFont = font;
        Step();
        EXPECT_EQ(text.font != nullptr, language != SystemLanguage::Japanese);
        // Both objects go before the next pass; otherwise the Japanese pass's manager would still
        // be there when Device() creates the English one.
        engine::Destroy(engine::SceneObject::FindActive("GameManager"));
        engine::Destroy(o);
        Step();
    }
}

}  // namespace
