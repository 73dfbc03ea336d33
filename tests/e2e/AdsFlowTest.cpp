// The built app with its emulated ad network: the transition that is due shows the
// interstitial, a tap on its close button goes on to the stage once and the following
// transitions keep to the cadence; a network that never answers never holds a transition up;
// with ads switched off remotely there is no banner and the game area is the whole safe area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppRunFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStart = "2024-05-01T09:00:00Z";
constexpr const char* kProfile = "android-phone-ja";  // 1080 x 2340, safe area y 66 .. 2260
constexpr int kFps = 60;

using e2e::FieldIs;
using e2e::Shown;

class AdsFlowTest : public e2e::AppRunFixture {
  protected:
    void Launch(const std::string& run, const json& settings, std::vector<std::string> extra,
                const std::string& data = {}) {
        std::vector<std::string> args = {
            "--automation", "--settings", Settings(run + "-config", settings).string(),
            "--time",       kStart,       "--profile",
            kProfile};
        args.insert(args.end(), extra.begin(), extra.end());
        app_ = Start(run, args, data);
        run_ = run;
        ASSERT_GE(StepUntil(Shown("CanvasTitle"), 600), 0) << Stderr(run);
        Tap("CanvasTitle/FitArea/ButtonStart");
        ASSERT_GE(StepUntil(Shown("CanvasGameSelect"), 120), 0);
    }

    // The fixture's requests, to this test's app.
    json Do(const json& request) { return AppRunFixture::Do(*app_, request); }
    json Get(const std::string& object, const std::string& component, const std::string& field) {
        return AppRunFixture::Get(*app_, object, component, field);
    }
    int Tap(const std::string& object) {
        return Do({{"cmd", "tap"}, {"object", object}, {"wait", true}})["frame"];
    }
    int Step(int frames) { return AppRunFixture::Step(*app_, frames); }
    int StepUntil(const json& condition, int limit) {
        return AppRunFixture::StepUntil(*app_, condition, limit);
    }
    void Quit() {
        app_->Send({{"cmd", "quit"}});
        EXPECT_EQ(app_->Wait(), 0) << Stderr(run_);
    }

    // Picks a stage from the game select; returns when its scene has loaded.
    void Choose(const std::string& stage) {
        const std::string kind = "Game" + stage.substr(0, 2);
        Tap("CanvasGameSelect/FitArea/Button" + kind);
        ASSERT_GE(StepUntil(Shown("CanvasStageSelect" + kind), 120), 0);
        Tap("CanvasStageSelect" + kind + "/FitArea/ButtonGame" + stage);
        ASSERT_GE(StepUntil({{"sceneLoaded", "Game" + stage}}, 120), 0);
    }
    // The stage runs (its game canvas is up); the frame it was at.
    int AwaitStage(int limit) { return StepUntil(Shown("CanvasGame"), limit); }
    void Back() {
        Tap("CanvasGame/FitArea/ButtonBack");
        ASSERT_GE(StepUntil(Shown("CanvasGameSelect"), 240), 0);
        // The third title start asks for a review; the child answers later.
        if (StepUntil(FieldIs("TitleController", "TitleController", "reviewDialogShown", true),
                      0) >= 0)
            Tap("CanvasReviewDialog/FitArea/Frame/ButtonLater");
    }
    std::size_t Count(const std::string& ev, const std::string& key = {}, const json& value = {}) {
        const auto trace = Trace(run_);
        return key.empty() ? Events(trace, ev).size() : Events(trace, ev, key, value).size();
    }
    json Pref(const std::string& key) { return Do({{"cmd", "pref"}, {"key", key}}); }

    std::unique_ptr<e2e::AppProcess> app_;
    std::string run_;
};

TEST_F(AdsFlowTest, TheDueTransitionShowsTheInterstitialAndItsCloseButtonGoesOnOnce) {
    // Full-screen ads wait for a tap; answers come 0.5 s after each request.
    Launch("run", json::object(), {"--ads", "closeAfter=0"});
    Choose("0101");  // asked 1: below the start count
    ASSERT_GE(AwaitStage(120), 0);
    Back();          // asked 2
    Choose("0204");  // asked 3: due, and one is loaded
    const int up = StepUntil({{"active", "AdsCloseButton"}}, 240);
    ASSERT_GE(up, 0) << "no interstitial on the third transition";
    EXPECT_EQ(Count("game.start", "stage", "0204"), 0u);
    Step(3 * kFps);  // an open ad holds the stage back as long as it is up
    EXPECT_EQ(Count("game.start", "stage", "0204"), 0u);
    EXPECT_EQ(Get("GoogleMobileAdsClient", "GoogleMobileAdsClient", "isOpenAdmob"), true);

    const int tapped = Tap("AdsCloseButton");
    const int started = AwaitStage(2 * kFps);
    ASSERT_GE(started, 0);
    EXPECT_NEAR(started - tapped, kFps, 3) << "the stage starts 1 s after the close";
    Step(10 * kFps);  // well past the call's time-out
    EXPECT_EQ(Count("game.start", "stage", "0204"), 1u);
    EXPECT_EQ(Count("ads.overlay.close", "by", "tap"), 1u);
    EXPECT_EQ(Get("GoogleMobileAdsClient", "GoogleMobileAdsClient", "adCallEndCount"), 1);

    // Within the retry interval (50 s) nothing is loaded: the next transitions go on after 1 s.
    Back();          // asked 4
    Choose("0304");  // asked 5
    ASSERT_GE(AwaitStage(2 * kFps), 0);
    EXPECT_EQ(Count("ads.interstitial.show"), 1u);

    // 50 s after the close the next one is loaded, and the next transition shows it.
    Step(45 * kFps);
    Tap("CanvasGame/FitArea/ButtonBack");  // asked 6
    ASSERT_GE(StepUntil({{"active", "AdsCloseButton"}}, 240), 0)
        << "no interstitial once the next had loaded";
    EXPECT_LT(StepUntil(Shown("CanvasGameSelect"), 0), 0) << "the game select waits for the ad";
    Tap("AdsCloseButton");
    ASSERT_GE(StepUntil(Shown("CanvasGameSelect"), 2 * kFps), 0);
    EXPECT_EQ(Count("ads.interstitial.show"), 2u);
    EXPECT_EQ(Pref("prefKeyHowManyCallInterstitial")["value"], 6);
    Quit();
    EXPECT_TRUE(Errors(Trace("run")).empty());
}

TEST_F(AdsFlowTest, ANetworkThatNeverAnswersNeverHoldsAStageBack) {
    Launch("run", json::object(), {"--ads", "never"});
    Choose("0101");
    ASSERT_GE(AwaitStage(120), 0);
    Back();
    Choose("0204");  // the due transition: nothing has loaded, so no interstitial is asked for
    const int loaded = Step(0);
    const int started = AwaitStage(3 * kFps);
    ASSERT_GE(started, 0);
    EXPECT_NEAR(started - loaded, kFps, 3);
    Quit();
    const auto trace = Trace("run");
    EXPECT_EQ(Events(trace, "ads.interstitial.request").size(), 1u)
        << "the first load is still waiting";
    EXPECT_TRUE(Events(trace, "ads.interstitial.loaded").empty());
    EXPECT_TRUE(Events(trace, "ads.interstitial.show").empty());
    EXPECT_TRUE(Events(trace, "ads.banner.shown").empty());
}

TEST_F(AdsFlowTest, AnInterstitialThatNeverOpensEndsByTheTimeOutAndTheStageStartsOnce) {
    // The ad loads, but asked to show it never opens: the call ends through its time-out.
    Launch("run", json::object(), {"--ads", "neverOpen=true"});
    Choose("0101");
    ASSERT_GE(AwaitStage(120), 0);
    Back();
    Choose("0204");  // due, and loaded
    const int loaded = Step(0);
    const int started = AwaitStage(15 * kFps);
    ASSERT_GE(started, 0) << "the time-out did not end the call";
    // Shown 2 s after the load, the 7 s time-out, then 1 s: the stage at 10 s.
    EXPECT_NEAR(started - loaded, 10 * kFps, 3);
    Step(10 * kFps);
    EXPECT_EQ(Count("game.start", "stage", "0204"), 1u);
    EXPECT_EQ(Count("ads.overlay.stalled"), 1u);
    EXPECT_EQ(Count("ads.interstitial.opening"), 0u);
    EXPECT_EQ(Get("GoogleMobileAdsClient", "GoogleMobileAdsClient", "adCallEndCount"), 1);
    Quit();
}

TEST_F(AdsFlowTest, AdsSwitchedOffRemotelyLeaveNoBannerAndTheWholeSafeArea) {
    const fs::path remote = dir / "remote.json";
    WriteFile(
        remote,
        R"({"parameters":{"Banner_on":false,"Interstitial_on":false,"Interstitial_startCount":0}})");
    // Test mode fetches at every start; the first run activates, the second starts with it.
    const json settings = {{"testMode", true}, {"remoteConfigSource", remote.string()}};
    Launch("first", settings, {});
    Step(kFps);
    Quit();

    Launch("second", settings, {}, "first");
    const json min = Get("GameManager", "GameManager", "fitRectAnchorMin");
    const json max = Get("GameManager", "GameManager", "fitRectAnchorMax");
    EXPECT_NEAR(min["x"].get<double>(), 0.0, 1e-6);
    EXPECT_NEAR(min["y"].get<double>(), 66.0 / 2340, 1e-6);
    EXPECT_NEAR(max["x"].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(max["y"].get<double>(), 2260.0 / 2340, 1e-6);
    EXPECT_EQ(Get("GameManager", "GameManager", "viewportHeightRatio"), 0.0);
    for (const char* stage : {"0101", "0204", "0304"}) {
        Choose(stage);
        ASSERT_GE(AwaitStage(2 * kFps), 0) << stage;
        Back();
    }
    EXPECT_FALSE(Pref("prefKeyHowManyCallInterstitial")["exists"].get<bool>())
        << "nothing counted while off";
    Do({{"cmd", "screenshot"}, {"path", (dir / "no-ads.png").string()}});
    Quit();
    const auto trace = Trace("second");
    EXPECT_TRUE(Events(trace, "ads.banner.create").empty());
    EXPECT_TRUE(Events(trace, "ads.interstitial.show").empty());
    EXPECT_FALSE(Events(trace, "ads.interstitial.request").empty())
        << "loading goes on; only the showing is off";
}

}  // namespace
