// [SECTION] Shared contours: amplitude envelope, pitch, tremolo
// [SECTION] Tone
// [SECTION] FM
// [SECTION] Pluck
// [SECTION] Drum
// [SECTION] Voice (formants)
#include "Voices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace assetgen {
namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Shared contours: amplitude envelope, pitch, tremolo
// ---------------------------------------------------------------------------------------------

// Attack, decay towards sustain while held, then a release that ends exactly at zero.
class AmpEnvelope {
  public:
    // Times become frames here. An exponential has covered 95 % of its way after three time
    // constants, hence the division: a decay of 0.2 s is 9600 frames at 48 kHz, with a time
    // constant of 3200.
    AmpEnvelope(const Envelope& e, int64_t held)
        : attack_(e.attack * kRate),
          decayTau_(e.decay * kRate / 3.0),
          sustain_(e.sustain),
          held_(static_cast<double>(held)),
          release_(e.release * kRate) {
        // The release starts from the level actually reached, so a note let go during its attack
        // does not jump. Held for 120 frames with an attack of 240, it releases from 0.5. This
        // needs the other members set first.
        heldLevel_ = Held(held_);
    }
    // The renderers that use this envelope size their buffers with it, so their loops end where
    // the release does.
    int64_t Frames() const { return static_cast<int64_t>(held_ + std::ceil(release_)); }
    double At(double t) const {
        if (t < held_) return Held(t);
        // With a zero release Frames() equals the held length, so the render loops stop before
        // reaching this division.
        const double u = (t - held_) / release_;
        if (u >= 1.0) return 0.0;
        // The exponential gives the natural shape and the linear factor brings it down to zero at
        // u = 1. Halfway through, about 0.11 of the held level is left.
        return heldLevel_ * std::exp(-3.0 * u) * (1.0 - u);
    }

  private:
    double Held(double t) const {
        // A zero attack never takes this branch for t from 0 up, so it starts at full level
        // without dividing by zero.
        if (t < attack_) return t / attack_;
        return sustain_ + (1.0 - sustain_) * std::exp(-(t - attack_) / decayTau_);
    }
    double attack_, decayTau_, sustain_, held_, release_, heldLevel_ = 0.0;
};

// Piecewise linear, with the first and last values held outside the points, which must be in
// rising order of position. Between (0, 0) and (0.5, 2), x = 0.25 gives 1 semitone. Two points at
// one position make a jump: the earlier value there, the later one just beyond.
double Interpolate(const std::vector<BendPoint>& points, double x) {
    if (points.empty()) return 0.0;
    if (x <= points.front().at) return points.front().semitones;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (x <= points[i].at) {
            const BendPoint& a = points[i - 1];
            const BendPoint& b = points[i];
            const double span = b.at - a.at;
            return span <= 0.0 ? b.semitones
                               : a.semitones + (b.semitones - a.semitones) * (x - a.at) / span;
        }
    }
    return points.back().semitones;
}

// The note's pitch in MIDI numbers at frame t: the written note, the attack's pitch drop, the
// bend over the held length and a vibrato that fades in.
class PitchContour {
  public:
    // Only references are kept, so the instrument and note must outlive the contour. The held
    // length is at least one frame because the bend position is divided by it.
    PitchContour(const Instrument& ins, const Note& note)
        : ins_(ins),
          note_(note),
          base_(note.pitch + ins.transpose),
          held_(static_cast<double>(std::max<int64_t>(1, note.length))) {}
    double At(double t) const {
        const double seconds = t / kRate;
        double p = base_;
        // After one pitchDropTime about 37 % of the drop remains: 12 semitones become 4.4. A
        // negative drop starts below the note and rises.
        if (ins_.pitchDrop != 0.0) p += ins_.pitchDrop * std::exp(-seconds / ins_.pitchDropTime);
        // Capping the position at 1 keeps the last bend value through the release.
        if (!note_.bend.empty()) p += Interpolate(note_.bend, std::min(1.0, t / held_));
        if (ins_.vibratoDepth > 0.0) {
            const double fade =
                ins_.vibratoDelay > 0.0 ? std::min(1.0, seconds / ins_.vibratoDelay) : 1.0;
            // Depth is in cents, hence the division by 100. With a depth of 20 cents, halfway
            // through the fade the swing is 0.1 semitone to either side.
            p += fade * ins_.vibratoDepth / 100.0 * std::sin(kTwoPi * ins_.vibratoRate * seconds);
        }
        return p;
    }

  private:
    const Instrument& ins_;
    const Note& note_;
    double base_, held_;
};

double Tremolo(const Instrument& ins, double t) {
    if (ins.tremoloDepth <= 0.0) return 1.0;
    return 1.0 - ins.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * ins.tremoloRate * t / kRate));
}

// Filter coefficients are refreshed this often: cheap, and far faster than any sweep we use.
constexpr int64_t kControlPeriod = 8;

// ---------------------------------------------------------------------------------------------
// [SECTION] Tone
// ---------------------------------------------------------------------------------------------

double WaveAt(Wave wave, double phase, double dt, double roundness) {
    // Expects a phase in 0..1, with dt the phase step per sample. PolyBlep uses that step to round
    // off the jumps of the saw and square, which would otherwise alias audibly.
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            return 1.0 - 4.0 * std::abs(phase - 0.5);
        case Wave::Saw:
            return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        case Wave::Square: {
            // The wave jumps up at phase 0 and down at 0.5, so the second correction is shifted by
            // half a cycle and has the opposite sign.
            double v = phase < 0.5 ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            v -= PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
            return v;
        }
        case Wave::Round:
            // Dividing by tanh(roundness) keeps the peak at 1, so changing the roundness alters
            // the tone and not the peak level.
            return std::tanh(roundness * std::sin(kTwoPi * phase)) / std::tanh(roundness);
        case Wave::Noise:
            break;  // drawn by the caller, which owns the note's random source
    }
    return 0.0;
}

// Phase at which each wave crosses zero going up, so a note starts on a zero.
double StartPhase(Wave wave) {
    switch (wave) {
        case Wave::Triangle:
            return 0.25;
        case Wave::Saw:
            return 0.5;
        default:
            return 0.0;
    }
}

// The sweep starts at cutoff * (1 + cutoffEnv) and settles on cutoff: 2000 Hz with an extra of 2
// starts at 6000 and is near 3470 after one cutoffDecay. Key tracking is relative to middle C
// (261.63 Hz), so at 1 the cutoff doubles with each octave.
double Cutoff(const Instrument& ins, double hz, double seconds) {
    double c = ins.cutoff * (1.0 + ins.cutoffEnv * std::exp(-seconds / ins.cutoffDecay));
    if (ins.keyTrack != 0.0) c *= std::pow(hz / 261.63, ins.keyTrack);
    return c;
}

// Each sample runs through oscillator, added breath, filter and then envelope. The envelope comes
// last so that it also closes the filters' ringing at the end of the note.
std::vector<float> RenderTone(const Instrument& ins, const Note& note) {
    const AmpEnvelope env(ins.env, note.length);
    const PitchContour pitch(ins, note);
    std::vector<float> out(static_cast<std::size_t>(env.Frames()));
    Rng noise(note.seed);
    Svf breathFilter, filter;
    double phase = StartPhase(ins.wave), phase2 = phase;
    const double detuneRatio = std::exp2(ins.detune / 1200.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto t = static_cast<double>(i);
        const double hz = MidiToHz(pitch.At(t));
        const double dt = hz / kRate;
        // Frame 0 is a multiple of the period, so the filters have coefficients before they
        // process their first sample. The breath filter is set to the current pitch and therefore
        // follows bends and vibrato.
        if (static_cast<int64_t>(i) % kControlPeriod == 0) {
            breathFilter.Set(hz, 3.0);
            if (ins.filter != FilterMode::None)
                filter.Set(Cutoff(ins, hz, t / kRate), ins.resonance);
        }
        double v =
            ins.wave == Wave::Noise ? noise.Bipolar() : WaveAt(ins.wave, phase, dt, ins.roundness);
        // Averaging the two oscillators keeps the peak within that of one. Both start at the same
        // phase and drift apart slowly, which gives the beating.
        if (ins.detune != 0.0 && ins.wave != Wave::Noise) {
            v = 0.5 * (v + WaveAt(ins.wave, phase2, dt * detuneRatio, ins.roundness));
            phase2 += dt * detuneRatio;
            phase2 -= std::floor(phase2);
        }
        phase += dt;
        phase -= std::floor(phase);
        if (ins.breath > 0.0)
            v += ins.breath * 2.0 * breathFilter.Process(noise.Bipolar(), FilterMode::Bandpass);
        if (ins.filter != FilterMode::None) v = filter.Process(v, ins.filter);
        out[i] = static_cast<float>(v * env.At(t) * Tremolo(ins, t));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] FM
// ---------------------------------------------------------------------------------------------

std::vector<float> RenderFm(const Instrument& ins, const Note& note) {
    const AmpEnvelope env(ins.env, note.length);
    const PitchContour pitch(ins, note);
    std::vector<float> out(static_cast<std::size_t>(env.Frames()));
    // Harder notes are brighter, as struck things are.
    const double strike = 0.6 + 0.4 * std::min(1.0, note.velocity);
    // All three phases start at zero, so the first sample is zero and the note begins without a
    // click.
    double carrier = 0.0, mod = 0.0, mod2 = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto t = static_cast<double>(i);
        const double seconds = t / kRate;
        const double dt = MidiToHz(pitch.At(t)) / kRate;
        // The modulation depth falls from index to index * indexSustain. With an index of 1, a
        // sustain of 0.2 and full velocity it is about 0.49 after one indexDecay; at velocity 0.5
        // the strike factor scales that by 0.8.
        const double index =
            ins.index * strike *
            (ins.indexSustain + (1.0 - ins.indexSustain) * std::exp(-seconds / ins.indexDecay));
        double phaseMod = index * std::sin(kTwoPi * mod);
        // The second modulator has no sustain part, so it colours the attack and then fades out.
        if (ins.index2 > 0.0)
            phaseMod += ins.index2 * strike * std::exp(-seconds / ins.index2Decay) *
                        std::sin(kTwoPi * mod2);
        // The modulators shift the carrier's phase, in radians, and leave its accumulated phase
        // alone, so they cannot pull the note off pitch over time.
        const double v = std::sin(kTwoPi * carrier + phaseMod);
        carrier += dt;
        carrier -= std::floor(carrier);
        // The modulators step in proportion to the carrier, so the ratios, and with them the
        // timbre, hold through bends and vibrato.
        mod += dt * ins.ratio;
        mod -= std::floor(mod);
        mod2 += dt * ins.ratio2;
        mod2 -= std::floor(mod2);
        out[i] = static_cast<float>(v * env.At(t) * Tremolo(ins, t));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pluck
// ---------------------------------------------------------------------------------------------

// Karplus-Strong: a burst of noise circulates in a delay line one period long; a gentle
// low-pass in the loop makes the highs die first, as on a real string. A first-order
// all-pass supplies the fraction of a sample that keeps the string in tune.
std::vector<float> RenderPluck(const Instrument& ins, const Note& note) {
    // With sustain at 1 the decay has no effect: the string's own losses shape the note, and only
    // the release comes from the instrument.
    const AmpEnvelope env(
        Envelope{.attack = 0.0008, .decay = 1.0, .sustain = 1.0, .release = ins.env.release},
        note.length);
    std::vector<float> out(static_cast<std::size_t>(env.Frames()));
    // The delay line has one length for the whole note, so the pitch is fixed here and no
    // PitchContour is used.
    const double hz = MidiToHz(note.pitch + ins.transpose);
    const double period = kRate / hz;
    const double rho = 0.05 + 0.45 * (1.0 - ins.brightness);  // loop low-pass: 0.5 is darkest
    // The loop's delay must add up to one period: the line, about rho samples from the low-pass,
    // and the all-pass fraction. Taking off the extra 0.5 keeps that fraction in 0.5..1.5. At 440
    // Hz and brightness 0.6 the period is 109.09 and rho 0.23, giving a length of 108, a fraction
    // of 0.86 and a coefficient of about 0.075.
    const auto length = static_cast<std::size_t>(std::max(2.0, std::floor(period - rho - 0.5)));
    const double fraction = period - rho - static_cast<double>(length);
    const double apCoef = (1.0 - fraction) / (1.0 + fraction);
    // The loss of 60 dB is spread over the trips round the loop: 440 Hz for 2 s is 880 trips, each
    // multiplying by about 0.992. The low-pass takes more from the highs.
    const double loopGain = std::pow(10.0, -3.0 / (ins.sustainTime * hz));

    // The excitation: noise, softened more for quiet notes, with the notch of the pick
    // position (a string plucked at a fifth of its length lacks every fifth harmonic).
    std::vector<double> line(length);
    Rng noise(note.seed);
    OnePole soften;
    // The cutoff is a multiple of the pitch. At brightness 0.6 it is 9.9 times at full velocity
    // and about 7.4 times at half.
    soften.SetCutoff(hz * (1.5 + 14.0 * ins.brightness * std::min(1.0, 0.4 + 0.6 * note.velocity)));
    std::vector<double> burst(length);
    for (double& b : burst) b = soften.LowPass(noise.Bipolar());
    const auto pick =
        static_cast<std::size_t>(std::llround(ins.pickPosition * static_cast<double>(length)));
    double mean = 0.0, peak = 1e-9;
    for (std::size_t i = 0; i < length; ++i) {
        // Subtracting the burst shifted round the line cancels harmonics that fit whole cycles
        // into the shift. A shift of zero would cancel everything, so it is skipped.
        line[i] = burst[i] - (pick > 0 ? burst[(i + length - pick) % length] : 0.0);
        mean += line[i];
    }
    // A constant offset would pass the loop's low-pass unweakened and linger, so it is removed
    // before the peak is measured.
    mean /= static_cast<double>(length);
    for (double& v : line) {
        v -= mean;
        peak = std::max(peak, std::abs(v));
    }
    // After this, velocity affects the string's colour but not its peak. The tiny starting peak
    // avoids a division by zero.
    for (double& v : line) v /= peak;

    OnePole dcBlock;
    dcBlock.SetCutoff(20.0);
    std::size_t at = 0;
    double previous = 0.0, apIn = 0.0, apOut = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Each slot is read, filtered and written back, then comes round again length frames
        // later.
        const double v = line[at];
        const double smoothed = (1.0 - rho) * v + rho * previous;
        previous = v;
        const double tuned = apCoef * smoothed + apIn - apCoef * apOut;
        apIn = smoothed;
        apOut = tuned;
        line[at] = loopGain * tuned;
        at = at + 1 == length ? 0 : at + 1;
        // The output is taken before the loop filters, so the first trip is the excitation itself.
        // The DC blocker sits outside the loop and cannot detune it.
        out[i] = static_cast<float>(0.7 * dcBlock.HighPass(v) * env.At(static_cast<double>(i)));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Drum
// ---------------------------------------------------------------------------------------------

std::vector<float> RenderDrum(const Instrument& ins, const Note& note) {
    // A drum rings for its own decay times whatever the note's length, and a part with zero level
    // does not prolong it. A tone decay of 0.2 s gives about 1.403 s.
    const double longest = std::max(ins.toneLevel > 0.0 ? ins.toneDecay : 0.0,
                                    ins.noiseLevel > 0.0 ? ins.noiseDecay : 0.0);
    // 7 time constants is -60 dB; a short fade then lands the tail on zero.
    const auto frames = static_cast<std::size_t>(std::ceil((7.0 * longest + 0.003) * kRate));
    const double fadeStart = static_cast<double>(frames) - 0.003 * kRate;
    std::vector<float> out(frames);
    Rng noise(note.seed);
    Svf filter;
    filter.Set(ins.noiseCutoff, ins.noiseQ);
    const PitchContour pitch(ins, note);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto t = static_cast<double>(i);
        const double seconds = t / kRate;
        double v = 0.0;
        if (ins.toneLevel > 0.0) {
            // The sine is read before the phase advances, so the tone starts at zero.
            v += ins.toneLevel * std::exp(-seconds / ins.toneDecay) * std::sin(kTwoPi * phase);
            phase += MidiToHz(pitch.At(t)) / kRate;
            phase -= std::floor(phase);
        }
        if (ins.noiseLevel > 0.0)
            v += ins.noiseLevel * std::exp(-seconds / ins.noiseDecay) *
                 filter.Process(noise.Bipolar(), ins.noiseFilter);
        // The noise can start at any value, so a rise of 0.4 ms, about 19 frames, avoids a click.
        const double rise = std::min(1.0, seconds / 0.0004);
        const double fall = t > fadeStart
                                ? std::max(0.0, (static_cast<double>(frames) - t) / (0.003 * kRate))
                                : 1.0;
        out[i] = static_cast<float>(v * rise * fall);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Voice (formants)
// ---------------------------------------------------------------------------------------------

struct Vowel {
    std::array<double, 3> freq;       // formants, Hz (a child-sized mouth at shift 1)
    std::array<double, 3> bandwidth;  // Hz
    double level;                     // a closed mouth hums quietly
};

// An unknown letter sounds as 'a', the same vowel VowelAt uses for an empty path.
Vowel VowelOf(char c) {
    switch (c) {
        case 'a':
            return {{850, 1250, 2900}, {90, 110, 150}, 1.0};
        case 'e':
            return {{520, 2000, 2800}, {70, 110, 150}, 0.9};
        case 'i':
            return {{330, 2500, 3300}, {60, 120, 160}, 0.8};
        case 'o':
            return {{540, 880, 2700}, {80, 100, 150}, 0.9};
        case 'u':
            return {{360, 760, 2500}, {60, 90, 140}, 0.75};
        case 'm':
            return {{280, 1150, 2400}, {60, 160, 200}, 0.3};
        case 'n':
            return {{280, 1700, 2700}, {60, 160, 200}, 0.3};
        default:
            return VowelOf('a');
    }
}

// Works like Interpolate: points in rising order, with the first and last vowels held beyond the
// ends.
Vowel VowelAt(const std::vector<VowelPoint>& path, double x) {
    if (path.empty()) return VowelOf('a');
    if (x <= path.front().at) return VowelOf(path.front().vowel);
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (x <= path[i].at) {
            const Vowel a = VowelOf(path[i - 1].vowel), b = VowelOf(path[i].vowel);
            const double span = path[i].at - path[i - 1].at;
            const double w = span <= 0.0 ? 1.0 : (x - path[i - 1].at) / span;
            Vowel v{};
            // Halfway from 'a' to 'i' the first formant is about 530 Hz, the geometric mean of 850
            // and 330, where a linear blend would give 590. Bandwidths and level blend linearly.
            for (std::size_t k = 0; k < 3; ++k) {
                // Formants move evenly on a log scale, as the ear hears them.
                v.freq[k] = std::exp((1.0 - w) * std::log(a.freq[k]) + w * std::log(b.freq[k]));
                v.bandwidth[k] = (1.0 - w) * a.bandwidth[k] + w * b.bandwidth[k];
            }
            v.level = (1.0 - w) * a.level + w * b.level;
            return v;
        }
    }
    return VowelOf(path.back().vowel);
}

// One buzzy source feeds three band-pass filters side by side; their sum gets the vowel's level,
// the optional filter and the envelope.
std::vector<float> RenderVoice(const Instrument& ins, const Note& note) {
    const AmpEnvelope env(ins.env, note.length);
    const PitchContour pitch(ins, note);
    std::vector<float> out(static_cast<std::size_t>(env.Frames()));
    Rng noise(note.seed);
    std::array<Svf, 3> formant;
    Svf filter;
    static constexpr std::array<double, 3> kFormantGain = {1.0, 0.6, 0.3};
    const double held = static_cast<double>(std::max<int64_t>(1, note.length));
    // The saw crosses zero at half a cycle, the same start StartPhase gives it.
    double phase = 0.5;
    Vowel vowel = VowelAt(note.vowels, 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto t = static_cast<double>(i);
        const double hz = MidiToHz(pitch.At(t));
        const double dt = hz / kRate;
        if (static_cast<int64_t>(i) % kControlPeriod == 0) {
            // The vowel path spans the held length, so the release stays on the last vowel.
            vowel = VowelAt(note.vowels, std::min(1.0, t / held));
            for (std::size_t k = 0; k < 3; ++k) {
                const double f = vowel.freq[k] * ins.formantShift;
                // Q is centre frequency over bandwidth. The shift scales both and cancels out, so
                // it moves the formants without changing their Q, and the pitch stays put.
                formant[k].Set(f, f / (vowel.bandwidth[k] * ins.formantShift));
            }
            if (ins.filter != FilterMode::None)
                filter.Set(Cutoff(ins, hz, t / kRate), ins.resonance);
        }
        // The aspiration noise joins before the formants, so the breath is coloured by the vowel
        // too.
        const double source =
            2.0 * phase - 1.0 - PolyBlep(phase, dt) + ins.aspiration * noise.Bipolar();
        phase += dt;
        phase -= std::floor(phase);
        double v = 0.0;
        for (std::size_t k = 0; k < 3; ++k)
            v += kFormantGain[k] * formant[k].Process(source, FilterMode::Bandpass);
        v *= 1.5 * vowel.level;
        if (ins.filter != FilterMode::None) v = filter.Process(v, ins.filter);
        out[i] = static_cast<float>(v * env.At(t) * Tremolo(ins, t));
    }
    return out;
}

}  // namespace

// The result has one sample per frame, counted from the note's own start. The start time, gain,
// pan and sends are not applied here, and velocity only affects the timbre of Fm and Pluck notes,
// so level and placement are up to the caller.
std::vector<float> RenderNote(const Instrument& instrument, const Note& note) {
    switch (instrument.kind) {
        case InstrumentKind::Tone:
            return RenderTone(instrument, note);
        case InstrumentKind::Fm:
            return RenderFm(instrument, note);
        case InstrumentKind::Pluck:
            return RenderPluck(instrument, note);
        case InstrumentKind::Drum:
            return RenderDrum(instrument, note);
        case InstrumentKind::Voice:
            return RenderVoice(instrument, note);
    }
    return {};
}

}  // namespace assetgen
