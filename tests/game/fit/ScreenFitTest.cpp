// Screen fitting with the ads client: the game area on every shipped profile with the banner on
// and off, the worked examples, the fit and banner nodes, the world camera's fit, and the
// second fit when a taller banner loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../ads/AdsFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "game/fit/FitWorldCamera.h"
#include "game/fit/UguiFitRectTransform.h"

namespace {

using namespace ads_game_test;
using Answer = ads::ScriptedAdNetwork::Answer;
using Tavrek::Fyndle17::FitWorldCamera;
using Tavrek::Fyndle17::UguiBannerRectTransform;
using Tavrek::Fyndle17::UguiFitRectTransform;

// Anchors are fractions of the screen, so on a 2340 px screen this allows about 0.002 px.
constexpr float kTolerance = 1e-6f;

// A full-screen canvas of the first scene with a fit node and a banner node, made before the
// fit, and a world camera that keeps the 11.25 x 20 design box in the game area.
class ScreenFitTest : public AdsTest {
  protected:
    // Call this once the game manager exists and before the fit, or the nodes can't be seen to
    // move. Both rects have a zero sizeDelta, so their pixel size comes from the anchors alone and
    // can be compared with the game area directly.
    void MakeNodes() {
        engine::SceneObject& canvas = engine::SceneObject::Create("Canvas");
        canvas.AddComponent<engine::Canvas>();
        fit = &engine::SceneObject::Create("FitArea", &canvas);
        auto& fitRect = fit->AddComponent<engine::UiRect>();
        fitRect.anchorMin = {0, 0};
        fitRect.anchorMax = {1, 1};
        fitRect.sizeDelta = {0, 0};
        fit->AddComponent<UguiFitRectTransform>();
        band = &engine::SceneObject::Create("BannerArea", &canvas);
        band->AddComponent<engine::UiRect>().sizeDelta = {0, 0};
        band->AddComponent<UguiBannerRectTransform>();
        engine::SceneObject& cameraObject = engine::SceneObject::Create("Main Camera");
        // Ten units back, so that the design box at z = 0 lies in front of the camera.
        cameraObject.transform().SetLocalPosition({0, 0, -10});
        camera = &cameraObject.AddComponent<engine::Camera>();
        camera->isMain = true;
        camera->orthographicSize = 10;
        // orthographicSize is half the visible height, so 10 matches a design height of 20 before
        // any fit.
        cameraObject.AddComponent<FitWorldCamera>().designHeight = 20;
    }
    // The object must carry a UiRect, because the result is dereferenced without a null test.
    engine::UiRect& Rect(engine::SceneObject* o) const {
        return *o->GetComponent<engine::UiRect>();
    }

    // These stay null until MakeNodes() runs; the scene owns the objects.
    engine::SceneObject* fit = nullptr;
    engine::SceneObject* band = nullptr;
    engine::Camera* camera = nullptr;
};

// Expected vertical anchors and band ratio, as fractions of the screen height. With the banner off
// the ratio is 0 even where a bottom inset keeps minY above 0, so the two are listed separately.
struct FitCase {
    const char* profile;
    bool banner;
    float minY;
    float maxY;
    float ratio;
};

class ProfileFitTest : public ScreenFitTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ProfileFitTest, TheGameAreaLiesInTheSafeAreaAboveTheBand) {
    const FitCase& c = GetParam();
    // The profile comes before Create(), so the game manager and the ads client start on the
    // screen being tested.
    UseProfile(c.profile);
    Create({{"Banner_on", c.banner ? "true" : "false"}});
    // The nodes are made after the game manager and before the fit, as the first scene's are.
    MakeNodes();
    EXPECT_EQ(Rect(fit).anchorMax.y, 1.0f) << "full screen before the fit";
    // The title's start is the sign that the fit is done; the anchors are not read before it.
    ASSERT_TRUE(RunUntil([this] { return Has("title.start"); }, 2.0));

    EXPECT_NEAR(gm->fitRectAnchorMin.x, 0.0f, kTolerance);
    EXPECT_NEAR(gm->fitRectAnchorMin.y, c.minY, kTolerance);
    EXPECT_NEAR(gm->fitRectAnchorMax.x, 1.0f, kTolerance);
    EXPECT_NEAR(gm->fitRectAnchorMax.y, c.maxY, kTolerance);
    EXPECT_NEAR(gm->viewportHeightRatio, c.ratio, kTolerance);
    // No height change is left waiting after the first fit. With the banner off, the network must
    // not have been asked for a banner at all.
    EXPECT_FALSE(client->isChangeBannerHeightInPixels);
    EXPECT_EQ(network->banners().size(), c.banner ? 1u : 0u);

    // The first scene's nodes moved with the fit.
    EXPECT_EQ(Rect(fit).anchorMin, gm->fitRectAnchorMin);
    EXPECT_EQ(Rect(fit).anchorMax, gm->fitRectAnchorMax);
    // The band fills the full width from the bottom edge of the screen up to the game area, so it
    // covers the bottom inset too, even without a banner.
    EXPECT_EQ(Rect(band).anchorMin, (engine::Vec2{0, 0}));
    EXPECT_EQ(Rect(band).anchorMax, (engine::Vec2{1, gm->fitRectAnchorMin.y}));

    // In pixels: inside the safe area, above the band.
    const engine::Rect safe = engine::Screen::safeArea();
    const engine::Rect area = Rect(fit).screenRect();
    // On android-phone-ja this is 131.25 + 26.25 + 66 = 223.5 px, the inset being part of the
    // band. With the banner off it is 0, and the safe area's own bottom edge becomes the limit
    // below.
    const float bandTop = c.banner ? client->bannerHeightInPixels + client->bannerMarginPixels +
                                         client->safeAreaOffsetPixels
                                   : 0.0f;
    // The 0.01 px slack here and below absorbs float rounding between anchors and pixels.
    EXPECT_GE(area.y + 0.01f, std::max(safe.y, bandTop));
    EXPECT_LE(area.y + area.height, safe.y + safe.height + 0.01f);
    EXPECT_NEAR(Rect(band).screenRect().height, area.y, 0.01f);

    // The world's design box lands inside the game area.
    for (engine::Vec3 corner : {engine::Vec3{-5.625f, -10, 0}, engine::Vec3{5.625f, 10, 0}}) {
        // Two opposite corners, half of 11.25 and half of 20 from the centre, are enough: the
        // camera is not rotated, so the box stays upright on the screen.
        const engine::Vec3 at = camera->WorldToScreenPoint(corner);
        EXPECT_GE(at.x, area.x - 0.01f);
        EXPECT_LE(at.x, area.x + area.width + 0.01f);
        EXPECT_GE(at.y, area.y - 0.01f);
        EXPECT_LE(at.y, area.y + area.height + 0.01f);
    }
    // Fitting may widen the view but must not zoom in past the design size.
    EXPECT_GE(camera->orthographicSize, 10.0f);

    // A node made after the fit (the title's and the stages') takes the area at once.
    engine::SceneObject& later = engine::SceneObject::Create("Later", fit->parent());
    later.AddComponent<engine::UiRect>();
    // No Step() follows before the checks, so the node has to take the manager's anchors while it
    // is being added.
    later.AddComponent<UguiFitRectTransform>();
    EXPECT_EQ(Rect(&later).anchorMin, gm->fitRectAnchorMin);
    EXPECT_EQ(Rect(&later).anchorMax, gm->fitRectAnchorMax);
}

// The pixel values follow from the profile's scale. On ios-phone-en, 60 units at scale 3 are 180
// px, and the 102 px inset makes 282. On android-tablet-en, 105 units at scale 2 make 210. Where
// the upper anchor is below 1, the top inset has been taken off: 2391 of 2532 leaves 141 px.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileFitTest,
    ::testing::Values(
        // Band = banner + margin (+ bottom inset): 50 + 10 units on phones, 90 + 15 on tablets.
        FitCase{"desktop", true, 60.0f / 1920, 1, 60.0f / 1920}, FitCase{"desktop", false, 0, 1, 0},
        FitCase{"android-phone-en", true, 165.0f / 2340, 1, 165.0f / 2340},
        FitCase{"android-phone-en", false, 0, 1, 0},
        FitCase{"android-phone-ja", true, 223.5f / 2340, 2260.0f / 2340, 223.5f / 2340},
        FitCase{"android-phone-ja", false, 66.0f / 2340, 2260.0f / 2340, 0},
        FitCase{"android-phone-cutout-en", true, 157.5f / 2400, 2282.0f / 2400, 157.5f / 2400},
        FitCase{"android-phone-cutout-en", false, 0, 2282.0f / 2400, 0},
        FitCase{"android-tablet-en", true, 210.0f / 2048, 1, 210.0f / 2048},
        FitCase{"android-tablet-en", false, 0, 1, 0},
        FitCase{"ios-phone-en", true, 282.0f / 2532, 2391.0f / 2532, 282.0f / 2532},
        FitCase{"ios-phone-en", false, 102.0f / 2532, 2391.0f / 2532, 0}),
    [](const auto& param) {
        // The suffix keeps a profile's two cases apart, and hyphens become underscores because
        // test names may not contain them: "ios-phone-en" with the banner becomes
        // "ios_phone_en_banner".
        std::string name =
            std::string(param.param.profile) + (param.param.banner ? "_banner" : "_noBanner");
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// 1080 x 2340 at scale 3 (a phone of 360 x 780 units): banner 150 px, margin 30 px.
struct ExampleCase {
    const char* name;
    std::optional<engine::Rect> safe;
    engine::Vec2 min;
    engine::Vec2 max;
    float ratio;
    const char* minLine;
    const char* maxLine;
};

class WorkedExampleTest : public ScreenFitTest,
                          public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(WorkedExampleTest, AnchorsAndTheirLogLines) {
    const ExampleCase& c = GetParam();
    // Density 3 agrees with 480 dpi, Android's baseline being 160. It turns the 50 and 10 unit
    // banner and margin into the 150 and 30 px asserted below.
    engine::Application::ApplyDeviceProfile({.screenWidth = 1080,
                                             .screenHeight = 2340,
                                             .safeArea = c.safe,
                                             .dpi = 480,
                                             .density = 3,
                                             .platform = engine::RuntimePlatform::Android});
    ForgetDevice();
    Boot();
    // These two are asserted rather than expected: the anchors are derived from them, so further
    // checks would mean little if they were off.
    ASSERT_FLOAT_EQ(client->bannerHeightInPixels, 150);
    ASSERT_FLOAT_EQ(client->bannerMarginPixels, 30);
    EXPECT_NEAR(gm->fitRectAnchorMin.x, c.min.x, kTolerance);
    EXPECT_NEAR(gm->fitRectAnchorMin.y, c.min.y, kTolerance);
    EXPECT_NEAR(gm->fitRectAnchorMax.x, c.max.x, kTolerance);
    EXPECT_NEAR(gm->fitRectAnchorMax.y, c.max.y, kTolerance);
    EXPECT_NEAR(gm->viewportHeightRatio, c.ratio, kTolerance);
    // Exactly one of each line, so the boot must not log the same fit twice.
    EXPECT_EQ(timed->Count(c.minLine), 1u);
    EXPECT_EQ(timed->Count(c.maxLine), 1u);
}

// Without an inset the area starts at 180 / 2340 = 0.07692308 and ends at 1. With the 60 px inset
// it starts at (180 + 60) / 2340 = 0.1025641 and ends at (60 + 2220) / 2340 = 0.974359.
INSTANTIATE_TEST_SUITE_P(Examples, WorkedExampleTest,
                         ::testing::Values(ExampleCase{"NoInset",
                                                       engine::Rect{0, 0, 1080, 2340},
                                                       {0, 0.07692308f},
                                                       {1, 1},
                                                       0.07692308f,
                                                       "fitRectAnchorMin:(0,0.07692308)",
                                                       "fitRectAnchorMax:(1,1)"},
                                           ExampleCase{"Inset60",
                                                       engine::Rect{0, 60, 1080, 2220},
                                                       {0, 0.1025641f},
                                                       {1, 0.974359f},
                                                       240.0f / 2340,
                                                       "fitRectAnchorMin:(0,0.1025641)",
                                                       "fitRectAnchorMax:(1,0.974359)"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScreenFitTest, ATallerBannerLoadedLaterMovesTheGameAreaUp) {
    UseProfile("android-phone-ja");
    // The banner request stays unanswered, so the first fit uses the height kept in advance and
    // the test itself picks the moment of loading.
    network->SetDefaultAnswer(ads::AdFormat::Banner, Answer::Never());
    Create();
    MakeNodes();
    ASSERT_TRUE(RunUntil([this] { return Has("title.start"); }, 2.0));
    const float first = gm->fitRectAnchorMin.y;
    ASSERT_NEAR(first, 223.5f / 2340, kTolerance);
    // The smart banner is 90 units: 236.25 px against the 131.25 kept for it.
    network->Fire(network->lastBanner(), ads::AdEventKind::Loaded);
    Step();  // the client's height is raised on the main thread, and the game manager fits again
    Step();  // a frame later nothing has moved a second time
    const float height = network->lastBanner()->GetHeightInPixels();
    EXPECT_FLOAT_EQ(client->bannerHeightInPixels, height);
    // Only the banner's part grows; the margin and inset stay: 236.25 + 26.25 + 66 = 328.5 px, up
    // from 223.5.
    EXPECT_NEAR(gm->fitRectAnchorMin.y, (height + 26.25f + 66) / 2340, kTolerance);
    EXPECT_EQ(Rect(fit).anchorMin, gm->fitRectAnchorMin);
    EXPECT_EQ(Rect(band).anchorMax.y, gm->fitRectAnchorMin.y);
    // The flag has to be down again after the second fit, or the manager would still see a height
    // change to handle.
    EXPECT_FALSE(client->isChangeBannerHeightInPixels);
    // One line from the first fit and one from the second. The prefix is matched because the two
    // anchors differ.
    EXPECT_EQ(timed->Starting("fitRectAnchorMin:(").size(), 2u);
    RunFor(1);
    EXPECT_EQ(timed->Starting("fitRectAnchorMin:(").size(), 2u) << "nothing more to fit";
}

TEST_F(ScreenFitTest, WithoutAnAdsClientTheGameAreaStaysTheWholeScreen) {
    // This profile has insets at the top and bottom, so a whole-screen result shows that even the
    // safe area is not applied without the client.
    UseProfile("ios-phone-en");
    // The manager is created directly instead of through Create(), which would bring the ads
    // client with it.
    Tavrek::Fyndle17::GameManager& manager =
        engine::SceneObject::Create("GameManager").AddComponent<GameManager>();
    MakeNodes();
    RunFor(0.5);
    EXPECT_FALSE(manager.hasAdsClient());
    EXPECT_EQ(manager.fitRectAnchorMin, (engine::Vec2{0, 0}));
    EXPECT_EQ(manager.fitRectAnchorMax, (engine::Vec2{1, 1}));
    EXPECT_EQ(Rect(fit).anchorMax, (engine::Vec2{1, 1}));
    EXPECT_EQ(camera->orthographicSize, 10.0f);
    // No anchor line in the log means that no fit ran, rather than one that happened to give the
    // whole screen.
    EXPECT_TRUE(timed->Starting("fitRectAnchorMin:(").empty());
}

}  // namespace
