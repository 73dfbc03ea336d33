// Score: what the synthesizer renders, read from a JSON sound source (game/assets/sound/).
//
// A score names its instruments (a kind plus parameters, see Instrument) and places notes,
// in one or both of two ways:
//
//   "tracks": tracker-style rows on a tempo grid, for music and for tuneful effects. A track
//             plays named patterns one after another; a pattern is a string of steps:
//               "C5"          a note (letter, optional # or b, octave; middle C is C4)
//               "C4+E4+G4"    several notes at once (a chord)
//               "x" / "o"     the instrument's own note, loud / soft (drums)
//               "-"           the previous step's notes keep sounding
//               "."           silence
//               "|"           a bar line: checked against the grid, otherwise ignored
//             A step may end in ":0.6" to set its velocity. Patterns are whole bars, and a
//             track's patterns must fill the piece exactly ("name*4" repeats one).
//   "events": notes at times in seconds ("at", "length", "note", "cents", "velocity"),
//             with optional pitch bends and vowel paths, for effects and voices.
//
// A looping score ("loop": true, the default when "bars" is given) is exactly `bars` bars
// long; whatever rings past its end is wrapped into its start by the renderer. A one-shot
// score ends when its last sound has died away.
//
// Parsing is strict: an unknown member, a bad note name, a pattern that is not whole bars or
// a bar line off the grid throws ScoreError naming the place, so a typo in a source fails
// the build instead of rendering a wrong sound.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Dsp.h"

namespace assetgen {

struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class InstrumentKind {
    Tone,   // oscillator (sine, triangle, square, saw, round, noise) with breath and a filter
    Fm,     // two-operator FM with a second modulator: bells, e-piano, marimba
    Pluck,  // plucked string (Karplus-Strong): guitar, banjo, koto
    Drum,   // pitched sine with a pitch drop, plus filtered noise: kick, snare, hats, blocks
    Voice,  // buzzy source through vowel formants: animal and character voices
};

enum class Wave { Sine, Triangle, Square, Saw, Round, Noise };

struct Envelope {
    double attack = 0.005;  // seconds, linear rise
    double decay = 0.2;     // seconds to fall most of the way (95 %) to the sustain level
    double sustain = 0.7;   // level while the note is held
    double release = 0.1;   // seconds from note end to silence
};

struct Instrument {
    std::string name;
    InstrumentKind kind = InstrumentKind::Tone;

    // Mix.
    double gain = 0.5;
    double pan = 0.0;      // -1 left .. 1 right
    double reverb = 0.15;  // send levels
    double delay = 0.0;
    Envelope env;
    int transpose = 0;  // semitones

    // Pitch and level movement (all kinds except Pluck follow the pitch ones).
    double vibratoRate = 5.0;
    double vibratoDepth = 0.0;   // cents
    double vibratoDelay = 0.15;  // seconds before the vibrato has faded in
    double pitchDrop = 0.0;      // semitones above the note at the attack, falling
    double pitchDropTime = 0.03;
    double tremoloRate = 0.0;
    double tremoloDepth = 0.0;  // 0..1

    // Tone.
    Wave wave = Wave::Sine;
    double roundness = 2.5;  // Round wave: 0.5 is nearly a sine, 8 nearly a square
    double detune = 0.0;     // cents of a second, detuned oscillator (0: none)
    double breath = 0.0;     // noise around the pitch, for flutes

    // Filter (Tone, Voice).
    FilterMode filter = FilterMode::None;
    double cutoff = 2000.0;
    double resonance = 0.7;
    double cutoffEnv = 0.0;    // extra cutoff at the attack, as a multiple of `cutoff`
    double cutoffDecay = 0.2;  // seconds
    double keyTrack = 0.0;     // 1: cutoff follows the pitch

    // FM.
    double ratio = 1.0;
    double index = 1.0;
    double indexDecay = 0.5;
    double indexSustain = 0.2;
    double ratio2 = 0.0;
    double index2 = 0.0;
    double index2Decay = 0.05;

    // Pluck.
    double sustainTime = 2.0;   // seconds for the string to fall by 60 dB
    double brightness = 0.6;    // 0 dull .. 1 bright
    double pickPosition = 0.2;  // along the string, 0..0.5

    // Drum.
    int note = 45;  // default MIDI note for "x" / "o" steps
    double toneLevel = 1.0;
    double toneDecay = 0.2;  // time constants, seconds
    double noiseLevel = 0.0;
    double noiseDecay = 0.05;
    FilterMode noiseFilter = FilterMode::Highpass;
    double noiseCutoff = 6000.0;
    double noiseQ = 0.7;

    // Voice.
    double formantShift = 1.0;  // >1: a smaller creature
    double aspiration = 0.05;   // breathy noise in the source
};

struct BendPoint {
    double at;         // fraction of the note's length, 0..1
    double semitones;  // offset from the note
};

struct VowelPoint {
    double at;   // fraction of the note's length
    char vowel;  // a e i o u, or m n for a closed, humming mouth
};

struct Note {
    int instrument = 0;
    int64_t start = 0;    // frames
    int64_t length = 0;   // frames the note is held (the release follows)
    double pitch = 60.0;  // MIDI number
    double velocity = 1.0;
    std::vector<BendPoint> bend;
    std::vector<VowelPoint> vowels;
    uint64_t seed = 0;
};

struct Mix {
    double reverbSize = 0.6;  // 0..1: decay of the room
    double reverbDamp = 0.4;  // 0..1: how fast the highs die in the room
    double reverbPredelay = 0.012;
    double reverbLevel = 1.0;
    double delayTime = 0.375;  // seconds ("delayBeats" in a score with a tempo)
    double delayFeedback = 0.3;
    double delayTone = 3500.0;  // low-pass of the echoes, Hz
    double rmsDb = -16.0;       // loops: loudness target
    double ceilingDb = -1.0;    // loops: the limiter's ceiling
    double peakDb = -1.0;       // one-shots: peak after normalisation
    double trimDb = -50.0;      // one-shots: the sound ends where it stays below this (re peak)
    // One-shots: when set, the loudness target in dB(A) of the loudest 0.4 s (Loudness.h)
    // instead of the peak target; the peak is then a ceiling that a limiter holds.
    std::optional<double> loudnessDb;
};

struct Score {
    std::string name;
    bool loop = false;
    // Tempo grid; meaningful when the score has tracks.
    double bpm = 120.0;
    int beatsPerBar = 4;
    int stepsPerBeat = 4;
    int bars = 0;
    double swing = 0.0;
    int64_t loopFrames = 0;  // the whole loop, when `loop`

    std::vector<Instrument> instruments;
    std::vector<Note> notes;
    Mix mix;

    double FramesPerBeat() const { return 60.0 * kRate / bpm; }
};

// MIDI number of a note name such as "C4" (60), "F#3", "Bb5"; throws ScoreError otherwise.
int ParseNoteName(std::string_view text);

// Reads a score from JSON text; `name` is used in messages and kept in the score.
Score ParseScore(std::string_view jsonText, std::string name);
Score LoadScore(const std::string& path);

}  // namespace assetgen
