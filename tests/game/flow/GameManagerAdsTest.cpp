// The game manager's transitions with the ads client: without an interstitial due the
// transition waits 1 s and goes on; with one, the client shows it 2 s after the load, the
// loading canvas goes at 3 s, and the game or the game select starts once, when the ad ends.
#include <gtest/gtest.h>

#include <string>

#include "../ads/AdsFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "game/title/UguiCanvas.h"

namespace {

using namespace ads_game_test;
using ads::AdFormat;
using Answer = ads::ScriptedAdNetwork::Answer;
using ShowScript = ads::ScriptedAdNetwork::ShowScript;
using Tavrek::Fyndle17::UguiCanvas;

class TransitionTest : public AdsTest {
  protected:
    // Boots with a loading canvas and runs until the first interstitial is loaded (or asked).
    void BootWithLoading(services::remoteconfig::Parameters remote) {
        Create(std::move(remote));
        engine::SceneObject& o = engine::SceneObject::Create("CanvasLoading");
        o.AddComponent<engine::Canvas>();
        o.AddComponent<engine::CanvasGroup>();
        o.AddComponent<engine::PointerRaycaster>();
        loading = &o.AddComponent<UguiCanvas>();
        gm->canvasLoading = loading;
        ASSERT_TRUE(RunUntil([this] { return Has("title.start"); }, 2.0));
        ASSERT_TRUE(RunUntil([this] { return !Loads(AdFormat::Interstitial).empty(); }, 2.0));
        Step();
    }
    // Enters Game0101 and returns the real time at which its scene had loaded.
    double Enter() {
        events.clear();
        gm->GoToGame("Game0101");
        EXPECT_TRUE(loading->isShown());
        const auto loaded = RunUntil(
            [] { return engine::SceneManager::GetSceneByName("Game0101") != nullptr; }, 2.0);
        EXPECT_TRUE(loaded);
        return loaded.value_or(0);
    }
    // The loading canvas's hide, watched frame by frame until `what` is recorded.
    std::optional<double> RunUntilWatchingLoading(const std::string& what, double limit) {
        return RunUntil(
            [&] {
                if (!hiddenAt && loading->isHidden()) hiddenAt = Now();
                return Has(what);
            },
            limit);
    }
    UguiCanvas* loading = nullptr;
    std::optional<double> hiddenAt;
};

TEST_F(TransitionTest, NoInterstitialDueWaitsOneSecondAndStartsTheGame) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    BootWithLoading({});  // start count 3: the first question answers false
    const double loaded = Enter();
    const auto started = RunUntilWatchingLoading("game.start:Game0101", 3.0);
    ASSERT_TRUE(started);
    EXPECT_NEAR(*started - loaded, 1.0, kFrameSlack);
    EXPECT_NEAR(*hiddenAt - loaded, 1.0, kFrameSlack);
    EXPECT_FALSE(Has("mute"));
    EXPECT_TRUE(network->CallsOf(ads::AdCall::Op::Show).empty());
    EXPECT_EQ(engine::Prefs::GetInt("prefKeyHowManyCallInterstitial"), 1);
}

TEST_F(TransitionTest, AnInterstitialDueIsShownAndTheGameStartsOnceWhenItCloses) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    network->SetShowScript(AdFormat::Interstitial,
                           ShowScript{.openAfterFrames = 0, .closeAfterFrames = 120});
    BootWithLoading({{"Interstitial_startCount", "1"}});
    const double loaded = Enter();
    const auto started = RunUntilWatchingLoading("game.start:Game0101", 8.0);
    ASSERT_TRUE(started);
    EXPECT_NEAR(*At("mute") - loaded, 2.0, kFrameSlack);
    EXPECT_EQ(network->CallsOf(ads::AdCall::Op::Show).size(), 1u);
    EXPECT_NEAR(*hiddenAt - loaded, 3.0, kFrameSlack) << "the loading canvas goes under the ad";
    // Closed 2 s after it opened (4 s), the game 1 s after that, with the music back first.
    EXPECT_NEAR(*started - loaded, 5.0, kFrameSlack);
    EXPECT_LE(*At("unmute"), *started);
    RunFor(12);  // past the time-out of the call
    EXPECT_EQ(Count("game.start:Game0101"), 1u);
}

TEST_F(TransitionTest, AnInterstitialThatNeverOpensStartsTheGameAfterTheTimeOut) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    BootWithLoading({{"Interstitial_startCount", "1"}});  // no show script: the ad never opens
    const double loaded = Enter();
    const auto started = RunUntilWatchingLoading("game.start:Game0101", 12.0);
    ASSERT_TRUE(started);
    EXPECT_NEAR(*started - loaded, 2.0 + 7.0 + 1.0, kFrameSlack);
    EXPECT_NEAR(*hiddenAt - loaded, 3.0, kFrameSlack);
    EXPECT_EQ(Count("game.start:Game0101"), 1u);
}

TEST_F(TransitionTest, ANetworkThatNeverAnswersNeverHoldsTheTransitionUp) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Never());
    BootWithLoading({{"Interstitial_startCount", "0"}});
    const double loaded = Enter();
    const auto started = RunUntilWatchingLoading("game.start:Game0101", 3.0);
    ASSERT_TRUE(started);
    EXPECT_NEAR(*started - loaded, 1.0, kFrameSlack);
    EXPECT_FALSE(Has("mute"));
}

TEST_F(TransitionTest, BackToTheTitleTakesTheSameTwoBranches) {
    network->SetDefaultAnswer(AdFormat::Interstitial, Answer::Fill());
    network->SetShowScript(AdFormat::Interstitial,
                           ShowScript{.openAfterFrames = 0, .closeAfterFrames = 60});
    // The first question (going in) is the first of the run; the second (coming back) is due.
    BootWithLoading({{"Interstitial_startCount", "2"}});
    Enter();
    ASSERT_TRUE(RunUntil([this] { return Has("game.start:Game0101"); }, 3.0));
    EXPECT_TRUE(network->CallsOf(ads::AdCall::Op::Show).empty());
    events.clear();
    gm->BackToTitle();
    const auto back =
        RunUntil([] { return engine::SceneManager::GetSceneByName("Title") != nullptr; }, 2.0);
    ASSERT_TRUE(back);
    const auto selected = RunUntil([this] { return Has("title.select"); }, 8.0);
    ASSERT_TRUE(selected);
    EXPECT_EQ(network->CallsOf(ads::AdCall::Op::Show).size(), 1u);
    EXPECT_NEAR(*selected - *back, 2.0 + 1.0 + 1.0, kFrameSlack);
    RunFor(10);
    EXPECT_EQ(Count("title.select"), 1u);

    // The next transition comes within the retry interval: nothing loaded, the 1 s branch.
    events.clear();
    const double loaded = Enter();
    const auto started = RunUntil([this] { return Has("game.start:Game0101"); }, 3.0);
    ASSERT_TRUE(started);
    EXPECT_NEAR(*started - loaded, 1.0, kFrameSlack);
    EXPECT_EQ(network->CallsOf(ads::AdCall::Op::Show).size(), 1u);
}

}  // namespace
