// Mixer cost of one second of audio (48000 frames, in device-sized blocks of 1024) with 16
// voices sounding the whole time: 8 looping stereo music-like clips and 8 voices each with a
// mono one-shot (each voice its own clip), all at volumes below 1 so every sample takes the gain
// path. The peer, measured in the same run, is the least any mixer of 16 voices must do: sum 16
// stereo float buffers of one second into one. Each reports the milliseconds one second of audio
// costs, and that as a share of one core ("16 voices cost X ms per second of audio = Y % of one
// core").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/Mixer.h"

namespace {

constexpr int kVoices = 16;
constexpr std::size_t kFrames = engine::kAudioSampleRate;  // one second
constexpr std::size_t kBlock = 1024;

std::vector<float> Tone(std::size_t frames, int channels, float hz) {
    std::vector<float> s(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * std::sin(static_cast<float>(i / static_cast<std::size_t>(channels)) * hz *
                               6.2831853f / static_cast<float>(engine::kAudioSampleRate));
    return s;
}

void Report(benchmark::State& state, double seconds) {
    double msPerAudioSecond = 1000.0 * seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_audio_s"] = msPerAudioSecond;
    state.counters["pct_of_core"] = msPerAudioSecond / 10.0;  // ms per 1000 ms, in percent
}

void BM_Mixer_16Voices_OneSecond(benchmark::State& state) {
    engine::Mixer mixer;
    // Every voice has a clip of its own, as in a real mix, so the mixer reads as much memory as
    // the peer. Music loops of 1.5 s wrap inside the measured second; the 2 s one-shots sound
    // through all of it (re-fired every iteration, outside the timing).
    std::vector<engine::VoiceId> effects;
    std::vector<engine::AudioClipPtr> shots;
    for (int i = 0; i < kVoices / 2; ++i) {
        auto hz = 110.0f * static_cast<float>(i + 1);
        engine::VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, engine::AudioClip::FromSamples("loop", Tone(72000, 2, hz), 2,
                                                        engine::kAudioSampleRate));
        mixer.SetLoop(v, true);
        mixer.SetVolume(v, 0.4f);
        mixer.Play(v);
        engine::VoiceId e = mixer.CreateVoice();
        mixer.SetVolume(e, 0.8f);
        effects.push_back(e);
        shots.push_back(engine::AudioClip::FromSamples("shot", Tone(96000, 1, hz * 1.5f), 1,
                                                       engine::kAudioSampleRate));
    }
    std::vector<float> out(kBlock * 2);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < effects.size(); ++i) {
            mixer.Stop(effects[i]);
            mixer.PlayOneShot(effects[i], shots[i], 0.9f);
        }
        mixer.Collect();
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        for (std::size_t done = 0; done < kFrames; done += kBlock) {
            std::size_t n = std::min(kBlock, kFrames - done);
            mixer.Mix(std::span<float>(out.data(), n * 2));
            benchmark::DoNotOptimize(out.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    Report(state, seconds);
}
BENCHMARK(BM_Mixer_16Voices_OneSecond)->Unit(benchmark::kMillisecond);

// The peer: 16 one-second stereo buffers summed into one, in the same block size, no gain,
// no clamp, no bookkeeping.
void BM_Peer_Sum16Buffers_OneSecond(benchmark::State& state) {
    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < kVoices; ++i)
        inputs.push_back(Tone(kFrames, 2, 100.0f + 50.0f * static_cast<float>(i)));
    std::vector<float> out(kBlock * 2);
    double seconds = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        for (std::size_t done = 0; done < kFrames; done += kBlock) {
            std::size_t n = std::min(kBlock, kFrames - done) * 2;
            std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
            for (const auto& in : inputs) {
                const float* src = in.data() + done * 2;
                for (std::size_t i = 0; i < n; ++i) out[i] += src[i];
            }
            benchmark::DoNotOptimize(out.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    Report(state, seconds);
}
BENCHMARK(BM_Peer_Sum16Buffers_OneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
