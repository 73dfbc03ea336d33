// The player's sound switches as the game manager keeps them, and the plays it forwards to the
// sound manager only while their switch is on.
#include <gtest/gtest.h>

#include "../core/GameManagerFixture.h"
#include "game/sound/Sounds.h"

namespace {

// The fixture and the names it brings (GameManager, SoundManager, the canvases, Dc).
using namespace game_manager_test;

// ---- switches ----

struct SwitchCase {
    // Empty means the key is absent from the store, which is different from a stored 0.
    std::optional<int> stored;
    bool on;
};

// One parameter drives both switches, so music and effects are held to the same reading of a
// stored number.
class GameManagerSwitchTest : public GameManagerTest,
                              public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GameManagerSwitchTest, ExactlyOneIsOnAndAMissingKeyIsOn) {
    // The values go in before the game manager boots, because it keeps what it has read and does
    // not see later changes to the store.
    for (std::string_view key : {GameManager::kPrefKeyMusicOn, GameManager::kPrefKeySEOn})
        if (GetParam().stored) engine::Prefs::SetInt(key, *GetParam().stored);
    Boot();
    EXPECT_EQ(gm->isMusicOn(), GetParam().on);
    EXPECT_EQ(gm->isSEOn(), GetParam().on);
}

// The test is for exactly 1, not for nonzero: 2 and -1 read as off. With no stored value the
// switch is on, so a new player hears sound.
INSTANTIATE_TEST_SUITE_P(Stored, GameManagerSwitchTest,
                         ::testing::Values(SwitchCase{std::nullopt, true}, SwitchCase{1, true},
                                           SwitchCase{0, false}, SwitchCase{2, false},
                                           SwitchCase{-1, false}));

TEST_F(GameManagerTest, SwitchesAreWrittenAsOneOrZeroAndSavedAtOnce) {
    std::vector<std::string> writes;
    // Watching begins before the boot, so the expected list also shows that booting sets and saves
    // nothing. Reading the value as int32_t throws if a switch were ever stored as another type.
    engine::Prefs::SetWriteObserver([&](const engine::PrefWrite& w) {
        if (w.change == engine::PrefChange::Set)
            writes.push_back(std::string(w.key) + "=" +
                             std::to_string(std::get<int32_t>(*w.value)));
        if (w.change == engine::PrefChange::Save)
            writes.push_back(w.saved ? "save" : "save failed");
    });
    Boot();
    gm->setMusicOn(false);
    gm->setSEOn(true);
    gm->setMusicOn(true);
    // The observer holds a reference to the local list, so it has to be removed before the test
    // returns.
    engine::Prefs::SetWriteObserver({});
    EXPECT_EQ(writes, (std::vector<std::string>{"prefKeyMusicOn=0", "save", "prefKeySEOn=1", "save",
                                                "prefKeyMusicOn=1", "save"}));
}

TEST_F(GameManagerTest, TheStoreIsReadOncePerRun) {
    Boot();
    EXPECT_TRUE(gm->isMusicOn());
    engine::Prefs::SetInt("prefKeyMusicOn", 0);  // behind the cache's back
    EXPECT_TRUE(gm->isMusicOn());
    gm->setMusicOn(false);
    EXPECT_FALSE(gm->isMusicOn());
    // The default of 7 is a value no switch writes, so getting 0 means the key really was stored.
    EXPECT_EQ(engine::Prefs::GetInt("prefKeyMusicOn", 7), 0);
}

TEST_F(GameManagerTest, WritingASwitchStartsOrStopsNothing) {
    Boot();
    Step();
    // Drops what booting and the first frame recorded, so anything in the list afterwards comes
    // from the three writes.
    audio.clear();
    gm->setMusicOn(false);
    gm->setMusicOn(true);
    gm->setSEOn(false);
    EXPECT_TRUE(audio.empty());
}

// ---- sound forwarding ----

TEST_F(GameManagerTest, MusicIsScheduledHalfASecondLaterOnlyWhenTheSwitchIsOn) {
    Boot();
    Step();
    gm->setMusicOn(false);
    gm->playBGM("title", 0.5f);
    EXPECT_TRUE(Calls(AudioEventKind::PlayScheduled).empty());
    // Turning the switch on does not bring back the play refused above: the single scheduled event
    // below comes from the second call.
    gm->setMusicOn(true);
    const double now = engine::Audio::dspTime();
    gm->playBGM("title", 0.5f);
    auto scheduled = Calls(AudioEventKind::PlayScheduled);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(scheduled[0].at, now + 0.5);
    EXPECT_EQ(scheduled[0].clip, "title");

    gm->setMusicOn(false);
    gm->muteBGM();
    EXPECT_TRUE(sound->musicSource()->mute()) << "mute forwards whatever the switches say";
    gm->unmuteBGM();
    EXPECT_FALSE(sound->musicSource()->mute());
    gm->stopBGM();
    EXPECT_EQ(Calls(AudioEventKind::Stop).size(), 1u) << "stop forwards whatever the switches say";
}

TEST_F(GameManagerTest, EffectsHonourTheSwitch) {
    Boot();
    Step();
    gm->playSE("button_cancel", 1.0f);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    gm->setSEOn(false);
    gm->playSE("button_cancel", 1.0f);
    gm->playSEDelay("button_cancel", 0.1f, 1.0f);
    // Well past the 0.1 s delay, so neither the direct nor the delayed effect got through while
    // the switch was off.
    eng().RunFor(0.3);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    gm->setSEOn(true);
    gm->playSEDelay("button_cancel", 0.1f, 1.0f);
    // Half of the 0.1 s delay: nothing new yet. The next run brings the wait to 0.15 s and the
    // second effect is counted.
    eng().RunFor(0.05);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    eng().RunFor(0.1);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 2u);
}

// The player's music switch: off stores 0 and stops the music; on stores 1 and starts the
// title's music half a second later.
TEST_F(GameManagerTest, TheMusicSwitchStoresThenStopsOrStartsTheTitleMusic) {
    Boot();
    Step();
    audio.clear();
    // Switching off takes effect on the playing music at once, unlike the game manager's own
    // setter, which only stores the value. The cleared event list lets the stop be counted as
    // exactly one.
    Tavrek::Fyndle17::SetMusicSwitch(false);
    EXPECT_EQ(engine::Prefs::GetInt(GameManager::kPrefKeyMusicOn, 7), 0);
    EXPECT_FALSE(gm->isMusicOn());
    EXPECT_EQ(Calls(AudioEventKind::Stop).size(), 1u);
    EXPECT_TRUE(Calls(AudioEventKind::PlayScheduled).empty());

    // Taken just before the switch goes on, so the start can be checked as 0.5 s after it.
    const double now = engine::Audio::dspTime();
    Tavrek::Fyndle17::SetMusicSwitch(true);
    EXPECT_EQ(engine::Prefs::GetInt(GameManager::kPrefKeyMusicOn, 7), 1);
    EXPECT_TRUE(gm->isMusicOn());
    auto scheduled = Calls(AudioEventKind::PlayScheduled);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].clip, "title");
    EXPECT_DOUBLE_EQ(scheduled[0].at, now + 0.5);
}

}  // namespace
