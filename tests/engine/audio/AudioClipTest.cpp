// [SECTION] Clips from memory
// [SECTION] WAV writer, read back with libsndfile
// [SECTION] Loading WAV and OGG files
// [SECTION] Files that cannot be loaded
// [SECTION] Streamed clips
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <chrono>
#include <thread>

#include <cmath>
#include <fstream>
#include <numbers>

#include "AudioTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Assert.h"

namespace engine {
namespace {
using audio_test::AudioTest;
using audio_test::Dc;
using audio_test::TempDir;
namespace fs = std::filesystem;

struct Decoded {
    SF_INFO info{};
    std::vector<float> samples;
};

// Reads a file back with libsndfile, independently of our loader.
Decoded ReadBack(const fs::path& path) {
    Decoded d;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &d.info);
    if (!f) {
        ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
        return d;
    }
    d.samples.resize(static_cast<std::size_t>(d.info.frames * d.info.channels));
    sf_readf_float(f, d.samples.data(), d.info.frames);
    sf_close(f);
    return d;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Clips from memory
// ---------------------------------------------------------------------------------------------

TEST(AudioClip, FromSamplesAtTheMixRateKeepsSamplesAndLength) {
    AudioClipPtr clip =
        AudioClip::FromSamples("beep", {0.1f, -0.1f, 0.2f, -0.2f}, 2, kAudioSampleRate);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->samples(), 2u);
    EXPECT_DOUBLE_EQ(clip->length(), 2.0 / 48000.0);
    EXPECT_EQ(std::vector<float>(clip->data().begin(), clip->data().end()),
              (std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f}));
}

TEST(AudioClip, FromSamplesResamplesLinearlyToTheMixRate) {
    // 24 kHz mono: every source frame gives two, the second halfway to the next.
    AudioClipPtr clip = AudioClip::FromSamples("half", {0.0f, 0.5f, 1.0f}, 1, 24000);
    EXPECT_EQ(clip->frequency(), kAudioSampleRate);
    EXPECT_EQ(clip->sourceRate(), 24000);
    EXPECT_EQ(std::vector<float>(clip->data().begin(), clip->data().end()),
              (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    // 44.1 kHz, one second, stays one second within a frame.
    AudioClipPtr cd = AudioClip::FromSamples("cd", std::vector<float>(44100 * 2, 0.5f), 2, 44100);
    EXPECT_EQ(cd->samples(), 48000u);
    EXPECT_EQ(cd->data()[95999], 0.5f);
}

TEST(AudioClip, MalformedSamplesAssert) {
    ThrowOnAssert throwing;
    EXPECT_THROW(AudioClip::FromSamples("x", {0, 0, 0}, 3, kAudioSampleRate), AssertionError);
    EXPECT_THROW(AudioClip::FromSamples("x", {0, 0, 0}, 2, kAudioSampleRate), AssertionError);
    EXPECT_THROW(AudioClip::FromSamples("x", {0, 0}, 1, 0), AssertionError);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] WAV writer, read back with libsndfile
// ---------------------------------------------------------------------------------------------

struct WavCase {
    WavFormat format;
    int expectedSubtype;
    float tolerance;
};
class WavRoundTrip : public AudioTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavRoundTrip, WhatWasMixedIsWhatIsReadBack) {
    TempDir dir;
    // Left and right differ, so a swap or a mono file would show.
    std::vector<float> stereo;
    for (int i = 0; i < 4800; ++i) {
        float v = std::sin(static_cast<float>(i) * 0.01f) * 0.8f;
        stereo.push_back(v);
        stereo.push_back(-v * 0.5f);
    }
    AudioSource& s = MakeSource();
    s.SetClip(AudioClip::FromSamples("wave", stereo, 2, kAudioSampleRate));
    Mix(100);
    s.Play();
    Mix(6000);
    fs::path path = dir.path / "mix.wav";
    ASSERT_TRUE(headless->WriteWav(path, GetParam().format));

    Decoded d = ReadBack(path);
    EXPECT_EQ(d.info.samplerate, kAudioSampleRate);
    EXPECT_EQ(d.info.channels, 2);
    EXPECT_EQ(d.info.format, SF_FORMAT_WAV | GetParam().expectedSubtype);
    ASSERT_EQ(d.samples.size(), headless->recorded().size());
    for (std::size_t i = 0; i < d.samples.size(); ++i)
        ASSERT_NEAR(d.samples[i], headless->recorded()[i], GetParam().tolerance) << "sample " << i;
    EXPECT_NE(d.samples[2 * 150], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Audio, WavRoundTrip,
                         ::testing::Values(WavCase{WavFormat::Float32, SF_FORMAT_FLOAT, 0.0f},
                                           WavCase{WavFormat::Pcm16, SF_FORMAT_PCM_16,
                                                   1.0f / 16384}));

TEST(WavWriter, Pcm16ClampsOutOfRangeSamples) {
    TempDir dir;
    ASSERT_TRUE(WriteWav(dir.path / "loud.wav", std::vector<float>{2.0f, -2.0f}, 1, 8000));
    Decoded d = ReadBack(dir.path / "loud.wav");
    ASSERT_EQ(d.samples.size(), 2u);
    EXPECT_NEAR(d.samples[0], 1.0f, 1e-4f);
    EXPECT_NEAR(d.samples[1], -1.0f, 1e-4f);
}

TEST(WavWriter, UnwritablePathWarnsAndFails) {
    auto sink = std::make_shared<CaptureSink>();
    Log::SetEnabled(true);
    Log::AddSink(sink);
    EXPECT_FALSE(WriteWav("/nonexistent-dir/x.wav", std::vector<float>{0.0f}, 1, 8000));
    EXPECT_TRUE(sink->Contains(LogLevel::Warning, "/nonexistent-dir/x.wav"));
    Log::RemoveSink(sink);
    Log::SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loading WAV and OGG files
// ---------------------------------------------------------------------------------------------

TEST(AudioClipLoad, WavIsLoadedAndResampled) {
    TempDir dir;
    std::vector<float> mono;
    for (int i = 0; i < 2400; ++i) mono.push_back(static_cast<float>(i % 100) / 128.0f);
    fs::path path = dir.path / "chirp.wav";
    ASSERT_TRUE(WriteWav(path, mono, 1, 24000, WavFormat::Float32));

    AudioClipPtr clip = AudioClip::Load(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "chirp");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sourceRate(), 24000);
    EXPECT_EQ(clip->samples(), 4800u);
    EXPECT_DOUBLE_EQ(clip->length(), 0.1);
    for (std::size_t i = 0; i + 1 < mono.size(); ++i) {
        ASSERT_EQ(clip->data()[2 * i], mono[i]);
        ASSERT_FLOAT_EQ(clip->data()[2 * i + 1], (mono[i] + mono[i + 1]) / 2);
    }
}

TEST_F(AudioTest, OggVorbisIsLoadedAndPlays) {
    TempDir dir;
    fs::path path = dir.path / "theme.ogg";
    constexpr int kRate = 44100;
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f) << sf_strerror(nullptr);
        std::vector<float> frames;
        for (int i = 0; i < kRate; ++i) {
            double t = static_cast<double>(i) / kRate;
            frames.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t)));
            frames.push_back(static_cast<float>(0.25 * std::sin(2 * std::numbers::pi * 660 * t)));
        }
        ASSERT_EQ(sf_writef_float(f, frames.data(), kRate), kRate);
        sf_close(f);
    }
    AudioClipPtr clip = AudioClip::Load(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "theme");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sourceRate(), kRate);
    EXPECT_NEAR(clip->length(), 1.0, 0.001);
    // A lossy codec: compare the loudness of each channel, away from the edges.
    double sumL = 0, sumR = 0;
    std::size_t from = 4800, to = 43200;
    for (std::size_t i = from; i < to; ++i) {
        sumL += clip->data()[2 * i] * clip->data()[2 * i];
        sumR += clip->data()[2 * i + 1] * clip->data()[2 * i + 1];
    }
    auto n = static_cast<double>(to - from);
    EXPECT_NEAR(std::sqrt(sumL / n), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(std::sqrt(sumR / n), 0.25 / std::sqrt(2.0), 0.02);

    AudioSource& s = MakeSource();
    s.SetClip(clip);
    s.Play();
    Mix(24000);
    EXPECT_EQ(L(12000), clip->data()[24000]);
    EXPECT_EQ(R(12000), clip->data()[24001]);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Files that cannot be loaded
// ---------------------------------------------------------------------------------------------

struct BadFile {
    const char* label;
    const char* name;
    std::vector<unsigned char> bytes;  // empty with `create` false: the file is not there
    bool create;
};
class UnloadableClip : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnloadableClip, GivesNullAndAWarning) {
    TempDir dir;
    fs::path path = dir.path / GetParam().name;
    if (GetParam().create) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(GetParam().bytes.data()),
                  static_cast<std::streamsize>(GetParam().bytes.size()));
    }
    auto sink = std::make_shared<CaptureSink>();
    Log::SetEnabled(true);
    Log::AddSink(sink);
    AudioClipPtr clip = AudioClip::Load(path);
    Log::RemoveSink(sink);
    Log::SetEnabled(false);
    EXPECT_FALSE(clip);
    EXPECT_TRUE(sink->Contains(LogLevel::Warning, path.string())) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Audio, UnloadableClip,
    ::testing::Values(BadFile{"missing", "nothing.ogg", {}, false},
                      BadFile{"empty", "empty.wav", {}, true},
                      BadFile{"garbage",
                              "garbage.ogg",
                              {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', 0, 1, 2, 3},
                              true},
                      BadFile{"truncated_header",
                              "cut.wav",
                              {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'},
                              true}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(AudioClipLoad, MoreThanTwoChannelsIsRefused) {
    TempDir dir;
    fs::path path = dir.path / "surround.wav";
    ASSERT_TRUE(WriteWav(path, std::vector<float>(30, 0.1f), 3, 48000));
    auto sink = std::make_shared<CaptureSink>();
    Log::SetEnabled(true);
    Log::AddSink(sink);
    EXPECT_FALSE(AudioClip::Load(path));
    EXPECT_TRUE(sink->Contains(LogLevel::Warning, "3 channels"));
    Log::RemoveSink(sink);
    Log::SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Streamed clips
// ---------------------------------------------------------------------------------------------

// Three seconds of Vorbis at the mix rate: a tone whose pitch rises, so no two windows match.
fs::path WriteSweep(const fs::path& dir) {
    fs::path path = dir / "sweep.ogg";
    SF_INFO info{};
    info.samplerate = kAudioSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_TRUE(f) << sf_strerror(nullptr);
    if (!f) return path;
    std::vector<float> frames;
    const int total = 3 * kAudioSampleRate;
    for (int i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kAudioSampleRate;
        frames.push_back(
            static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (200 + 100 * t) * t)));
        frames.push_back(
            static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * (300 + 50 * t) * t)));
    }
    EXPECT_EQ(sf_writef_float(f, frames.data(), total), total);
    sf_close(f);
    return path;
}

// Every frame of `clip` read through Frames() in steps of `step`, from `from` to the end.
::testing::AssertionResult SameFrames(const AudioClip& streamed, const AudioClip& whole,
                                      uint64_t from, std::size_t step) {
    for (uint64_t p = from; p < whole.samples();) {
        const float* frames = nullptr;
        const std::size_t n = streamed.Frames(p, step, frames);
        if (n == 0) return ::testing::AssertionFailure() << "no frames at " << p;
        for (std::size_t i = 0; i < n * 2; ++i)
            if (frames[i] != whole.data()[p * 2 + i])
                return ::testing::AssertionFailure() << "frame " << p + i / 2 << " differs";
        p += n;
    }
    return ::testing::AssertionSuccess();
}

// Both ways of decoding a streamed clip give exactly the samples of the whole one.
class AudioClipStreamDecode : public AudioTest,
                              public ::testing::WithParamInterface<AudioClip::StreamDecode> {};

TEST_P(AudioClipStreamDecode, GivesTheSamplesOfTheWholeClipWhileHoldingOnlyItsHead) {
    TempDir dir;
    const fs::path path = WriteSweep(dir.path);
    AudioClipPtr whole = AudioClip::Load(path);
    AudioClipPtr streamed = AudioClip::Stream(path, GetParam());
    ASSERT_TRUE(whole && streamed);
    EXPECT_TRUE(streamed->streamed());
    EXPECT_EQ(streamed->samples(), whole->samples());
    EXPECT_EQ(streamed->name(), "sweep");
    EXPECT_EQ(streamed->data().size(),
              static_cast<std::size_t>(AudioClip::kStreamHeadSeconds * kAudioSampleRate) * 2);
    // In order, as it plays; then again from the start, as a loop does (the frames after the
    // head are found again by seeking); then from the middle, as a jump; then backwards in
    // windows, each a jump away from the last.
    EXPECT_TRUE(SameFrames(*streamed, *whole, 0, 1024));
    EXPECT_TRUE(SameFrames(*streamed, *whole, 0, 777));
    EXPECT_TRUE(SameFrames(*streamed, *whole, 100000, 1024));
    for (uint64_t p = whole->samples() - 100; p > 50000; p -= 9000)
        EXPECT_TRUE(SameFrames(*streamed, *whole, p, 1024)) << "from " << p;
    const float* frames = nullptr;
    EXPECT_EQ(streamed->Frames(whole->samples(), 16, frames), 0u);
    // On the reader's side every window reached is decoded there, so the count is exact.
    if (GetParam() == AudioClip::StreamDecode::OnRead) {
        EXPECT_GT(streamed->streamWaits(), 30u);
    }
    EXPECT_EQ(whole->streamWaits(), 0u);
}

TEST_P(AudioClipStreamDecode, AVoiceUnmutedMidPieceHearsTheFramesItHasReached) {
    // Muted, the voice moves on without reading; unmuted, its first read is a jump.
    TempDir dir;
    const fs::path path = WriteSweep(dir.path);
    AudioClipPtr whole = AudioClip::Load(path);
    AudioSource& s = MakeSource();
    s.SetClip(AudioClip::Stream(path, GetParam()));
    s.SetMute(true);
    s.Play();
    Mix(70001);
    s.SetMute(false);
    Mix(40000);
    for (uint64_t f = 70001; f < 110001; ++f) {
        ASSERT_EQ(L(f), whole->data()[f * 2]) << "frame " << f;
        ASSERT_EQ(R(f), whole->data()[f * 2 + 1]) << "frame " << f;
    }
}

// Muted, a streamed voice still keeps its decoder with it, so unmuting it mid-piece (the music
// after an advert) finds its window decoded and the mixer does not wait.
TEST_F(AudioTest, AMutedStreamedVoiceKeepsItsDecoderWithItSoUnmutingWaitsForNothing) {
    TempDir dir;
    const fs::path path = WriteSweep(dir.path);
    AudioClipPtr clip = AudioClip::Stream(path);
    ASSERT_TRUE(clip);
    AudioSource& s = MakeSource();
    s.SetClip(clip);
    s.SetMute(true);
    s.Play();
    constexpr int kBuffers = 80;  // 81,920 frames: well past the head and the first windows
    for (int i = 0; i < kBuffers; ++i) Mix(1024);
    uint64_t at = kBuffers * 1024;
    // A bounded wait for the decoder thread, not a timing check. The voice goes on in small
    // steps meanwhile, as it does between the mixer's calls (a hint that finds the decoder's
    // slot busy is left to the next call).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!clip->ReadyAt(at) && std::chrono::steady_clock::now() < deadline &&
           at + 8192 < clip->samples()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Mix(16);
        at += 16;
    }
    ASSERT_LT(at + 8192, clip->samples()) << "the decoder never caught up";
    ASSERT_TRUE(clip->ReadyAt(at));
    const std::size_t waits = clip->streamWaits();
    s.SetMute(false);
    Mix(1024);
    EXPECT_EQ(clip->streamWaits(), waits);
}

TEST_P(AudioClipStreamDecode, AFileThatGoesAwayWhilePlayingGivesSilenceAndPlaybackGoesOn) {
    TempDir dir;
    const fs::path path = WriteSweep(dir.path);
    AudioClipPtr streamed = AudioClip::Stream(path, GetParam());
    ASSERT_TRUE(streamed);
    fs::resize_file(path, 0);
    // Past the head and any window decoded ahead before the file was cut.
    const uint64_t from = 2 * static_cast<uint64_t>(kAudioSampleRate);
    for (uint64_t p = from; p < streamed->samples();) {
        const float* frames = nullptr;
        const std::size_t n = streamed->Frames(p, 1024, frames);
        ASSERT_GT(n, 0u) << "at " << p;
        for (std::size_t i = 0; i < n * 2; ++i) ASSERT_EQ(frames[i], 0.0f) << "frame " << p + i / 2;
        p += n;
    }
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioClipStreamDecode,
                         ::testing::Values(AudioClip::StreamDecode::Ahead,
                                           AudioClip::StreamDecode::OnRead),
                         [](const auto& p) {
                             return std::string(
                                 p.param == AudioClip::StreamDecode::Ahead ? "ahead" : "on_read");
                         });

TEST(AudioClipStream, ShortFilesAndOtherRatesAreLoadedWhole) {
    TempDir dir;
    fs::path shortFile = dir.path / "blip.wav";
    ASSERT_TRUE(WriteWav(shortFile, std::vector<float>(9600, 0.25f), 2, kAudioSampleRate));
    fs::path otherRate = dir.path / "slow.wav";
    ASSERT_TRUE(WriteWav(otherRate, std::vector<float>(3 * 24000, 0.25f), 1, 24000));
    for (const fs::path& path : {shortFile, otherRate}) {
        AudioClipPtr clip = AudioClip::Stream(path);
        ASSERT_TRUE(clip) << path;
        EXPECT_FALSE(clip->streamed()) << path;
        EXPECT_EQ(clip->data().size(), clip->samples() * static_cast<std::size_t>(clip->channels()))
            << path;
    }
    auto sink = std::make_shared<CaptureSink>();
    Log::SetEnabled(true);
    Log::AddSink(sink);
    EXPECT_FALSE(AudioClip::Stream(dir.path / "none.ogg"));
    Log::RemoveSink(sink);
    Log::SetEnabled(false);
    EXPECT_TRUE(sink->Contains(LogLevel::Warning, "none.ogg"));
}

TEST_F(AudioTest, AStreamedClipScheduledStartsOnItsSampleAndLoopsAsTheWholeOne) {
    TempDir dir;
    const fs::path path = WriteSweep(dir.path);
    AudioClipPtr whole = AudioClip::Load(path);
    AudioSource& s = MakeSource();
    s.SetClip(AudioClip::Stream(path));
    s.SetLoop(true);
    s.PlayScheduled(0.5);  // frame 24000
    const uint64_t length = whole->samples();
    Mix(24000 + length + 60000);  // the whole piece, and into its second loop past the head
    EXPECT_TRUE(Holds(0, 24000, 0.0f));
    for (uint64_t f = 0; f < length + 60000; ++f) {
        const uint64_t at = f % length;
        ASSERT_EQ(L(24000 + f), whole->data()[at * 2]) << "frame " << f;
        ASSERT_EQ(R(24000 + f), whole->data()[at * 2 + 1]) << "frame " << f;
    }
}

}  // namespace
}  // namespace engine
