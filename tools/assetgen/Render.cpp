// [SECTION] Measurements
// [SECTION] The mix
// [SECTION] Loops: folding and the circular limiter
// [SECTION] One-shots: trim, fades, peak
#include "Render.h"

#include <algorithm>
#include <cmath>

#include "Ambience.h"
#include "Loudness.h"
#include "Voices.h"

namespace assetgen {
namespace {

std::size_t Index(int64_t frames) {
    return static_cast<std::size_t>(frames);
}

// Time for the room and the echoes to fall by 60 dB, plus a margin: how much of the mix to
// render past the last note's end.
int64_t AmbienceTail(const Score& score) {
    // The comb feedback runs from 0.70 at size 0 to 0.97 at size 1. The clamp keeps it below 1,
    // where the logarithm would reach zero and the tail would have no end.
    const double feedback = 0.70 + 0.27 * std::clamp(score.mix.reverbSize, 0.0, 1.0);
    const double combSeconds = 2113.0 / kRate;
    // Each pass multiplies the level by the feedback, and 60 dB is a factor of 1000, so 3 /
    // -log10(feedback) passes are needed. At size 1 that is about 227 passes of 44 ms, some 10 s;
    // at size 0 about 19 passes, under a second.
    const double room = score.mix.reverbPredelay + combSeconds * 3.0 / -std::log10(feedback);
    double echo = 0.0;
    // A feedback of 0.5 needs about 10 repeats after the first echo, so the tail is 11 delay
    // times. Without feedback there is a single echo and the delay time is enough.
    if (score.mix.delayFeedback > 0.0)
        echo = score.mix.delayTime * (1.0 + 3.0 / -std::log10(score.mix.delayFeedback));
    else
        echo = score.mix.delayTime;
    return static_cast<int64_t>(std::ceil((std::max(room, echo) * 1.3 + 0.2) * kRate));
}

void DcCut(std::vector<float>& stereo) {
    // Each channel has its own filter, since the state of one must not leak into the other.
    // MixDown runs this on the unfolded mix; on a folded loop the filter would start from rest at
    // frame 0 and leave a step at the seam.
    for (std::size_t channel = 0; channel < 2; ++channel) {
        OnePole hp;
        hp.SetCutoff(12.0);
        for (std::size_t i = channel; i < stereo.size(); i += 2)
            stereo[i] = static_cast<float>(hp.HighPass(stereo[i]));
    }
}

void Scale(std::vector<float>& stereo, double gain) {
    for (float& s : stereo) s = static_cast<float>(s * gain);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Measurements
// ---------------------------------------------------------------------------------------------

double Peak(const std::vector<float>& interleaved) {
    double peak = 0.0;
    for (float s : interleaved) peak = std::max(peak, static_cast<double>(std::abs(s)));
    return peak;
}

double RmsDb(const std::vector<float>& interleaved) {
    if (interleaved.empty()) return -120.0;
    double sum = 0.0;
    for (float s : interleaved) sum += static_cast<double>(s) * s;
    return GainToDb(std::sqrt(sum / static_cast<double>(interleaved.size())));
}

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] The mix
// ---------------------------------------------------------------------------------------------

std::vector<float> MixDown(const Score& score, int64_t& contentEnd) {
    // Voices are rendered first and mixed later, because the buffers can only be sized once the
    // longest-ringing note is known. Entry v of `voices` belongs to note v.
    std::vector<std::vector<float>> voices;
    voices.reserve(score.notes.size());
    // A loop counts at least its full length even when its last note ends early.
    contentEnd = score.loop ? score.loopFrames : 0;
    for (const Note& note : score.notes) {
        voices.push_back(
            RenderNote(score.instruments[static_cast<std::size_t>(note.instrument)], note));
        contentEnd = std::max(contentEnd, note.start + static_cast<int64_t>(voices.back().size()));
    }
    const int64_t frames = contentEnd + AmbienceTail(score);
    std::vector<float> dry(Index(frames) * 2);
    std::vector<float> roomSend(Index(frames)), echoSend(Index(frames));
    for (std::size_t v = 0; v < voices.size(); ++v) {
        const Note& note = score.notes[v];
        const Instrument& ins = score.instruments[static_cast<std::size_t>(note.instrument)];
        // Constant power: a centred instrument is as loud as one panned hard to a side.
        const double angle = (ins.pan + 1.0) * std::numbers::pi / 4.0;
        const double level = ins.gain * note.velocity;
        // sqrt2 makes the centre the reference: with pan 0 the angle is 45 degrees and both sides
        // get `level`; hard right gives 0 and 1.41 times `level`.
        const double left = level * std::numbers::sqrt2 * std::cos(angle);
        const double right = level * std::numbers::sqrt2 * std::sin(angle);
        const std::vector<float>& samples = voices[v];
        float* d = dry.data() + Index(note.start) * 2;
        float* room = roomSend.data() + Index(note.start);
        float* echo = echoSend.data() + Index(note.start);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double s = samples[i];
            d[2 * i] += static_cast<float>(s * left);
            d[2 * i + 1] += static_cast<float>(s * right);
            // The sends follow gain and velocity but not pan, so moving an instrument sideways
            // leaves its share of the room unchanged.
            if (ins.reverb > 0.0) room[i] += static_cast<float>(s * level * ins.reverb);
            if (ins.delay > 0.0) echo[i] += static_cast<float>(s * level * ins.delay);
        }
    }
    // Must come before the reverb, because the echoes are added to the room send here. It is
    // skipped when no instrument feeds the delay.
    if (std::any_of(score.instruments.begin(), score.instruments.end(),
                    [](const Instrument& i) { return i.delay > 0.0; })) {
        const std::vector<float> echoes =
            PingPongDelay(echoSend, {.time = score.mix.delayTime,
                                     .feedback = score.mix.delayFeedback,
                                     .tone = score.mix.delayTone});
        for (std::size_t i = 0; i < echoes.size(); ++i) dry[i] += echoes[i];
        for (std::size_t i = 0; i < roomSend.size(); ++i)
            roomSend[i] += 0.25f * (echoes[2 * i] + echoes[2 * i + 1]);
    }
    if (score.mix.reverbLevel > 0.0) {
        const std::vector<float> wet = Reverb(roomSend, {.size = score.mix.reverbSize,
                                                         .damp = score.mix.reverbDamp,
                                                         .predelay = score.mix.reverbPredelay});
        for (std::size_t i = 0; i < wet.size(); ++i)
            dry[i] += static_cast<float>(score.mix.reverbLevel * wet[i]);
    }
    DcCut(dry);
    return dry;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loops: folding and the circular limiter
// ---------------------------------------------------------------------------------------------

std::vector<float> Fold(const std::vector<float>& mixed, int64_t loopFrames) {
    std::vector<float> loop(Index(loopFrames) * 2);
    const std::size_t n = loop.size();
    // `n` is even, so left samples stay left when they wrap. With a loop of 4 frames n is 8, and
    // sample 9, the right of frame 4, lands on 1, the right of frame 0. A tail longer than the
    // loop wraps several times. `loopFrames` must be above zero for the modulo.
    for (std::size_t i = 0; i < mixed.size(); ++i) loop[i % n] += mixed[i];
    return loop;
}

// Gain that keeps every frame under `ceiling`: the lowest gain any frame within the
// look-ahead window needs, recovering over the release, then smoothed over half the window.
// Every index is taken around the loop, so the gain curve has no seam either.
std::vector<double> LimiterGain(const std::vector<float>& stereo, double ceiling,
                                double& maxReductionDb, double& limitedShare) {
    const std::size_t frames = stereo.size() / 2;
    constexpr std::size_t kWindow = 72;  // 1.5 ms
    std::vector<double> needed(frames, 1.0);
    for (std::size_t i = 0; i < frames; ++i) {
        const double peak = std::max(std::abs(stereo[2 * i]), std::abs(stereo[2 * i + 1]));
        if (peak <= ceiling) continue;
        const double g = ceiling / peak;
        for (std::size_t k = 0; k <= 2 * kWindow; ++k) {
            // Adding `frames` before subtracting lets the window reach back past frame 0. In a
            // loop of 48000 frames a peak at frame 10 lowers the gain from frame 47938 round to
            // frame 82. Where windows overlap the lowest gain wins.
            double& at = needed[(i + frames + k - kWindow) % frames];
            at = std::min(at, g);
        }
    }
    const double release = 1.0 - std::exp(-1.0 / (0.08 * kRate));
    std::vector<double> held(frames, 1.0);
    double g = 1.0;
    for (int pass = 0; pass < 2; ++pass)  // the second pass starts from the end's state
        for (std::size_t i = 0; i < frames; ++i) {
            // Drops at once and rises slowly, but never above what the frame needs. The smoothing
            // below relies on that.
            g = std::min(needed[i], g + (1.0 - g) * release);
            held[i] = g;
        }
    // The average reaches 36 frames to each side, inside the 72 over which a peak's gain is held,
    // so all values averaged at a peak are at or below the gain it needs. A half-width larger than
    // kWindow would let peaks through the ceiling.
    constexpr std::size_t kHalf = kWindow / 2;
    std::vector<double> gain(frames);
    double sum = 0.0;
    for (std::size_t k = 0; k <= 2 * kHalf; ++k) sum += held[(frames + k - kHalf) % frames];
    maxReductionDb = 0.0;
    std::size_t limited = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        gain[i] = sum / static_cast<double>(2 * kHalf + 1);
        // Slides the 73-value window on by one: for frame i + 1 the value at i + 37 enters and the
        // one at i - 36 leaves.
        sum += held[(i + kHalf + 1) % frames] - held[(i + frames - kHalf) % frames];
        maxReductionDb = std::min(maxReductionDb, GainToDb(gain[i]));
        if (gain[i] < DbToGain(-0.1)) ++limited;
    }
    limitedShare = static_cast<double>(limited) / static_cast<double>(frames);
    return gain;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] One-shots: trim, fades, peak
// ---------------------------------------------------------------------------------------------

std::vector<float> Finish(std::vector<float> stereo, double trimDb, int64_t& frames) {
    const double peak = Peak(stereo);
    // The trim level is relative to the sound's own peak: a peak of 0.5 with a trim of -60 dB
    // gives a floor of 0.0005. Silence has a floor of 0 that no sample exceeds, so `last` stays 0
    // and a short silent buffer remains.
    const double floor = peak * DbToGain(trimDb);
    std::size_t last = 0;
    for (std::size_t i = 0; i < stereo.size(); ++i)
        if (std::abs(stereo[i]) > floor) last = i / 2;
    const std::size_t end =
        std::min(stereo.size() / 2, last + static_cast<std::size_t>(0.004 * kRate));
    stereo.resize(end * 2);
    // The fade-out takes 288 frames but only 192 are kept past the last loud one, so it starts
    // before that frame. The caps at `end` keep its index from running below frame 0 in a very
    // short sound.
    const auto fadeOut = std::min<std::size_t>(end, static_cast<std::size_t>(0.006 * kRate));
    const auto fadeIn = std::min<std::size_t>(end, static_cast<std::size_t>(0.0005 * kRate));
    for (std::size_t i = 0; i < fadeIn; ++i)
        for (std::size_t c = 0; c < 2; ++c)
            stereo[2 * i + c] *=
                static_cast<float>(static_cast<double>(i) / static_cast<double>(fadeIn));
    for (std::size_t i = 0; i < fadeOut; ++i)
        for (std::size_t c = 0; c < 2; ++c)
            stereo[2 * (end - 1 - i) + c] *=
                static_cast<float>(static_cast<double>(i) / static_cast<double>(fadeOut));
    frames = static_cast<int64_t>(end);
    return stereo;
}

// Brings a one-shot to `targetDbA` with its peak held under `ceilingDb`. Limiting takes a little
// loudness away, so the gain is corrected from the limited result, a few times at most; the
// limiter works on the unlimited sound each time, so nothing is limited twice.
void ToLoudness(Rendered& r, double targetDbA, double ceilingDb) {
    const std::vector<float> source = std::move(r.samples);
    const double measured = LoudestWindowDbA(source);
    // Silence has no gain that would bring it to the target: hand back the samples, which were
    // moved out above, and leave gainDb at 0.
    if (measured <= -120.0) {
        r.samples = source;
        return;
    }
    double gainDb = targetDbA - measured;
    for (int pass = 0; pass < 4; ++pass) {
        r.samples = source;
        Scale(r.samples, DbToGain(gainDb));
        // Reset in each pass, because a pass that stays under the ceiling skips the limiter, and
        // the numbers must describe the samples that are kept.
        r.maxReductionDb = 0.0;
        r.limitedShare = 0.0;
        if (Peak(r.samples) > DbToGain(ceilingDb)) {
            const std::vector<double> gain =
                LimiterGain(r.samples, DbToGain(ceilingDb), r.maxReductionDb, r.limitedShare);
            for (std::size_t i = 0; i < gain.size(); ++i) {
                r.samples[2 * i] = static_cast<float>(r.samples[2 * i] * gain[i]);
                r.samples[2 * i + 1] = static_cast<float>(r.samples[2 * i + 1] * gain[i]);
            }
        }
        // If the target is -20 and the limited result reads -20.6, the next pass starts from the
        // source with 0.6 dB more gain.
        const double missing = targetDbA - LoudestWindowDbA(r.samples);
        if (std::abs(missing) < 0.05) break;
        gainDb += missing;
    }
    r.gainDb = gainDb;
}

}  // namespace

Rendered RenderScore(const Score& score) {
    Rendered r;
    r.loop = score.loop;
    int64_t contentEnd = 0;
    std::vector<float> mixed = MixDown(score, contentEnd);
    if (score.loop) {
        r.samples = Fold(mixed, score.loopFrames);
        r.frames = score.loopFrames;
        // Measured after folding, because the tails added to the start raise the level too.
        const double rms = RmsDb(r.samples);
        r.gainDb = score.mix.rmsDb - rms;
        Scale(r.samples, DbToGain(r.gainDb));
        // Runs after the make-up gain, since that can push peaks over the ceiling. Limiting lowers
        // the level a little, so the final rmsDb can lie under the target.
        const std::vector<double> gain =
            LimiterGain(r.samples, DbToGain(score.mix.ceilingDb), r.maxReductionDb, r.limitedShare);
        for (std::size_t i = 0; i < gain.size(); ++i) {
            r.samples[2 * i] = static_cast<float>(r.samples[2 * i] * gain[i]);
            r.samples[2 * i + 1] = static_cast<float>(r.samples[2 * i + 1] * gain[i]);
        }
    } else {
        r.samples = Finish(std::move(mixed), score.mix.trimDb, r.frames);
        if (score.mix.loudnessDb)
            ToLoudness(r, *score.mix.loudnessDb, score.mix.peakDb);
        else {
            const double peak = Peak(r.samples);
            r.gainDb = peak > 0.0 ? score.mix.peakDb - GainToDb(peak) : 0.0;
            Scale(r.samples, DbToGain(r.gainDb));
        }
    }
    r.peak = Peak(r.samples);
    r.rmsDb = RmsDb(r.samples);
    r.loudnessDbA = LoudestWindowDbA(r.samples);
    return r;
}

}  // namespace assetgen
