// What the audio callback costs while streamed music plays: the mixer's Mix call for the title
// song streamed with its windows decoded in the call, under the mixer's lock
// (AudioClip::StreamDecode::OnRead, the way streamed music was played before it had a decoder
// thread), against the same song decoded ahead on the clip's own thread (StreamDecode::Ahead).
//
// Each side has its own mixer with one looping voice on its own streamed clip, pulled 1024
// frames a call (the SDL device's buffer). Calls are paced as a sound card paces them, but
// `--speed` times faster (default 8: a call every 2.7 ms instead of 21.3 ms), so the decoder
// thread gets an eighth of the time a live run gives it. Blocks of `--calls` calls (default
// 120, 2.56 s of music) alternate between the two sides for `--rounds` rounds (default 16, so
// each side plays past the song's end into its loop); each mixer goes on from where its last
// block stopped. Reported per side: min / median / max over the blocks of the block's median
// call and of its longest call (the worst case is what makes a device miss its deadline), the
// longest call of all, and how many reads waited for a window.
//
//   stream_mix_bench [--rounds N] [--calls N] [--speed N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_spread.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/Mixer.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::AudioClip;
constexpr std::size_t kCallFrames = 1024;

struct Side {
    const char* name;
    engine::AudioClipPtr clip;
    engine::Mixer mixer;
    std::vector<double> blockMedianUs;
    std::vector<double> blockLongestUs;
};

bool Start(Side& side, AudioClip::StreamDecode decode, const std::string& path) {
    side.clip = AudioClip::Stream(path, decode);
    if (!side.clip || !side.clip->streamed()) {
        std::fprintf(stderr, "stream_mix_bench: %s cannot be streamed\n", path.c_str());
        return false;
    }
    const engine::VoiceId voice = side.mixer.CreateVoice();
    side.mixer.SetClip(voice, side.clip);
    side.mixer.SetLoop(voice, true);
    side.mixer.Play(voice);
    return true;
}

void Block(Side& side, int calls, Clock::duration period, std::vector<float>& out) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(calls));
    Clock::time_point next = Clock::now();
    for (int i = 0; i < calls; ++i) {
        std::this_thread::sleep_until(next);
        next += period;
        const auto t0 = Clock::now();
        side.mixer.Mix(out);
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    side.blockMedianUs.push_back(bench::SpreadOf(us).median);
    side.blockLongestUs.push_back(bench::SpreadOf(us).max);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 16, calls = 120, speed = 8;
    for (int i = 1; i < argc; ++i) {
        auto number = [&](int& into) {
            if (i + 1 >= argc) return false;
            into = std::max(1, std::atoi(argv[++i]));
            return true;
        };
        bool ok = false;
        if (std::strcmp(argv[i], "--rounds") == 0)
            ok = number(rounds);
        else if (std::strcmp(argv[i], "--calls") == 0)
            ok = number(calls);
        else if (std::strcmp(argv[i], "--speed") == 0)
            ok = number(speed);
        if (!ok) {
            std::fprintf(stderr, "usage: stream_mix_bench [--rounds N] [--calls N] [--speed N]\n");
            return 2;
        }
    }
    const std::string path = std::string(FYNDLE_ASSETS_DIR) + "/music/title.ogg";
    Side onRead{.name = "decode in Mix"};
    Side ahead{.name = "decode ahead"};
    if (!Start(onRead, AudioClip::StreamDecode::OnRead, path) ||
        !Start(ahead, AudioClip::StreamDecode::Ahead, path))
        return 1;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(kCallFrames) / engine::kAudioSampleRate / speed));
    std::vector<float> out(kCallFrames * engine::kAudioChannels);
    for (int round = 0; round < rounds; ++round) {
        // The order turns every round, so neither side always runs first.
        Side& first = round % 2 ? ahead : onRead;
        Side& second = round % 2 ? onRead : ahead;
        Block(first, calls, period, out);
        Block(second, calls, period, out);
    }
    std::printf(
        "Mix of %zu frames, title song streamed and looping, %d rounds x %d calls a side, paced "
        "%dx real time\n",
        kCallFrames, rounds, calls, speed);
    std::printf("%-14s %30s %30s %12s %8s\n", "", "block median call us", "block longest call us",
                "longest us", "waits");
    std::printf("%-14s %30s %30s\n", "", "min / median / max", "min / median / max");
    for (const Side* side : {&onRead, &ahead}) {
        const bench::Spread m = bench::SpreadOf(side->blockMedianUs);
        const bench::Spread l = bench::SpreadOf(side->blockLongestUs);
        std::printf("%-14s %8.2f / %8.2f / %8.2f %8.1f / %8.1f / %8.1f %12.1f %8zu\n", side->name,
                    m.min, m.median, m.max, l.min, l.median, l.max, l.max,
                    side->clip->streamWaits());
    }
    const double ratio = bench::SpreadOf(ahead.blockLongestUs).median /
                         bench::SpreadOf(onRead.blockLongestUs).median;
    std::printf("longest call per block, median, ahead / in Mix: %.3f\n", ratio);
    return 0;
}
