// [SECTION] Strict member reading
// [SECTION] Note names and steps
// [SECTION] Instruments and mix
// [SECTION] Tracks on the tempo grid
// [SECTION] Timed events
// [SECTION] The score
#include "Score.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace assetgen {
namespace {
using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// [SECTION] Strict member reading
// ---------------------------------------------------------------------------------------------

// Reads the members of one JSON object and remembers which were read, so that Finish() can
// reject the ones nobody asked for: a misspelt parameter must not silently keep its default.
class Members {
  public:
    // Only a reference to the object is kept, so the JSON must outlive this reader. `where_` is
    // set before the body runs, so Fail already has its prefix.
    Members(const json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object()) Fail("must be a JSON object");
    }

    // Marks the key as read even if the caller then rejects the value. A null result means the
    // member is absent, which is no error here; callers that need it must check.
    const json* Find(const std::string& key) {
        auto it = object_.find(key);
        if (it == object_.end()) return nullptr;
        used_.push_back(key);
        return &*it;
    }
    // The Get overloads leave `value` alone when the member is absent, so the initial value in the
    // target is the default. Whole numbers pass as doubles too; a member that is present as null
    // is rejected.
    void Get(const std::string& key, double& value) {
        if (const json* v = Find(key)) {
            if (!v->is_number()) Fail("'" + key + "' must be a number");
            value = v->get<double>();
        }
    }
    void Get(const std::string& key, int& value) {
        if (const json* v = Find(key)) {
            if (!v->is_number_integer()) Fail("'" + key + "' must be an integer");
            value = v->get<int>();
        }
    }
    void Get(const std::string& key, bool& value) {
        if (const json* v = Find(key)) {
            if (!v->is_boolean()) Fail("'" + key + "' must be true or false");
            value = v->get<bool>();
        }
    }
    void Get(const std::string& key, std::string& value) {
        if (const json* v = Find(key)) {
            if (!v->is_string()) Fail("'" + key + "' must be a string");
            value = v->get<std::string>();
        }
    }
    // Call it after the last Find or Get on the object, or a valid member read later would be
    // reported as unknown. Range checks may still call Fail afterwards.
    void Finish() const {
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (std::find(used_.begin(), used_.end(), it.key()) == used_.end())
                Fail("unknown member '" + it.key() + "'");
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw ScoreError(where_ + ": " + what);
    }
    const std::string& where() const { return where_; }

  private:
    const json& object_;
    std::string where_;
    std::vector<std::string> used_;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Note names and steps
// ---------------------------------------------------------------------------------------------

std::optional<int> TryNoteName(std::string_view text) {
    // Semitones above C for each letter; the array starts at A, whose octave number is counted
    // from the C below it.
    static constexpr int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
    int pitchClass = kLetter[text[0] - 'A'];
    std::size_t i = 1;
    // Accidentals add up and may leave the range 0..11: Cb4 gives -1 and so 12 * 5 - 1 = 59, the
    // same key as B3, because the octave belongs to the letter.
    for (; i < text.size() && (text[i] == '#' || text[i] == 'b'); ++i)
        pitchClass += text[i] == '#' ? 1 : -1;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= text.size()) return std::nullopt;
    int octave = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        octave = octave * 10 + (text[i] - '0');
        // Checked inside the loop so that a long run of digits cannot overflow the int.
        if (octave > 10) return std::nullopt;
    }
    if (negative) octave = -octave;
    // Octave -1 starts at 0, so C4 is 12 * 5 + 0 = 60 and A4 is 69. G9 is 127, the highest key
    // accepted.
    const int midi = 12 * (octave + 1) + pitchClass;
    if (midi < 0 || midi > 127) return std::nullopt;
    return midi;
}

std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Rest ends a sounding note, Hold lets it ring on, and Notes ends it and starts the next;
// ParseTrack acts on these in step order.
enum class StepKind { Rest, Hold, Notes };

struct Step {
    StepKind kind = StepKind::Rest;
    std::vector<double> pitches;  // empty with kind Notes: the instrument's own note
    double velocity = 1.0;
};

Step ParseStep(const std::string& token, const std::string& where) {
    Step step;
    if (token == ".") return step;
    if (token == "-") {
        step.kind = StepKind::Hold;
        return step;
    }
    step.kind = StepKind::Notes;
    std::string body = token;
    if (auto colon = token.find(':'); colon != std::string::npos) {
        body = token.substr(0, colon);
        const std::string vel = token.substr(colon + 1);
        char* end = nullptr;
        step.velocity = std::strtod(vel.c_str(), &end);
        // strtod stops at the first character it cannot use, so the end pointer must stand on the
        // terminator; "0.5z" fails. The empty text after a bare colon needs its own test, as there
        // the pointer is on the terminator too.
        if (vel.empty() || *end != '\0' || step.velocity < 0.0 || step.velocity > 2.0)
            throw ScoreError(where + ": bad velocity in step '" + token + "'");
    }
    if (body == "x") return step;
    // A soft hit: the factor applies on top of a written velocity, so "o:0.8" plays at 0.44.
    if (body == "o") {
        step.velocity *= 0.55;
        return step;
    }
    std::size_t from = 0;
    // "C4+E4" reads characters 0 and 1, then 3 and 4, and `from` = 6 ends the loop. The `<=` gives
    // a trailing plus one more round with an empty name, which TryNoteName refuses. An empty body,
    // as in ":0.5", fails the same way.
    while (from <= body.size()) {
        const std::size_t plus = std::min(body.find('+', from), body.size());
        const auto midi = TryNoteName(std::string_view(body).substr(from, plus - from));
        if (!midi) throw ScoreError(where + ": '" + token + "' is not a note, chord, x, o, - or .");
        step.pitches.push_back(*midi);
        from = plus + 1;
    }
    // ParseTrack strums by position in this list, so sorting makes a strum run from the lowest
    // note up however the chord was written.
    std::sort(step.pitches.begin(), step.pitches.end());
    return step;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Instruments and mix
// ---------------------------------------------------------------------------------------------

template <typename E>
E Choice(Members& m, const std::string& key, E fallback,
         std::initializer_list<std::pair<const char*, E>> options) {
    std::string text;
    m.Get(key, text);
    if (text.empty()) return fallback;
    for (const auto& [name, value] : options)
        if (text == name) return value;
    m.Fail("'" + key + "' has no option '" + text + "'");
}

int NoteValue(Members& m, const json& v, const std::string& key) {
    if (v.is_number_integer()) return v.get<int>();
    if (v.is_string())
        if (auto midi = TryNoteName(v.get<std::string>())) return *midi;
    m.Fail("'" + key + "' must be a note name such as \"C4\" or a MIDI number");
}

// The parameters are read whatever the kind is: a drum that sets "ratio" is accepted. What the
// JSON omits keeps the default from Instrument, except for the choices, whose fallback is given
// here.
Instrument ParseInstrument(const std::string& name, const json& j, const std::string& where) {
    Instrument ins;
    ins.name = name;
    Members m(j, where);
    ins.kind = Choice(m, "kind", InstrumentKind::Tone,
                      {{"tone", InstrumentKind::Tone},
                       {"fm", InstrumentKind::Fm},
                       {"pluck", InstrumentKind::Pluck},
                       {"drum", InstrumentKind::Drum},
                       {"voice", InstrumentKind::Voice}});
    m.Get("gain", ins.gain);
    m.Get("pan", ins.pan);
    m.Get("reverb", ins.reverb);
    m.Get("delay", ins.delay);
    m.Get("transpose", ins.transpose);
    if (const json* env = m.Find("env")) {
        Members e(*env, where + ".env");
        e.Get("attack", ins.env.attack);
        e.Get("decay", ins.env.decay);
        e.Get("sustain", ins.env.sustain);
        e.Get("release", ins.env.release);
        e.Finish();
    }
    m.Get("vibratoRate", ins.vibratoRate);
    m.Get("vibratoDepth", ins.vibratoDepth);
    m.Get("vibratoDelay", ins.vibratoDelay);
    m.Get("pitchDrop", ins.pitchDrop);
    m.Get("pitchDropTime", ins.pitchDropTime);
    m.Get("tremoloRate", ins.tremoloRate);
    m.Get("tremoloDepth", ins.tremoloDepth);
    ins.wave = Choice(m, "wave", Wave::Sine,
                      {{"sine", Wave::Sine},
                       {"triangle", Wave::Triangle},
                       {"square", Wave::Square},
                       {"saw", Wave::Saw},
                       {"round", Wave::Round},
                       {"noise", Wave::Noise}});
    m.Get("roundness", ins.roundness);
    m.Get("detune", ins.detune);
    m.Get("breath", ins.breath);
    // Shared by "filter" and "noiseFilter", which differ in their fallback: none for the first,
    // highpass for the second.
    const std::initializer_list<std::pair<const char*, FilterMode>> filters = {
        {"none", FilterMode::None},
        {"lowpass", FilterMode::Lowpass},
        {"bandpass", FilterMode::Bandpass},
        {"highpass", FilterMode::Highpass}};
    ins.filter = Choice(m, "filter", FilterMode::None, filters);
    m.Get("cutoff", ins.cutoff);
    m.Get("resonance", ins.resonance);
    m.Get("cutoffEnv", ins.cutoffEnv);
    m.Get("cutoffDecay", ins.cutoffDecay);
    m.Get("keyTrack", ins.keyTrack);
    m.Get("ratio", ins.ratio);
    m.Get("index", ins.index);
    m.Get("indexDecay", ins.indexDecay);
    m.Get("indexSustain", ins.indexSustain);
    m.Get("ratio2", ins.ratio2);
    m.Get("index2", ins.index2);
    m.Get("index2Decay", ins.index2Decay);
    m.Get("sustainTime", ins.sustainTime);
    m.Get("brightness", ins.brightness);
    m.Get("pickPosition", ins.pickPosition);
    if (const json* n = m.Find("note")) ins.note = NoteValue(m, *n, "note");
    m.Get("toneLevel", ins.toneLevel);
    m.Get("toneDecay", ins.toneDecay);
    m.Get("noiseLevel", ins.noiseLevel);
    m.Get("noiseDecay", ins.noiseDecay);
    ins.noiseFilter = Choice(m, "noiseFilter", FilterMode::Highpass, filters);
    m.Get("noiseCutoff", ins.noiseCutoff);
    m.Get("noiseQ", ins.noiseQ);
    m.Get("formantShift", ins.formantShift);
    m.Get("aspiration", ins.aspiration);
    // Must stay below the last read. A misspelt name is therefore reported before a value out of
    // range.
    m.Finish();

    // Written as !(v > 0) so that a NaN fails too. The checks see defaults as well as read values:
    // a default of zero for one of these would reject each instrument that omits it.
    const auto positive = [&](double v, const char* what) {
        if (!(v > 0.0)) m.Fail(std::string(what) + " must be positive");
    };
    positive(ins.env.decay, "env.decay");
    positive(ins.env.release, "env.release");
    positive(ins.pitchDropTime, "pitchDropTime");
    positive(ins.cutoffDecay, "cutoffDecay");
    positive(ins.indexDecay, "indexDecay");
    positive(ins.index2Decay, "index2Decay");
    positive(ins.sustainTime, "sustainTime");
    positive(ins.toneDecay, "toneDecay");
    positive(ins.noiseDecay, "noiseDecay");
    positive(ins.formantShift, "formantShift");
    if (ins.env.attack < 0.0) m.Fail("env.attack must not be negative");
    if (ins.env.sustain < 0.0 || ins.env.sustain > 1.0) m.Fail("env.sustain must be in 0..1");
    if (ins.pan < -1.0 || ins.pan > 1.0) m.Fail("pan must be in -1..1");
    if (ins.pickPosition < 0.0 || ins.pickPosition > 0.5) m.Fail("pickPosition must be in 0..0.5");
    if (ins.brightness < 0.0 || ins.brightness > 1.0) m.Fail("brightness must be in 0..1");
    return ins;
}

// Expects score.bpm and score.loop to be set and checked already: the delay in beats divides by
// the tempo, and a loudness target is refused for loops.
void ParseMix(const json& j, Score& score, const std::string& where) {
    Members m(j, where);
    if (const json* r = m.Find("reverb")) {
        Members rm(*r, where + ".reverb");
        rm.Get("size", score.mix.reverbSize);
        rm.Get("damp", score.mix.reverbDamp);
        rm.Get("predelay", score.mix.reverbPredelay);
        rm.Get("level", score.mix.reverbLevel);
        rm.Finish();
    }
    if (const json* d = m.Find("delay")) {
        Members dm(*d, where + ".delay");
        double beats = 0.0;
        dm.Get("beats", beats);
        // At 120 bpm, 0.75 beats become 0.75 * 60 / 120 = 0.375 s. "time" is read afterwards, so
        // it wins when both are given.
        if (beats > 0.0) score.mix.delayTime = beats * 60.0 / score.bpm;
        dm.Get("time", score.mix.delayTime);
        dm.Get("feedback", score.mix.delayFeedback);
        dm.Get("tone", score.mix.delayTone);
        dm.Finish();
        // The cap also bounds AmbienceTail: at 0.8 the echoes need about 31 repeats to fall by 60
        // dB, and near 1 the count grows without limit.
        if (score.mix.delayFeedback < 0.0 || score.mix.delayFeedback > 0.8)
            dm.Fail("feedback must be in 0..0.8, or the echoes never die");
    }
    m.Get("rms", score.mix.rmsDb);
    m.Get("ceiling", score.mix.ceilingDb);
    m.Get("peak", score.mix.peakDb);
    m.Get("trim", score.mix.trimDb);
    double loudness = 0.0;
    // loudnessDb is optional and its presence selects the loudness path in RenderScore, so it is
    // set only when the member exists. The 0.0 above is not a default.
    if (m.Find("loudness")) {
        m.Get("loudness", loudness);
        score.mix.loudnessDb = loudness;
    }
    m.Finish();
    if (score.mix.loudnessDb && score.loop)
        m.Fail("loudness is for one-shots; a loop has its rms target");
    if (score.mix.loudnessDb && (loudness > -3.0 || loudness < -40.0))
        m.Fail("loudness must be in -40..-3 dB(A)");
    if (score.mix.ceilingDb > -0.1 || score.mix.peakDb > -0.1)
        m.Fail("ceiling and peak must stay below -0.1 dBFS, or the file clips once encoded");
}

// Returns the index that notes store, which MixDown uses to look up the instrument. It stays valid
// because ParseScore fills the instrument list before any track or event is read.
int FindInstrument(const Score& score, const std::string& name, const Members& m) {
    for (std::size_t i = 0; i < score.instruments.size(); ++i)
        if (score.instruments[i].name == name) return static_cast<int>(i);
    m.Fail("no instrument named '" + name + "'");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tracks on the tempo grid
// ---------------------------------------------------------------------------------------------

struct Pattern {
    std::vector<std::string> tokens;  // with the bar lines
};

// Only splits the patterns into words. The words are parsed in ParseTrack, because the steps per
// bar depend on the track, so a pattern that no track plays is not checked beyond being text.
std::map<std::string, Pattern> ParsePatterns(const json& j, const std::string& where) {
    if (!j.is_object()) throw ScoreError(where + ": must be an object of named patterns");
    std::map<std::string, Pattern> patterns;
    for (auto it = j.begin(); it != j.end(); ++it) {
        Pattern p;
        const auto add = [&](const json& line) {
            if (!line.is_string())
                throw ScoreError(where + "." + it.key() + ": must be a string or strings");
            for (auto& w : SplitWords(line.get<std::string>())) p.tokens.push_back(w);
        };
        if (it->is_array())
            for (const json& line : *it) add(line);
        else
            add(*it);
        patterns.emplace(it.key(), std::move(p));
    }
    return patterns;
}

// Beat position after swing: the second eighth of every beat is pushed late by `swing` of an
// eighth, so a grid of any resolution swings the same way.
double SwingBeats(double beats, double swing) {
    const double whole = std::floor(beats);
    const double f = beats - whole;
    // `mid` is where the half beat lands. With swing 0.2 it is 0.6, so 3.5 becomes 3.6, 3.25
    // becomes 3.3 and 3.75 becomes 3.8: each half is stretched or squeezed evenly. Whole beats
    // stay put, and with swing below 0.9 the order of steps is kept.
    const double mid = 0.5 + 0.5 * swing;
    const double warped = f < 0.5 ? f * (mid / 0.5) : mid + (f - 0.5) * ((1.0 - mid) / 0.5);
    return whole + warped;
}

// Expands the track's patterns into one list of steps for the whole piece, then walks it and
// appends the notes to the score. Nothing is appended until the names and lengths have been
// checked.
void ParseTrack(const json& j, std::size_t trackIndex,
                const std::map<std::string, Pattern>& patterns, uint64_t seed, Score& score) {
    const std::string where = score.name + ": tracks[" + std::to_string(trackIndex) + "]";
    Members m(j, where);
    std::string instrumentName;
    m.Get("instrument", instrumentName);
    const int instrument = FindInstrument(score, instrumentName, m);
    int stepsPerBeat = score.stepsPerBeat;
    double velocityScale = 1.0, gate = 1.0, strum = 0.0, humanize = 0.0;
    int transpose = 0;
    m.Get("stepsPerBeat", stepsPerBeat);
    m.Get("velocity", velocityScale);
    m.Get("gate", gate);
    m.Get("strum", strum);
    m.Get("humanize", humanize);
    m.Get("transpose", transpose);
    const json* play = m.Find("play");
    m.Finish();
    // Guards the divisions and remainders below that use the step count.
    if (stepsPerBeat < 1) m.Fail("stepsPerBeat must be at least 1");
    if (gate <= 0.0 || gate > 1.0) m.Fail("gate must be in (0, 1]");
    if (!play || !play->is_array()) m.Fail("'play' must list pattern names");

    const int stepsPerBar = stepsPerBeat * score.beatsPerBar;
    std::vector<Step> steps;
    for (const json& entry : *play) {
        if (!entry.is_string()) m.Fail("'play' must list pattern names");
        std::string name = entry.get<std::string>();
        int repeat = 1;
        if (auto star = name.find('*'); star != std::string::npos) {
            // "verse*4" plays the pattern four times. atoi gives 0 when no number follows the
            // star, and the range check then rejects it.
            repeat = std::atoi(name.c_str() + star + 1);
            name.resize(star);
            if (repeat < 1) m.Fail("bad repeat count in '" + entry.get<std::string>() + "'");
        }
        auto it = patterns.find(name);
        if (it == patterns.end()) m.Fail("no pattern named '" + name + "'");
        const std::string pwhere = score.name + ": pattern '" + name + "'";
        std::vector<Step> one;
        for (const std::string& token : it->second.tokens) {
            if (token == "|") {
                // A bar line adds no step; it only checks the count so far. With 16 steps to a bar
                // it is accepted after 16 or 32 steps, not after 15.
                if (one.size() % static_cast<std::size_t>(stepsPerBar) != 0)
                    throw ScoreError(pwhere + ": bar line after step " +
                                     std::to_string(one.size()) + ", not on a bar of " +
                                     std::to_string(stepsPerBar) + " steps");
                continue;
            }
            one.push_back(ParseStep(token, pwhere));
        }
        // Whole bars only, so each repeat and each following pattern starts on a bar line and the
        // bar count in the error below is exact.
        if (one.empty() || one.size() % static_cast<std::size_t>(stepsPerBar) != 0)
            throw ScoreError(pwhere + ": " + std::to_string(one.size()) +
                             " steps is not a whole number of bars of " +
                             std::to_string(stepsPerBar) + " steps");
        for (int r = 0; r < repeat; ++r) steps.insert(steps.end(), one.begin(), one.end());
    }
    // A track must fill the whole piece: 8 bars of 16 steps need 128. A part that pauses writes
    // its rests out.
    const std::size_t wanted =
        static_cast<std::size_t>(score.bars) * static_cast<std::size_t>(stepsPerBar);
    if (steps.size() != wanted)
        m.Fail("plays " + std::to_string(steps.size() / static_cast<std::size_t>(stepsPerBar)) +
               " bars, the piece has " + std::to_string(score.bars));
    // Only the start of the track is refused: a later pattern may begin with '-' and carry on the
    // last note of the one before.
    if (!steps.empty() && steps.front().kind == StepKind::Hold)
        m.Fail("starts with '-' with nothing sounding");

    const Instrument& ins = score.instruments[static_cast<std::size_t>(instrument)];
    const double framesPerBeat = score.FramesPerBeat();
    // Computed from the step number each time rather than by adding up step lengths, so rounding
    // to frames never builds up over a long piece.
    const auto frameAt = [&](std::size_t step) {
        const double beats = static_cast<double>(step) / stepsPerBeat;
        return static_cast<int64_t>(std::llround(SwingBeats(beats, score.swing) * framesPerBeat));
    };
    // One generator per track, drawn from in step order. Changing the humanize of one track leaves
    // the others as they were.
    Rng jitter(MixSeed(seed, 0x7AC0000ull + trackIndex));

    // Emit the sounding step (if any) when its notes end at `endStep`.
    std::size_t openStep = 0;
    bool open = false;
    const auto close = [&](std::size_t endStep) {
        if (!open) return;
        open = false;
        const Step& s = steps[openStep];
        const int64_t start = frameAt(openStep);
        const int64_t end = frameAt(endStep);
        std::vector<double> pitches = s.pitches;
        if (pitches.empty()) pitches.push_back(ins.note);
        double velocity = s.velocity * velocityScale;
        // One draw for the whole chord, so its notes keep an equal velocity.
        if (humanize > 0.0) velocity *= 1.0 + humanize * jitter.Bipolar();
        for (std::size_t k = 0; k < pitches.size(); ++k) {
            Note n;
            n.instrument = instrument;
            // With a strum of 0.02 s the third note of a chord starts 2 * 0.02 * 48000 = 1920
            // frames after the first.
            const auto offset =
                static_cast<int64_t>(std::llround(strum * static_cast<double>(k) * kRate));
            n.start = start + offset;
            // The offset is taken off the length so that strummed notes end together: a span of
            // 24000 frames with gate 0.5 gives 12000, less 1920 leaves 10080. At least one frame
            // is kept when the strum outlasts the gate.
            n.length = std::max<int64_t>(
                1, static_cast<int64_t>(std::llround(static_cast<double>(end - start) * gate)) -
                       offset);
            n.pitch = pitches[k] + transpose;
            // A negative velocity would turn the waveform upside down in MixDown instead of making
            // it quieter.
            n.velocity = std::max(0.0, velocity);
            // The place in the chord, the step and the track start at bits 0, 8 and 40, so notes
            // do not share an input to MixSeed while a chord has at most 256 notes.
            n.seed = MixSeed(seed, (trackIndex << 40) ^ (openStep << 8) ^ k);
            score.notes.push_back(std::move(n));
        }
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        switch (steps[i].kind) {
            case StepKind::Hold:
                break;
            case StepKind::Rest:
                close(i);
                break;
            case StepKind::Notes:
                close(i);
                openStep = i;
                open = true;
                break;
        }
    }
    // Closes the last note at the end of the piece, which falls on a whole beat and so is not
    // moved by swing.
    close(steps.size());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Timed events
// ---------------------------------------------------------------------------------------------

void ParseEvent(const json& j, std::size_t index, uint64_t seed, Score& score) {
    const std::string where = score.name + ": events[" + std::to_string(index) + "]";
    Members m(j, where);
    std::string instrumentName;
    m.Get("instrument", instrumentName);
    Note n;
    n.instrument = FindInstrument(score, instrumentName, m);
    const Instrument& ins = score.instruments[static_cast<std::size_t>(n.instrument)];
    double at = 0.0, length = 0.1;
    m.Get("at", at);
    m.Get("length", length);
    m.Get("velocity", n.velocity);
    // The pitch starts from the instrument's note, is replaced by "note" if given, and is then
    // shifted: 50 cents add half a semitone. The shift must come last, since NoteValue's result
    // overwrites the pitch.
    n.pitch = ins.note;
    if (const json* note = m.Find("note")) n.pitch = NoteValue(m, *note, "note");
    double detune = 0.0;  // cents, for pitches between the keys (bird calls)
    m.Get("cents", detune);
    n.pitch += detune / 100.0;
    if (const json* bend = m.Find("bend")) {
        if (!bend->is_array()) m.Fail("'bend' must be a list of [at, semitones] pairs");
        for (const json& p : *bend) {
            // The size is tested before p[0] and p[1] are touched: reading past the end of a const
            // JSON array is undefined.
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                m.Fail("'bend' must be a list of [at, semitones] pairs");
            n.bend.push_back({p[0].get<double>(), p[1].get<double>()});
        }
    }
    if (const json* vowels = m.Find("vowels")) {
        const auto check = [&](char c) {
            if (std::string_view("aeioumn").find(c) == std::string_view::npos)
                m.Fail(std::string("unknown vowel '") + c + "' (a e i o u m n)");
            return c;
        };
        if (vowels->is_string()) {
            // Evenly spread over the note: "mia" is m at the start, i in the middle, a at the end.
            const std::string text = vowels->get<std::string>();
            for (std::size_t i = 0; i < text.size(); ++i)
                n.vowels.push_back({text.size() == 1 ? 0.0
                                                     : static_cast<double>(i) /
                                                           static_cast<double>(text.size() - 1),
                                    check(text[i])});
        } else if (vowels->is_array()) {
            for (const json& p : *vowels) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_string() ||
                    p[1].get<std::string>().size() != 1)
                    m.Fail("'vowels' must be a string or a list of [at, \"vowel\"] pairs");
                n.vowels.push_back({p[0].get<double>(), check(p[1].get<std::string>()[0])});
            }
        } else {
            m.Fail("'vowels' must be a string or a list of [at, \"vowel\"] pairs");
        }
    }
    m.Finish();
    if (at < 0.0) m.Fail("'at' must not be negative");
    if (length <= 0.0) m.Fail("'length' must be positive");
    // Equal times are allowed. Lists of zero or one point pass, as the loop starts at 1.
    const auto ordered = [](const auto& points) {
        for (std::size_t i = 1; i < points.size(); ++i)
            if (points[i].at < points[i - 1].at) return false;
        return true;
    };
    if (!ordered(n.bend) || !ordered(n.vowels))
        m.Fail("bend and vowel points must be in time order");
    n.start = static_cast<int64_t>(std::llround(at * kRate));
    n.length = std::max<int64_t>(1, static_cast<int64_t>(std::llround(length * kRate)));
    // The seed follows the event's place in the list, so inserting an event changes the seeds of
    // those after it.
    n.seed = MixSeed(seed, 0xE0000000ull + index);
    score.notes.push_back(std::move(n));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The score
// ---------------------------------------------------------------------------------------------

int ParseNoteName(std::string_view text) {
    if (auto midi = TryNoteName(text)) return *midi;
    throw ScoreError("'" + std::string(text) + "' is not a note name");
}

// The order is fixed by what each part needs: tempo and loop first, then the instruments and the
// mix, then the patterns, then tracks and events, which look up what came before. The notes are
// sorted only when all are in.
Score ParseScore(std::string_view jsonText, std::string name) {
    Score score;
    score.name = std::move(name);
    json j;
    try {
        j = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw ScoreError(score.name + ": not valid JSON: " + e.what());
    }
    Members m(j, score.name);
    std::string description;
    // Read and dropped; without this Finish would reject the member.
    m.Get("description", description);
    int seed = 1;
    m.Get("seed", seed);
    m.Get("bpm", score.bpm);
    m.Get("beatsPerBar", score.beatsPerBar);
    m.Get("stepsPerBeat", score.stepsPerBeat);
    m.Get("bars", score.bars);
    m.Get("swing", score.swing);
    // A piece with bars loops unless "loop" says otherwise; a score without bars is a one-shot.
    score.loop = score.bars > 0;
    m.Get("loop", score.loop);
    if (score.bpm <= 0.0 || score.beatsPerBar < 1 || score.stepsPerBeat < 1 || score.bars < 0)
        m.Fail("bpm, beatsPerBar and stepsPerBeat must be positive, bars not negative");
    if (score.swing < 0.0 || score.swing >= 0.9) m.Fail("swing must be in 0..0.9");
    if (score.loop && score.bars == 0) m.Fail("a loop needs 'bars'");

    const json* instruments = m.Find("instruments");
    if (!instruments || !instruments->is_object() || instruments->empty())
        m.Fail("'instruments' must name at least one instrument");
    for (auto it = instruments->begin(); it != instruments->end(); ++it)
        score.instruments.push_back(
            ParseInstrument(it.key(), *it, score.name + ": instrument '" + it.key() + "'"));
    // The mix reads the tempo (delays in beats), which is known by now.
    if (const json* mix = m.Find("mix")) ParseMix(*mix, score, score.name + ": mix");

    std::map<std::string, Pattern> patterns;
    if (const json* p = m.Find("patterns")) patterns = ParsePatterns(*p, score.name + ": patterns");
    // A negative seed is accepted: the conversion wraps to a large unsigned value, the same on
    // each run.
    const auto useed = static_cast<uint64_t>(seed);
    if (const json* tracks = m.Find("tracks")) {
        if (!tracks->is_array()) m.Fail("'tracks' must be a list");
        if (score.bars == 0) m.Fail("tracks need 'bars'");
        for (std::size_t i = 0; i < tracks->size(); ++i)
            ParseTrack((*tracks)[i], i, patterns, useed, score);
    }
    if (const json* events = m.Find("events")) {
        if (!events->is_array()) m.Fail("'events' must be a list");
        for (std::size_t i = 0; i < events->size(); ++i) ParseEvent((*events)[i], i, useed, score);
    }
    m.Finish();
    if (score.notes.empty()) m.Fail("has no notes");
    if (score.loop) {
        // Uses the same rounding as the step positions in ParseTrack, so an unstrummed note held
        // to the end of the last bar with gate 1 ends exactly on loopFrames.
        score.loopFrames = static_cast<int64_t>(std::llround(
            static_cast<double>(score.bars * score.beatsPerBar) * score.FramesPerBeat()));
        // Notes may ring past the end, and Fold wraps them round, but each must start inside the
        // loop.
        for (const Note& n : score.notes)
            if (n.start >= score.loopFrames) m.Fail("an event starts after the end of the loop");
    }
    // Voices render in start order; the order of equal starts stays as written.
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    return score;
}

Score LoadScore(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScoreError(path + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // The file name without its folders becomes the score's name, which prefixes the error
    // messages.
    std::string name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    return ParseScore(text.str(), name);
}

}  // namespace assetgen
