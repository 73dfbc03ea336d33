// [SECTION] Scheduled and immediate starts
// [SECTION] One-shots and volume
// [SECTION] Mute and pause
// [SECTION] Loops and ends
// [SECTION] Component lifecycle
// [SECTION] Observer
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/audio/Mixer.h"

namespace engine {
namespace {
using audio_test::AudioTest;
using audio_test::Dc;
using audio_test::Ramp;
using audio_test::RampValue;

// ---------------------------------------------------------------------------------------------
// [SECTION] Scheduled and immediate starts
// ---------------------------------------------------------------------------------------------

struct ScheduleCase {
    // Doubles as the gtest name of the case through the generator below, so it must be unique and
    // hold only letters, digits and underscores.
    const char* label;
    double at;            // PlayScheduled time
    uint64_t startFrame;  // where the first sample must land
};

// Each row gets its own fixture, so the recording and the clock start at frame 0 for every case.
class ScheduledStart : public AudioTest, public ::testing::WithParamInterface<ScheduleCase> {};

// Mixed in frame-loop-sized steps (800 frames), so the start falls inside a Mix call.
TEST_P(ScheduledStart, FirstSampleLandsOnTheExactFrame) {
    const ScheduleCase& c = GetParam();
    AudioSource& music = MakeSource("Music");
    // One second of clip outlasts the check: even the earliest start, frame 101, would end at
    // 48101, past the 36000 frames recorded.
    music.SetClip(Dc(0.5f, kAudioSampleRate));
    music.PlayScheduled(c.at);
    EXPECT_TRUE(music.isPlaying()) << "a scheduled source counts as playing while it waits";
    // 45 steps of 800 frames make 36000. Frame 12345 lies 345 frames into the sixteenth step,
    // while 12000 and 16000 fall exactly on step boundaries, so both situations are covered.
    for (int i = 0; i < 45; ++i) Audio::Update(1.0 / 60.0);
    // Asserted rather than expected, because the ranges below only mean something if the recording
    // has this length.
    ASSERT_EQ(headless->recordedFrames(), 36000u);
    EXPECT_TRUE(Holds(0, c.startFrame, 0.0f));
    EXPECT_TRUE(Holds(c.startFrame, 36000, 0.5f));
}

// The last row pins rounding to the nearest frame: 100.6 must start at 101, where truncation would
// give 100. A third of a second has no exact binary form, yet must still land on 16000.
INSTANTIATE_TEST_SUITE_P(Audio, ScheduledStart,
                         ::testing::Values(ScheduleCase{"quarter", 0.25, 12000},
                                           ScheduleCase{"mid_block", 12345.0 / 48000.0, 12345},
                                           ScheduleCase{"third", 1.0 / 3.0, 16000},
                                           ScheduleCase{"half_frame_rounds", 100.6 / 48000.0, 101}),
                         [](const auto& p) { return std::string(p.param.label); });

TEST_F(AudioTest, ScheduleInThePastStartsAtTheNextMixedFrame) {
    // Puts the clock past 0.0, so the time requested below has already gone by.
    Mix(1000);
    AudioSource& s = MakeSource();
    s.SetClip(Dc(0.5f, 4800));
    s.PlayScheduled(0.0);
    Mix(10);
    EXPECT_TRUE(Holds(1000, 1010, 0.5f));
    // The position counts from the actual start at frame 1000, not from the requested time, which
    // would have given 1010 frames.
    EXPECT_DOUBLE_EQ(s.time(), 10.0 / 48000.0);
}

TEST_F(AudioTest, PlayStartsAtTheNextMixedFrameFromTheBeginning) {
    AudioSource& s = MakeSource();
    // A ramp lets the checks name which clip frame was heard, which a constant level could not do.
    s.SetClip(Ramp(4800));
    Mix(300);
    s.Play();
    Mix(100);
    EXPECT_EQ(L(300), RampValue(0));
    EXPECT_EQ(R(399), RampValue(99));
    s.Play();  // again: restarts
    Mix(1);
    EXPECT_EQ(L(400), RampValue(0));
}

// What the music swap does: the new clip stops the old one at once, and the new one starts
// exactly half a second of clock later.
TEST_F(AudioTest, NewClipStopsTheOldAndScheduledOneStartsAfterTheGap) {
    AudioSource& music = MakeSource("Music");
    music.SetClip(Dc(0.25f, 4800, "title"));
    // Looping rules out a natural end: the title is exactly 4800 frames long, so without the loop
    // the silence after frame 4800 would prove nothing about SetClip.
    music.SetLoop(true);
    music.Play();
    Mix(4800);
    music.SetClip(Dc(0.75f, 48000, "east"));
    EXPECT_FALSE(music.isPlaying());
    // The clock stands at 4800 / 48000 = 0.1 s, so the start is due at 0.6 s, frame 28800. The
    // 30000 frames mixed next are 24000 of gap and 6000 of the new clip.
    music.PlayScheduled(Audio::dspTime() + 0.5);
    Mix(30000);
    EXPECT_TRUE(Holds(0, 4800, 0.25f));
    EXPECT_TRUE(Holds(4800, 28800, 0.0f));
    EXPECT_TRUE(Holds(28800, 34800, 0.75f));
}

TEST_F(AudioTest, PlayWithoutClipStaysSilentAndNotPlaying) {
    AudioSource& s = MakeSource();
    s.PlayScheduled(0.1);
    s.Play();
    EXPECT_FALSE(s.isPlaying());
    // Mixes 0.2 s, well past the 0.1 s asked for, so a start that had been kept pending would show
    // up.
    Mix(9600);
    EXPECT_TRUE(Holds(0, 9600, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] One-shots and volume
// ---------------------------------------------------------------------------------------------

TEST_F(AudioTest, OneShotsOverlapAndSumWithTheMainClip) {
    AudioSource& se = MakeSource("SE");
    AudioClipPtr click = Dc(0.25f, 4800, "click");
    se.PlayOneShot(click);
    Mix(2400);
    se.PlayOneShot(click);
    EXPECT_EQ(se.oneShotsSounding(), 2u);
    // The first click ends at frame 4800 and the second, begun at 2400, ends at 7200. Running on
    // to 9600 leaves 2400 frames to show that both are gone.
    Mix(7200);
    EXPECT_TRUE(Holds(0, 2400, 0.25f));
    EXPECT_TRUE(Holds(2400, 4800, 0.5f));
    EXPECT_TRUE(Holds(4800, 7200, 0.25f));
    EXPECT_TRUE(Holds(7200, 9600, 0.0f));
    EXPECT_EQ(se.oneShotsSounding(), 0u);
    EXPECT_FALSE(se.isPlaying()) << "one-shots are not the main clip";

    // The main clip and a one-shot of the same source add up as well: 0.125 + 0.25 = 0.375 from
    // frame 9600.
    se.SetClip(Dc(0.125f, 48000));
    se.Play();
    se.PlayOneShot(click);
    Mix(10);
    EXPECT_TRUE(Holds(9600, 9610, 0.375f));
}

TEST_F(AudioTest, TwoImpulsesOnTheSameFrameAdd) {
    AudioSource& se = MakeSource();
    AudioClipPtr impulse =
        AudioClip::FromSamples("impulse", {0.375f, 0.0f, 0.0f}, 1, kAudioSampleRate);
    // Moves the impulses away from the start of the recording, so frame 5 shows they begin at the
    // current mix position.
    Mix(5);
    se.PlayOneShot(impulse);
    se.PlayOneShot(impulse);
    Mix(5);
    EXPECT_TRUE(Holds(0, 5, 0.0f));
    EXPECT_TRUE(Holds(5, 6, 0.75f));
    EXPECT_TRUE(Holds(6, 10, 0.0f));
}

// Two factors with different lifetimes: the scale passed to PlayOneShot stays with that shot,
// while the source volume is applied during mixing and so changes shots already under way.
TEST_F(AudioTest, SourceVolumeReachesOneShotsStillSounding) {
    AudioSource& se = MakeSource("SE");
    AudioClipPtr tone = Dc(1.0f, 48000);
    se.PlayOneShot(tone);
    Mix(100);
    se.SetVolume(0.5f);
    Mix(100);
    se.PlayOneShot(tone, 0.5f);
    Mix(100);
    se.SetVolume(0.25f);
    Mix(100);
    EXPECT_TRUE(Holds(0, 100, 1.0f));
    EXPECT_TRUE(Holds(100, 200, 0.5f));
    EXPECT_TRUE(Holds(200, 300, 0.75f));   // 0.5 + 0.5 * 0.5
    EXPECT_TRUE(Holds(300, 400, 0.375f));  // 0.25 + 0.25 * 0.5
}

struct ClampCase {
    float value;
    float expected;
};
class MixClamp : public AudioTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(MixClamp, FinalMixIsClampedAfterTheMasterVolume) {
    AudioSource& a = MakeSource("A");
    AudioSource& b = MakeSource("B");
    a.PlayOneShot(Dc(GetParam().value, 100));
    b.PlayOneShot(Dc(GetParam().value, 100));
    Mix(50);
    Audio::SetMasterVolume(0.5f);
    Mix(50);
    EXPECT_TRUE(Holds(0, 50, GetParam().expected));
    EXPECT_TRUE(Holds(50, 100, GetParam().value));  // 2 * value * 0.5
}

// One row for each limit, since the positive and the negative side are clamped separately.
INSTANTIATE_TEST_SUITE_P(Audio, MixClamp,
                         ::testing::Values(ClampCase{0.75f, 1.0f}, ClampCase{-0.75f, -1.0f}));

TEST_F(AudioTest, StopEndsTheMainClipAndTheOneShots) {
    AudioSource& s = MakeSource();
    s.SetClip(Dc(0.25f, 48000));
    // The loop and the 48000-frame one-shot would both sound far beyond frame 200, so the silence
    // there can only come from Stop.
    s.SetLoop(true);
    s.Play();
    s.PlayOneShot(Dc(0.5f, 48000));
    Mix(100);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsSounding(), 0u);
    Mix(100);
    EXPECT_TRUE(Holds(0, 100, 0.75f));
    EXPECT_TRUE(Holds(100, 200, 0.0f));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Mute and pause
// ---------------------------------------------------------------------------------------------

TEST_F(AudioTest, MuteKeepsThePositionRunning) {
    AudioSource& music = MakeSource("Music");
    music.SetClip(Ramp(48000));
    music.Play();
    Mix(12000);
    music.SetMute(true);
    Mix(24000);
    EXPECT_TRUE(music.isPlaying());
    // 12000 heard plus 24000 muted frames make 36000, or 0.75 s.
    EXPECT_DOUBLE_EQ(music.time(), 0.75);
    music.SetMute(false);
    Mix(10);
    EXPECT_EQ(L(11999), RampValue(11999));
    EXPECT_TRUE(Holds(12000, 36000, 0.0f));
    // Sound returns at clip frame 36000, not at 12000 where it was silenced; this is how mute
    // differs from pause.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(L(36000 + i), RampValue(36000 + i));
        EXPECT_EQ(R(36000 + i), RampValue(36000 + i));
    }
}

TEST_F(AudioTest, MutedClipStillEndsAndMuteLeavesOtherSourcesAlone) {
    AudioSource& music = MakeSource("Music");
    AudioSource& se = MakeSource("SE");
    music.SetClip(Dc(0.25f, 1000));
    music.Play();
    music.SetMute(true);
    se.PlayOneShot(Dc(0.5f, 2000));
    // Exactly the length of the muted clip, so it must be finished by now. The level of 0.5
    // instead of 0.75 shows that mute acts on one source and not on the mix.
    Mix(1000);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_TRUE(Holds(0, 1000, 0.5f));
}

TEST_F(AudioTest, MuteSilencesOneShotsWhileTheyRunOn) {
    AudioSource& se = MakeSource();
    se.PlayOneShot(Ramp(1000));
    se.SetMute(true);
    Mix(500);
    se.SetMute(false);
    // The shot has 500 of its 1000 frames left after the muted stretch; the extra 100 check that
    // it ends on its original schedule.
    Mix(600);
    EXPECT_TRUE(Holds(0, 500, 0.0f));
    EXPECT_EQ(L(500), RampValue(500));
    EXPECT_TRUE(Holds(1000, 1100, 0.0f));
}

TEST_F(AudioTest, PauseResumesInPlace) {
    AudioSource& s = MakeSource();
    s.SetClip(Ramp(48000));
    s.Play();
    s.PlayOneShot(Ramp(48000, "shot"), 0.5f);
    Mix(12000);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    Mix(24000);
    // The position stays readable during a pause, although isPlaying reports false.
    EXPECT_DOUBLE_EQ(s.time(), 0.25);
    EXPECT_TRUE(Holds(12000, 36000, 0.0f));
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    Mix(2);
    // Clip and shot both resume at frame 12000, giving 1 + 0.5 times the same ramp value. A shot
    // that had run on through the pause would be at another frame and break the factor.
    EXPECT_EQ(L(36000), RampValue(12000) * 1.5f);
    EXPECT_EQ(L(36001), RampValue(12001) * 1.5f);
}

TEST_F(AudioTest, PauseHoldsAPendingScheduledStart) {
    AudioSource& s = MakeSource();
    s.SetClip(Dc(0.5f, 48000));
    s.PlayScheduled(0.5);
    Mix(12000);  // 0.25 s of the wait done
    s.Pause();
    Mix(24000);
    s.UnPause();
    // The pause shifts the start instead of letting it fall due: 12000 of the 24000 frames of
    // waiting were left at frame 36000, so the clip begins at 48000. Keeping the original time
    // would have started it as soon as it was unpaused.
    Mix(24000);
    EXPECT_TRUE(Holds(0, 48000, 0.0f));
    EXPECT_TRUE(Holds(48000, 60000, 0.5f));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loops and ends
// ---------------------------------------------------------------------------------------------

TEST_F(AudioTest, LoopWrapsToTheBeginning) {
    AudioSource& s = MakeSource();
    s.SetClip(Ramp(4800));
    s.SetLoop(true);
    s.Play();
    // Two and a half passes of 4800 frames, which leaves the position at 2400. The frame after
    // 4799 is clip frame 0, with no gap between passes.
    Mix(12000);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(L(4799), RampValue(4799));
    EXPECT_EQ(L(4800), RampValue(0));
    EXPECT_EQ(L(9600 + 7), RampValue(7));
    EXPECT_DOUBLE_EQ(s.time(), 2400.0 / 48000.0);
    s.SetMute(true);
    Mix(4800 * 3 + 100);  // wraps while muted too
    EXPECT_DOUBLE_EQ(s.time(), 2500.0 / 48000.0);
}

TEST_F(AudioTest, NonLoopingClipEndsAndStopsPlaying) {
    AudioSource& s = MakeSource();
    s.SetClip(Ramp(4800));
    s.Play();
    Mix(4799);
    EXPECT_TRUE(s.isPlaying());
    // The end takes effect in the same mix that uses up the last frame, without waiting for a
    // later one, and the position goes back to 0.
    Mix(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0);
    Mix(100);
    EXPECT_EQ(L(4799), RampValue(4799));
    EXPECT_TRUE(Holds(4800, 4900, 0.0f));
    s.Play();
    Mix(1);
    EXPECT_EQ(L(4900), RampValue(0)) << "a finished clip plays again from its beginning";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Component lifecycle
// ---------------------------------------------------------------------------------------------

TEST_F(AudioTest, DestroyedSourceGoesSilent) {
    AudioSource& s = MakeSource("Doomed");
    s.SetClip(Dc(0.25f, 4800));
    s.SetLoop(true);
    s.Play();
    s.PlayOneShot(Dc(0.5f, 48000));
    Mix(100);
    // The main clip and the one-shot share a single voice, as voices are counted per source.
    EXPECT_EQ(Audio::mixer().voiceCount(), 1u);
    // Taken before the destruction so the test can tell when it has happened; `s` itself is a
    // plain reference and must not be used after Step.
    Ref<AudioSource> ref(s);
    Destroy(s.sceneObject());
    Mix(100);  // destruction is deferred to the end of the frame: still sounding
    Step();    // the frame's own 800 samples are mixed before the destruction phase
    ASSERT_FALSE(ref);
    // Sound lasted 100 + 100 + 800 = 1000 frames, so this mix begins right after the source is
    // gone.
    Mix(100);
    EXPECT_TRUE(Holds(0, 1000, 0.75f));
    EXPECT_TRUE(Holds(1000, 1100, 0.0f));
    EXPECT_EQ(Audio::mixer().voiceCount(), 0u);
}

TEST_F(AudioTest, DisablingStopsAndEnablingDoesNotResume) {
    AudioSource& s = MakeSource();
    s.SetClip(Dc(0.25f, 48000));
    s.Play();
    s.PlayOneShot(Dc(0.5f, 48000));
    Mix(10);
    s.SetEnabled(false);
    EXPECT_FALSE(s.isPlaying());
    Mix(10);
    // Enabling again must not bring back either sound, though both clips have most of their second
    // left.
    s.SetEnabled(true);
    Mix(10);
    EXPECT_TRUE(Holds(10, 30, 0.0f));

    s.Play();
    Mix(10);
    // Switching off the scene object has to stop playback just as disabling the component does.
    s.sceneObject().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    Mix(10);
    EXPECT_TRUE(Holds(30, 40, 0.25f));
    EXPECT_TRUE(Holds(40, 50, 0.0f));
}

TEST_F(AudioTest, PlayOnAnInactiveSourceWarnsAndDoesNothing) {
    AudioSource& s = MakeSource("Sleeping");
    s.SetClip(Dc(0.5f, 100));
    s.sceneObject().SetActive(false);
    s.Play();
    s.PlayScheduled(0);
    s.PlayOneShot(Dc(0.5f, 100));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'Sleeping'"));
    // One entry for each of the three calls. The count covers the whole log, so an unrelated
    // message during setup would fail the test too.
    EXPECT_EQ(log->entries().size(), 3u);
    // None of the refused calls may have been remembered and carried out on activation.
    s.sceneObject().SetActive(true);
    Mix(10);
    EXPECT_TRUE(Holds(0, 10, 0.0f));
}

TEST_F(AudioTest, PlayOnAwakePlaysWhenEnabled) {
    SceneObject& o = SceneObject::Create("Ambience");
    // Deactivated before the component is added, so that the source is first enabled only after
    // its clip and flag are set.
    o.SetActive(false);
    AudioSource& s = o.AddComponent<AudioSource>();
    s.SetClip(Dc(0.5f, 100));
    s.SetPlayOnAwake(true);
    EXPECT_FALSE(s.isPlaying());
    o.SetActive(true);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioTest, InstantiateCopiesSettingsButNotPlayback) {
    AudioSource& s = MakeSource("Original");
    AudioClipPtr clip = Dc(0.25f, 48000);
    s.SetClip(clip);
    s.SetVolume(0.5f);
    s.SetLoop(true);
    s.SetSpatialBlend(0.75f);
    s.Play();
    AudioSource& copy = Instantiate(s);
    EXPECT_EQ(copy.clip(), clip);
    EXPECT_EQ(copy.volume(), 0.5f);
    EXPECT_TRUE(copy.loop());
    EXPECT_EQ(copy.spatialBlend(), 0.75f);
    EXPECT_FALSE(copy.isPlaying());
    copy.Play();
    // Nothing has been mixed since the original's Play, so both voices start together on frame 0.
    Mix(10);
    EXPECT_TRUE(Holds(0, 10, 0.25f));  // 0.125 each, two voices
    // The copy has a voice of its own, which stopping the original must leave alone.
    s.Stop();
    EXPECT_TRUE(copy.isPlaying());
}

TEST_F(AudioTest, SourceSurvivesAnAudioResetWithItsSettings) {
    AudioSource& s = MakeSource();
    s.SetClip(Dc(0.5f, 1000));
    s.SetVolume(0.5f);
    s.Play();
    Audio::Reset();  // voices gone, e.g. a device change in a test
    auto device =
        std::make_unique<HeadlessAudioDevice>(HeadlessAudioDevice::Settings{.record = true});
    // The raw pointer has to be taken before the move and replaces the fixture's old one, whose
    // device was discarded by the reset; Holds needs the new recording.
    headless = device.get();
    Audio::Open(std::move(device));
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    Mix(10);
    // 0.5 * 0.5 shows that both the clip and the volume outlived the reset. Frames count from 0
    // again on the new device.
    EXPECT_TRUE(Holds(0, 10, 0.25f));
}

TEST_F(AudioTest, VolumeAndBlendAreClamped) {
    AudioSource& s = MakeSource();
    s.SetVolume(3.0f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.SetVolume(-1.0f);
    EXPECT_EQ(s.volume(), 0.0f);
    s.SetSpatialBlend(2.0f);
    EXPECT_EQ(s.spatialBlend(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Observer
// ---------------------------------------------------------------------------------------------

TEST_F(AudioTest, ObserverHearsEveryCallWithNamesAndTimes) {
    std::vector<std::string> seen;
    Audio::SetObserver([&](const AudioEvent& e) {
        // The event's fields are copied into an owned string at once, so nothing in `seen` depends
        // on how long the event lives.
        seen.push_back(std::string(ToString(e.kind)) + " " + std::string(e.source) + " " +
                       std::string(e.clip) + " @" + std::to_string(e.dspTime) + " ->" +
                       std::to_string(e.scheduledTime) + " v" + std::to_string(e.volume));
    });
    AudioSource& music = MakeSource("Music");
    AudioSource& se = MakeSource("SE");
    music.SetClip(Dc(0.5f, 48000, "title"));
    music.SetVolume(0.5f);
    Mix(4800);
    music.PlayScheduled(Audio::dspTime() + 0.5);
    music.SetMute(true);
    music.SetMute(true);  // no change, no event
    music.SetMute(false);
    music.Pause();
    music.UnPause();
    music.Stop();
    se.PlayOneShot(Dc(0.5f, 10, "button"), 0.5f);
    // Setting the clip and the volume produces no entries. Calls without a future start report the
    // current time as their scheduled time; after 4800 frames that is 0.1, against 0.6 for the
    // scheduled play. The one-shot shows 0.5 from its own scale, as the volume of SE was left
    // alone.
    const std::vector<std::string> expected = {
        "play scheduled Music title @0.100000 ->0.600000 v0.500000",
        "mute on Music title @0.100000 ->0.100000 v0.500000",
        "mute off Music title @0.100000 ->0.100000 v0.500000",
        "pause Music title @0.100000 ->0.100000 v0.500000",
        "unpause Music title @0.100000 ->0.100000 v0.500000",
        "stop Music title @0.100000 ->0.100000 v0.500000",
        "one-shot SE button @0.100000 ->0.100000 v0.500000",
    };
    EXPECT_EQ(seen, expected);
    // Sources still sounding report their stop when the engine goes; `seen` goes first.
    Audio::SetObserver(nullptr);
}

}  // namespace
}  // namespace engine
