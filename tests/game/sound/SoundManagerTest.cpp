/*
 * Exercises the sound manager on a headless audio device and judges it by what comes out: recorded
 * play events, log lines and single mixed samples. The fixture puts one audio source and the
 * manager on an object and gives it two music and two effect clips. Tests then call the manager,
 * let engine time run and read the result. A mixed sample is the clip's level times its source's
 * volume, so "title" at 0.5 under the music volume 0.4 gives 0.2. Clearing the recording makes
 * sample 0 the present moment, which is why tests do it just before the call they measure.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../core/CoreTestSupport.h"
#include "TempFolder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/sound/SoundManager.h"

namespace {

using core_test::Dc;
using engine::AudioEventKind;
using Tavrek::Fyndle17::SoundManager;

class SoundManagerTest : public core_test::CoreTest {
  protected:
    // The object stays inactive while its parts are added, so the clip tables are in place before
    // the manager wakes. The plain audio source goes on first because the manager takes the
    // object's first source for music. After the step, tests can rely on the effect source being
    // there.
    void SetUp() override {
        CoreTest::SetUp();
        engine::SceneObject& o = engine::SceneObject::Create("SoundManager");
        o.SetActive(false);
        music = &o.AddComponent<engine::AudioSource>();
        sound = &o.AddComponent<SoundManager>();
        sound->bgms = {{"title", Dc("title", 0.5f)}, {"east", Dc("east", 0.25f)}};
        sound->sounds = {{"button_main", Dc("button_main", 0.5f, 0.5)},
                         {"button_cancel", Dc("button_cancel", 0.25f, 0.5)}};
        o.SetActive(true);
        Step();  // first frame: the effect source is added
    }
    engine::AudioSource* music = nullptr;
    SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, TablesAreLookedUpByIdentifierAndTheEffectSourceIsAddedOnTheFirstFrame) {
    EXPECT_EQ(sound->GetBgmAudioClip("title")->name(), "title");
    EXPECT_EQ(sound->GetSoundAudioClip("button_main")->name(), "button_main");
    EXPECT_EQ(sound->GetBgmAudioClip("button_main"), nullptr)
        << "music and effects are looked up separately";
    EXPECT_EQ(sound->GetSoundAudioClip("missing"), nullptr);
    ASSERT_NE(sound->effectSource(), nullptr);
    EXPECT_NE(sound->effectSource(), music);
    EXPECT_EQ(sound->musicSource(), music) << "music plays on the object's first source";
    EXPECT_EQ(sound->effectSource()->spatialBlend(), 0.0f);
}

TEST_F(SoundManagerTest, PlayBgmStartsLoopingAtNormalVolumeAfterTheDelayOnTheAudioClock) {
    headless->ClearRecording();
    // Read before the call, because the delay counts from the audio clock at that moment. No frame
    // runs in between, so the start time can be compared as now + 0.5.
    const double now = engine::Audio::dspTime();
    sound->playBGM("title", 0.5f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "playBGM:title"));
    auto scheduled = Calls(AudioEventKind::PlayScheduled);
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(scheduled[0].at, now + 0.5);
    EXPECT_TRUE(music->loop());
    EXPECT_FLOAT_EQ(music->volume(), 0.4f);
    eng().RunFor(1.0);
    // The recording was cleared at the moment of the call, so the half-second delay is half the
    // sample rate in frames. The sample before this index must be silent and the one on it must
    // carry the music: 0.5 * 0.4 = 0.2.
    const std::size_t start = static_cast<std::size_t>(0.5 * engine::kAudioSampleRate);
    // Stops the test if the run recorded too little, before samples around the start are read by
    // index.
    ASSERT_GT(MixedFrames(), start + 10);
    EXPECT_EQ(Mixed(start - 1), 0.0f) << "silence until the scheduled time";
    EXPECT_FLOAT_EQ(Mixed(start), 0.5f * 0.4f);
}

TEST_F(SoundManagerTest, TheSameMusicIsNeverRestartedButAnotherReplacesItAfterAGap) {
    sound->playBGM("title", 0.5f);
    eng().RunFor(1.0);
    // No frame runs between this reading and the next one, so an equal position means the second
    // call left the playing clip alone.
    const double position = music->time();
    sound->playBGM("title", 0.5f);
    EXPECT_EQ(Calls(AudioEventKind::PlayScheduled).size(), 1u) << "no restart";
    EXPECT_DOUBLE_EQ(music->time(), position);

    headless->ClearRecording();
    sound->playBGM("east", 0.5f);
    EXPECT_EQ(music->clip()->name(), "east");
    eng().RunFor(1.0);
    // "title" was sounding at 0.2 until the switch. Silence this early in the new recording means
    // it was cut by the call itself, not half a second later when "east" begins.
    EXPECT_EQ(Mixed(10), 0.0f) << "title stops at once";
    const std::size_t start = static_cast<std::size_t>(0.5 * engine::kAudioSampleRate);
    EXPECT_FLOAT_EQ(Mixed(start), 0.25f * 0.4f) << "east starts 0.5 s later";

    sound->stopBGM();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "stopBGM"));
    EXPECT_FALSE(music->isPlaying());
    sound->playBGM("east", 0.5f);
    // The three are "title", "east" and "east" again after the stop; the repeated "title" added
    // none. Clearing the recording drops mixed samples but keeps the list of events, so the count
    // runs over the whole test.
    EXPECT_EQ(Calls(AudioEventKind::PlayScheduled).size(), 3u)
        << "after a stop the same clip starts again";
}

TEST_F(SoundManagerTest, UnknownMusicStopsTheCurrentOneAndLeavesSilence) {
    sound->playBGM("title", 0.5f);
    eng().RunFor(1.0);
    sound->playBGM("nothing", 0.5f);
    EXPECT_EQ(music->clip(), nullptr);
    headless->ClearRecording();
    eng().RunFor(1.0);
    // The last sample lies a full second after the call, beyond the 0.5 s delay, so it rules out
    // both the old music going on and a late start of something else.
    EXPECT_EQ(Mixed(MixedFrames() - 1), 0.0f);
}

TEST_F(SoundManagerTest, MuteSilencesTheMusicButNotTheEffectsAndUnmuteResumesWhereItGot) {
    // With no delay the music is already sounding when it is muted half a second later.
    sound->playBGM("title", 0.0f);
    eng().RunFor(0.5);
    sound->muteBGM();
    EXPECT_TRUE(music->mute());
    headless->ClearRecording();
    sound->playSE("button_cancel", 1.0f);
    eng().RunFor(0.25);
    // Unmuted music would add 0.5 * 0.4 = 0.2 and make this 0.45. Muting acts on the music source
    // alone, so the effect keeps its full 0.25.
    EXPECT_FLOAT_EQ(Mixed(100), 0.25f) << "only the effect sounds";
    const double before = music->time();
    eng().RunFor(0.25);
    EXPECT_GT(music->time(), before) << "muted music keeps running";
    sound->unmuteBGM();
    EXPECT_FALSE(music->mute());
    EXPECT_TRUE(music->isPlaying());
    sound->pauseBGM();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "pauseBGM"));
    EXPECT_FALSE(music->isPlaying());
    sound->unpauseBGM();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "UnPauseBGM"));
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(SoundManagerTest, EffectsOverlapAndTakeTheSourceVolume) {
    headless->ClearRecording();
    sound->playSE("button_main", 1.0f);
    Step();
    // The volume belongs to the shared effect source, not to the single shot, so this call also
    // turns down "button_main", which is still sounding. The mix becomes (0.5 + 0.25) * 0.5 =
    // 0.375; a volume kept per shot would give 0.5 + 0.125 = 0.625.
    sound->playSE("button_cancel", 0.5f);
    EXPECT_EQ(sound->effectSource()->oneShotsSounding(), 2u);
    EXPECT_FLOAT_EQ(sound->effectSource()->volume(), 0.5f);
    auto shots = Calls(AudioEventKind::OneShot);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].clip, "button_main");
    EXPECT_EQ(shots[1].clip, "button_cancel");
    Step();
    // Both sound in the last frame, both at the source volume of 0.5.
    EXPECT_FLOAT_EQ(Mixed(MixedFrames() - 1), (0.5f + 0.25f) * 0.5f);
}

TEST_F(SoundManagerTest, TheGateAndUnknownEffectsPlayNothing) {
    sound->playSE("missing", 1.0f);
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty());
    sound->isSEOn = false;
    sound->playSE("button_main", 1.0f);
    sound->playSEDelay("button_main", 0.1f, 1.0f);
    // Longer than the 0.1 s delay, so a delayed effect that slipped past the gate would have been
    // recorded by now.
    eng().RunFor(0.5);
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty());
}

TEST_F(SoundManagerTest, DelayedEffectWaitsGameTimeAndTestsTheGateAgain) {
    // At half speed the 0.5 s wait takes 1.0 s of engine running time. The two runs below stop on
    // either side of it: 0.95 s gives 0.475 s of game time, and 1.05 s in total gives 0.525 s.
    engine::Time::SetTimeScale(0.5);
    sound->playSEDelay("button_main", 0.5f, 1.0f);
    eng().RunFor(0.95);  // 0.475 s of game time
    EXPECT_TRUE(Calls(AudioEventKind::OneShot).empty());
    eng().RunFor(0.1);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);

    sound->playSEDelay("button_main", 0.5f, 1.0f);
    sound->isSEOn = false;  // switched off before the wait ends
    // This is 0.75 s of game time, well past the wait. The gate was open when the effect was
    // requested, so the count staying at 1 shows it is tested again when the wait ends.
    eng().RunFor(1.5);
    EXPECT_EQ(Calls(AudioEventKind::OneShot).size(), 1u);
    engine::Time::SetTimeScale(1.0);
}

TEST_F(SoundManagerTest, AnIdentifierListedTwiceKeepsItsFirstClip) {
    engine::SceneObject& o = engine::SceneObject::Create("Other");
    o.SetActive(false);
    o.AddComponent<engine::AudioSource>();
    auto& other = o.AddComponent<SoundManager>();
    // Both entries share the identifier and the level, so the clip's name is what tells which one
    // was kept.
    other.bgms = {{"title", Dc("first", 0.1f)}, {"title", Dc("second", 0.1f)}};
    o.SetActive(true);
    EXPECT_EQ(other.GetBgmAudioClip("title")->name(), "first");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "\"title\" listed twice"));
}

TEST_F(SoundManagerTest, LoadTableReadsClipsByNameAndLeavesMissingOnesSilent) {
    const testing_support::TempFolder temp("fyndle_sound");
    const std::filesystem::path& folder = temp.path();
    std::vector<float> samples(480, 0.5f);
    ASSERT_TRUE(engine::WriteWav(folder / "title.wav", samples, 1, engine::kAudioSampleRate));
    // An identifier names the file "<identifier>.wav" in the folder. One without a file still gets
    // its entry, in the order asked for, with a null clip and a warning, so the table keeps its
    // length.
    auto table = SoundManager::LoadTable(folder, {"title", "east"});
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].id, "title");
    ASSERT_NE(table[0].clip, nullptr);
    EXPECT_EQ(table[0].clip->samples(), 480u);
    EXPECT_EQ(table[1].id, "east");
    EXPECT_EQ(table[1].clip, nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "no clip for \"east\""));
}

TEST_F(SoundManagerTest, ADeferredTableDecodesEachFileOnItsFirstUseOnly) {
    const testing_support::TempFolder temp("fyndle_defer");
    const std::filesystem::path& folder = temp.path();
    std::vector<float> samples(480, 0.5f);
    ASSERT_TRUE(engine::WriteWav(folder / "title.wav", samples, 1, engine::kAudioSampleRate));
    ASSERT_TRUE(engine::WriteWav(folder / "west.wav", samples, 1, engine::kAudioSampleRate));
    // The last argument defers decoding: an entry then carries the file's path and a null clip
    // until the manager is first asked for it.
    auto table = SoundManager::LoadTable(folder, {"title", "west"}, true);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].clip, nullptr) << "nothing is decoded while the table is made";
    EXPECT_EQ(table[0].file, folder / "title.wav");

    engine::SceneObject& o = engine::SceneObject::Create("DeferredSound");
    o.SetActive(false);
    o.AddComponent<engine::AudioSource>();
    auto& deferred = o.AddComponent<SoundManager>();
    deferred.bgms = table;
    o.SetActive(true);
    // "west" goes missing before its first use: it stays silent, with a warning.
    std::filesystem::remove(folder / "west.wav");
    engine::AudioClipPtr first = deferred.GetBgmAudioClip("title");
    // With the files gone, the second lookup of "title" can only be answered from the clip the
    // manager kept, and the pointers must be equal.
    std::filesystem::remove_all(folder);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->samples(), 480u);
    EXPECT_EQ(deferred.GetBgmAudioClip("title"), first) << "decoded once, then kept";
    EXPECT_EQ(deferred.GetBgmAudioClip("west"), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "west"));
}

TEST(SoundManagerIds, EveryIdentifierTheAppPlaysIsListed) {
    // These counts are fixed, so adding or removing an identifier in either list means changing
    // the number here too.
    EXPECT_EQ(SoundManager::MusicIds().size(), 4u);
    EXPECT_EQ(SoundManager::EffectIds().size(), 16u);
    EXPECT_FLOAT_EQ(SoundManager::normalVolume, 0.4f);
}

}  // namespace
