// [SECTION] Headless device and the frame clock
// [SECTION] SDL device
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "AudioTestSupport.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
using audio_test::AudioTest;
using audio_test::Dc;

// ---------------------------------------------------------------------------------------------
// [SECTION] Headless device and the frame clock
// ---------------------------------------------------------------------------------------------

struct FrameCase {
    const char* label;
    double delta;
    int frames;
    uint64_t expectedFrames;
};
class FrameClock : public AudioTest, public ::testing::WithParamInterface<FrameCase> {};

// Driven the way the app drives it: one Update per engine frame with the frame's real delta.
TEST_P(FrameClock, FramesMixExactlyTheirRealTime) {
    Time::SetTimeScale(0.25);  // game time does not slow the audio down
    eng().RunFrames(GetParam().frames, GetParam().delta);
    EXPECT_EQ(mixed(), GetParam().expectedFrames);
    EXPECT_EQ(headless->recordedFrames(), GetParam().expectedFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Audio, FrameClock,
    ::testing::Values(FrameCase{"sixtieths", 1.0 / 60.0, 60, 48000},
                      FrameCase{"sixtieths_for_a_minute", 1.0 / 60.0, 3600, 48000 * 60},
                      FrameCase{"hundred_forty_fourths", 1.0 / 144.0, 144, 48000},
                      FrameCase{"sevenths", 1.0 / 7.0, 70, 480000},
                      FrameCase{"hundredths", 0.01, 250, 120000}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(AudioTest, DspTimeIsFramesMixedOverTheRate) {
    Mix(12000);
    EXPECT_EQ(Audio::dspTime(), 0.25);
    Audio::Update(0.5);
    EXPECT_EQ(Audio::dspTime(), 0.75);
    Audio::Update(-1.0);  // a clock never runs back
    EXPECT_EQ(Audio::dspTime(), 0.75);
}

TEST_F(AudioTest, RecordingCanBeSwitchedOffAndCleared) {
    AudioSource& s = MakeSource();
    s.PlayOneShot(Dc(0.5f, 48000));
    Mix(100);
    headless->SetRecording(false);
    Mix(100);
    EXPECT_EQ(headless->recordedFrames(), 100u);
    EXPECT_EQ(mixed(), 200u);
    headless->ClearRecording();
    EXPECT_EQ(headless->recordedFrames(), 0u);
}

TEST_F(AudioTest, WithoutRecordingTheVoicesMoveOnExactlyAsWhenMixed) {
    // The same voices twice: once mixed and recorded, once only counted.
    auto run = [&](bool record) {
        Audio::Reset();
        auto device =
            std::make_unique<HeadlessAudioDevice>(HeadlessAudioDevice::Settings{.record = record});
        headless = device.get();
        EXPECT_TRUE(Audio::Open(std::move(device)));
        AudioSource& looped = MakeSource("Looped");
        looped.SetClip(audio_test::Ramp(1000));
        looped.SetLoop(true);
        looped.PlayScheduled(250.0 / kAudioSampleRate);
        AudioSource& once = MakeSource("Once");
        once.SetClip(audio_test::Ramp(3000));
        once.Play();
        once.PlayOneShot(Dc(0.5f, 1500));
        Mix(2200);
        std::vector<double> seen = {looped.time(), static_cast<double>(looped.isPlaying()),
                                    once.time(), static_cast<double>(once.isPlaying()),
                                    static_cast<double>(once.oneShotsSounding())};
        Mix(1000);
        seen.insert(seen.end(),
                    {looped.time(), once.time(), static_cast<double>(once.isPlaying()),
                     static_cast<double>(once.oneShotsSounding()), static_cast<double>(mixed())});
        return seen;
    };
    const std::vector<double> mixedRun = run(true);
    EXPECT_EQ(run(false), mixedRun);
    EXPECT_EQ(mixedRun.back(), 3200);
}

TEST_F(AudioTest, ClosingLeavesTheSilentFrameDrivenDevice) {
    Audio::Close();
    EXPECT_EQ(Audio::device().name(), "headless");
    EXPECT_FALSE(Audio::device().pullsOnItsOwn());
    Audio::Update(0.5);
    EXPECT_EQ(Audio::dspTime(), 0.5);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] SDL device
// ---------------------------------------------------------------------------------------------

// Sets SDL_AUDIODRIVER for one test and puts the previous value back.
// Sets an environment variable for the test's scope, restoring what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) previous_ = old, hadPrevious_ = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (hadPrevious_)
            setenv(name_.c_str(), previous_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

struct ScopedAudioDriver : ScopedEnv {
    explicit ScopedAudioDriver(const char* driver) : ScopedEnv("SDL_AUDIODRIVER", driver) {}
};

// Waits for SDL's audio thread to have mixed `frames` frames. A bounded wait for another
// thread's progress, not a timing check: it returns as soon as the callback has run.
bool WaitForMixed(uint64_t frames) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Audio::mixer().framesMixed() < frames) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(AudioTest, SdlDummyDriverOpensAndPullsTheMixerFromItsThread) {
    ScopedAudioDriver driver("dummy");
    auto device = std::make_unique<SdlAudioDevice>();
    SdlAudioDevice* sdl = device.get();
    ASSERT_TRUE(Audio::Open(std::move(device)));
    EXPECT_TRUE(sdl->isOpen());
    EXPECT_EQ(sdl->driver(), "dummy");
    EXPECT_TRUE(Audio::device().pullsOnItsOwn());
    EXPECT_TRUE(WaitForMixed(2048));

    // Commands from this thread while the callback mixes: the lock must keep both sides sane
    // (the sanitizer builds check the memory side).
    AudioSource& music = MakeSource("Music");
    AudioSource& se = MakeSource("SE");
    AudioClipPtr a = Dc(0.25f, 2000, "a"), b = Dc(0.5f, 700, "b");
    uint64_t until = Audio::mixer().framesMixed() + 8192;
    int round = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Audio::mixer().framesMixed() < until && std::chrono::steady_clock::now() < deadline) {
        music.SetClip(round % 2 ? a : b);
        music.SetLoop(round % 3 == 0);
        music.PlayScheduled(Audio::dspTime() + 0.001 * (round % 5));
        se.PlayOneShot(round % 2 ? b : a, 0.5f);
        se.SetVolume(static_cast<float>(round % 10) / 10.0f);
        if (round % 7 == 0) se.Stop();
        if (round % 11 == 0) music.Pause(), music.UnPause();
        (void)music.isPlaying();
        (void)music.time();
        Audio::Update(1.0 / 60.0);  // a self-pulling device leaves the clock to its thread
        ++round;
    }
    EXPECT_GE(Audio::mixer().framesMixed(), until);

    Audio::Close();
    uint64_t after = Audio::mixer().framesMixed();
    Audio::Update(0.5);
    EXPECT_EQ(Audio::mixer().framesMixed(), after + 24000) << "the silent device took over";
}

TEST_F(AudioTest, SdlWithoutAWorkingDriverRunsOnSilentlyWithTheFrameClock) {
    ScopedAudioDriver driver("no-such-driver");
    EXPECT_FALSE(Audio::Open(std::make_unique<SdlAudioDevice>()));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "running without sound"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'sdl' unavailable"));
    EXPECT_EQ(Audio::device().name(), "headless");

    AudioSource& music = MakeSource("Music");
    music.SetClip(Dc(0.5f, 48000, "title"));
    music.SetLoop(true);
    music.PlayScheduled(Audio::dspTime() + 0.5);
    eng().RunFrames(60);
    EXPECT_EQ(Audio::dspTime(), 1.0);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_DOUBLE_EQ(music.time(), 0.5);
}

// A driver that starts but has no output to give (SDL's file writer aimed at a folder that does
// not exist): the open fails, the game runs on silent, and SDL's audio stays initialised, since
// shutting it down waits for the threads its driver started.
TEST_F(AudioTest, SdlDriverWithoutAnOutputLeavesTheSubsystemUp) {
    ScopedAudioDriver driver("disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", "/nonexistent-folder/sound.raw");
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_FALSE(Audio::Open(std::make_unique<SdlAudioDevice>()));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "cannot open the default audio output"));
    EXPECT_EQ(Audio::device().name(), "headless");
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the kept reference: later tests start from scratch
}

}  // namespace
}  // namespace engine
