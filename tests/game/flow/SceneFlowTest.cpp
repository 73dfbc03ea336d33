// The scene flow as the game manager drives it: the title after the fetch, entering a game,
// going back, restarting, one change at a time, and the scene queries.
#include <gtest/gtest.h>

#include "../core/GameManagerFixture.h"

namespace {

// The fixture and the names it brings (GameManager, SoundManager, the canvases, Dc).
using namespace game_manager_test;

// With no configuration holder set, the flow logs a warning and still goes on to the title in
// under a second. The query after one frame shows that the title is not loaded in the frame that
// starts the fetch. The exact call list also fixes the order: the scene is loaded first, then its
// controller is started.
TEST_F(GameManagerTest, TitleLoadsAfterTheFetchEndsAndTheTitleStarts) {
    Boot();
    Step();  // first frame: the fetch is started, nothing is loaded yet
    EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Title"));
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0));
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded:Title", "title.start:TitleController"}));
    EXPECT_FALSE(gm->hasAdsClient()) << "no ads client object here: no banner, no fit";
    EXPECT_EQ(gm->fitRectAnchorMin.y, 0.0f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no remote configuration holder"));
}

TEST_F(GameManagerTest, WithTheConfigurationHolderTheTitleWaitsForTheFetchCallback) {
    auto service = HolderWithAFetchThatWaits();
    Boot();
    eng().RunFor(2.0);
    EXPECT_EQ(service->fetchCount(), 1);
    EXPECT_FALSE(Has("loaded:Title")) << "nothing loads while the fetch runs";
    EXPECT_TRUE(loading->isShown()) << "a wait of more than a second shows the loading canvas";
    // The fetch is finished from another thread, as a callback of a service may arrive. The join
    // comes before any further frame, so the result is already there when the flow next runs and
    // the test does not depend on thread timing.
    std::thread worker([&] { service->FinishNextFetch(); });
    worker.join();
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0))
        << "a failed fetch still goes on to the title";
    EXPECT_EQ(calls, (std::vector<std::string>{"loaded:Title", "title.start:TitleController"}));
    EXPECT_TRUE(loading->isHidden()) << "and the title takes its place";
    // The instance is static and outlives the test. Left in place, it would make a later test that
    // counts on having no holder wait for a fetch nobody finishes.
    services::remoteconfig::RemoteConfig::SetInstance(nullptr);
}

TEST_F(GameManagerTest, TheLoadingCanvasWaitsASecondOfTheFetchBeforeItShows) {
    auto service = HolderWithAFetchThatWaits();
    Boot();
    // With game time stopped, a wait counted in game time would never end, so the canvas showing
    // below proves that the second is counted in real time.
    engine::Time::SetTimeScale(0);  // real time decides
    // Hidden at 0.95 s and shown at 1.05 s: the two checks stand about three 1/60 s frames either
    // side of the limit, so a frame more or less does not upset them.
    eng().RunFor(0.95);
    EXPECT_TRUE(loading->isHidden()) << "a quick fetch never shows it";
    eng().RunFor(0.1);
    EXPECT_TRUE(loading->isShown());
    // The scale is static too, so it is put back before the flow goes on to the title and before
    // another test starts.
    engine::Time::SetTimeScale(1);
    std::thread worker([&] { service->FinishNextFetch(); });
    worker.join();
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0));
    services::remoteconfig::RemoteConfig::SetInstance(nullptr);
}

// Whatever is asked while a scene change runs is dropped: the change in progress finishes as
// if nothing had been pressed.
TEST_F(GameManagerTest, ASceneChangeAskedForWhileOneRunsIsIgnored) {
    BootToTitle();
    // Four requests in one frame, with no step between them. The first one wins, so the calls
    // below name Game0101 and nothing of Game0205 or of a second title.
    gm->GoToGame("Game0101");
    gm->GoToGame("Game0205");
    gm->BackToTitle();
    gm->ResetGame("Game0101");
    // The flag is already up before a frame has run, which is what lets requests of the same frame
    // be refused. It is down again by the time the game's start has been recorded.
    EXPECT_TRUE(gm->transitionRunning());
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    EXPECT_FALSE(gm->transitionRunning());
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Title", "loaded:Game0101",
                                               "game.start:Game0101"}));
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty()) << "an ignored back plays no sound";

    // A retry, then a back one frame later: the retry runs alone.
    calls.clear();
    gm->ResetGame("Game0101");
    // One frame lets the retry get under way, so the next two requests reach it part way through
    // and not in the frame it was asked for.
    Step();
    gm->BackToTitle();
    gm->ResetGame("Game0101");
    // No call is named "never", so this runs the full two seconds. A dropped request that had been
    // queued instead would show up in the list as extra calls.
    RunUntil("never", 2.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Game0101",
                                               "game.start:Game0101"}));

    // A back, then anything during its wait: the game select, and the title only.
    calls.clear();
    gm->BackToTitle();
    // Two requests on each of thirty frames, sixty in all, aimed at the unloading, loading and
    // waiting of the back. The list must still hold just its own three calls.
    for (int i = 0; i < 30; ++i) {
        Step();
        gm->ResetGame("Game0101");
        gm->GoToGame("Game0205");
    }
    ASSERT_TRUE(RunUntil("title.select:TitleController"));
    RunUntil("never", 0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Title",
                                               "title.select:TitleController"}));
    // The audio record is not cleared in this test, so a single shot in total belongs to the
    // accepted back and also shows that the back asked for during the retry made no sound.
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
}

TEST_F(GameManagerTest, BackUnloadsTheStageTheFlowLoaded) {
    BootToTitle();
    // A stray stage earlier in the scene order than the one the flow is about to load.
    engine::SceneManager::LoadNow("Game0205");
    // Two scenes now start with "Game" once the stage is loaded, and a search by that prefix finds
    // Game0205 first. Going back must therefore unload the stage the flow itself entered, not the
    // first match.
    gm->GoToGame("Game0101");
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    calls.clear();
    gm->BackToTitle();
    ASSERT_TRUE(RunUntil("title.select:TitleController"));
    // The record was cleared just before the back, so the front entry is the first thing the back
    // did.
    EXPECT_EQ(calls.front(), "unloaded:Game0101");
    EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Game0101"));
}

TEST_F(GameManagerTest, AGameSceneLoadedAtLaunchStartsAtOnceWithoutTheTitle) {
    Boot();
    // Loaded after Boot but before the first frame, so the flow finds the stage in place when it
    // first runs and skips the title.
    engine::SceneManager::LoadNow("Game0205");
    ASSERT_TRUE(RunUntil("game.start:Game0205", 1.0));
    // Half a second more, so that a title that merely came late would be caught by the checks
    // below.
    RunUntil("never", 0.5);
    EXPECT_FALSE(Has("loaded:Title"));
    EXPECT_FALSE(Has("title.start:TitleController"));
    EXPECT_TRUE(gameCanvas->isShown());
}

TEST_F(GameManagerTest, TitleAlreadyLoadedAtLaunchIsNotLoadedAgain) {
    Boot();
    engine::SceneManager::LoadNow("Title");
    // Drops whatever the direct load recorded. From here on a "loaded:Title" could come only from
    // the flow loading it again.
    calls.clear();
    ASSERT_TRUE(RunUntil("title.start:TitleController", 1.0));
    EXPECT_FALSE(Has("loaded:Title"));
    std::size_t titles = 0;
    // Counts the scenes themselves as well, so a second title is noticed even if its load left no
    // entry in the record.
    for (std::size_t i = 0; i < engine::SceneManager::sceneCount(); ++i)
        titles += engine::SceneManager::GetSceneAt(i)->name() == "Title" ? 1 : 0;
    EXPECT_EQ(titles, 1u);
}

TEST_F(GameManagerTest, GoToGameShowsLoadingUnloadsLoadsWaitsOneRealSecondThenStartsTheGame) {
    BootToTitle();
    engine::Time::SetTimeScale(0);  // the waits of the flow are real time
    gm->GoToGame("Game0101");
    EXPECT_EQ(gm->gameTarget(), "Game0101");
    EXPECT_TRUE(loading->isShown()) << "the loading canvas comes at once";
    const auto loaded = RunUntil("loaded:Game0101", 1.0);
    ASSERT_TRUE(loaded);
    // BootToTitle leaves the record empty, so index 0 is the first call of this change.
    EXPECT_EQ(calls[0], "unloaded:Title") << "the title goes before the game loads";
    EXPECT_FALSE(Has("game.start:Game0101"));
    EXPECT_TRUE(loading->isShown());
    const auto started = RunUntil("game.start:Game0101", 2.0);
    ASSERT_TRUE(started);
    // The wait runs from the load to the start, not from the request. The upper bound leaves two
    // frames of 1/60 s for stepping and half a frame for rounding, about 1.042 s in all.
    EXPECT_GE(*started - *loaded, 1.0);
    EXPECT_LE(*started - *loaded, 1.0 + 2.5 / 60.0);
    EXPECT_TRUE(loading->isHidden());
    EXPECT_TRUE(gameCanvas->isShown());
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Title", "loaded:Game0101",
                                               "game.start:Game0101"}));
    engine::Time::SetTimeScale(1);
}

TEST_F(GameManagerTest, BackToTitlePlaysCancelAndLandsOnTheGameSelect) {
    BootToTitle();
    gm->GoToGame("Game0101");
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    calls.clear();
    audio.clear();
    gm->BackToTitle();
    // Read before any frame runs: the sound is played inside the call to BackToTitle and does not
    // wait for the scene change.
    auto shots = Calls(AudioEventKind::OneShot);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "button_cancel");
    EXPECT_TRUE(loading->isShown());
    const auto loaded = RunUntil("loaded:Title");
    const auto selected = RunUntil("title.select:TitleController");
    ASSERT_TRUE(loaded && selected);
    // The way back keeps the same real second between load and hand-over as entering a game does.
    EXPECT_GE(*selected - *loaded, 1.0);
    EXPECT_LE(*selected - *loaded, 1.0 + 2.5 / 60.0);
    // The reloaded title gets title.select and no title.start, which is how a return differs from
    // the launch.
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Title",
                                               "title.select:TitleController"}));
    EXPECT_TRUE(loading->isHidden());
    EXPECT_TRUE(gameCanvas->isHidden());
}

TEST_F(GameManagerTest, BackToTitleWithEffectsOffIsSilentButStillReturns) {
    BootToTitle();
    // Switching effects off must silence only the cancel sound. The return may not depend on the
    // sound having been played.
    gm->setSEOn(false);
    gm->GoToGame("Game0205");
    ASSERT_TRUE(RunUntil("game.start:Game0205"));
    audio.clear();
    gm->BackToTitle();
    ASSERT_TRUE(RunUntil("title.select:TitleController"));
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty());
}

TEST_F(GameManagerTest, ResetGameReloadsWithoutLoadingCanvasOrWait) {
    BootToTitle();
    gm->GoToGame("Game0101");
    ASSERT_TRUE(RunUntil("game.start:Game0101"));
    calls.clear();
    gm->ResetGame("Game0101");
    // Sampled after every frame, because a canvas shown and hidden again on the way would be
    // missed by a check at the end.
    bool loadingSeen = false;
    // The cap of ten frames is the test for "no wait": with a second's wait the loop would run out
    // first and the list below would lack game.start.
    for (int i = 0; i < 10 && !Has("game.start:Game0101"); ++i) {
        Step();
        loadingSeen = loadingSeen || !loading->isHidden();
    }
    EXPECT_FALSE(loadingSeen);
    EXPECT_EQ(calls, (std::vector<std::string>{"unloaded:Game0101", "loaded:Game0101",
                                               "game.start:Game0101"}));
}

TEST_F(GameManagerTest, ShowAndHideCanvasGameForwardToTheGameCanvas) {
    Boot();
    EXPECT_TRUE(gameCanvas->isHidden());
    // Both calls act at once; no frame is stepped between a call and its check.
    gm->ShowCanvasGame();
    EXPECT_TRUE(gameCanvas->isShown());
    gm->HideCanvasGame();
    EXPECT_TRUE(gameCanvas->isHidden());
}

TEST_F(GameManagerTest, SceneQueriesFindByPrefixInSceneOrder) {
    Boot();
    EXPECT_FALSE(GameManager::AlreadyLoadSceneByPrefix("Game"));
    // No match gives an empty optional, not an empty name.
    EXPECT_EQ(GameManager::GetSceneByPrefix("Game"), std::nullopt);
    engine::SceneManager::LoadNow("Game0205");
    engine::SceneManager::LoadNow("Game0101");
    EXPECT_TRUE(GameManager::AlreadyLoadSceneByPrefix("Game"));
    // Game0205 was loaded first and so comes first in scene order, although Game0101 sorts before
    // it by name. The longer prefix "Game01" then passes over it.
    EXPECT_EQ(GameManager::GetSceneByPrefix("Game"), std::optional<std::string>("Game0205"));
    EXPECT_EQ(GameManager::GetSceneByPrefix("Game01"), std::optional<std::string>("Game0101"));
}

}  // namespace
