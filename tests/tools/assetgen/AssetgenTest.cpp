// The asset generator: reading scores, rendering loops and one-shots, packing atlases.
//
// [SECTION] Note names
// [SECTION] Tracks on the grid: timing, holds, chords, swing
// [SECTION] Mistakes in a source are reported, not rendered
// [SECTION] Loops: exact length, the tail wrapped into the start, the ceiling held
// [SECTION] One-shots and determinism
// [SECTION] Atlases
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Atlas.h"
#include "Loudness.h"
#include "Render.h"
#include "Score.h"
#include "engine/render/SpriteAtlas.h"

namespace assetgen {
namespace {

// A one-instrument score around `body` (the members after the instrument table).
std::string WithSine(const std::string& body,
                     const std::string& instrument = R"({"kind": "tone"})") {
    // The body goes in without outer braces and without a comma at either end. With "bars": 1 as
    // the body, the result is {"instruments": {"s": {"kind": "tone"}}, "bars": 1}.
    return R"({"instruments": {"s": )" + instrument + "}, " + body + "}";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Note names
// ---------------------------------------------------------------------------------------------

TEST(AssetgenNotes, NamesGiveMidiNumbers) {
    // The number is 12 * (octave + 1) plus the semitone within the octave: F#3 gives 48 + 6 = 54.
    // The octave belongs to the letter, not to the sounding pitch, so Cb4 is one below C4, 59, and
    // E#4 equals F4, 65.
    const std::pair<const char*, int> cases[] = {
        {"C4", 60}, {"A4", 69},  {"F#3", 54}, {"Bb5", 82},
        {"C-1", 0}, {"G9", 127}, {"E#4", 65}, {"Cb4", 59},
    };
    for (const auto& [name, midi] : cases) EXPECT_EQ(ParseNoteName(name), midi) << name;
}

TEST(AssetgenNotes, MalformedNamesAreRejected) {
    // The last two are well formed as letter and octave but out of range: G#9 would be 128 and C11
    // would be 144, past the 127 of G9. The lower-case c4 shows that case matters.
    for (const char* bad : {"", "C", "H4", "c4", "C4x", "#4", "G#9", "C11"})
        EXPECT_THROW(ParseNoteName(bad), ScoreError) << "'" << bad << "'";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Tracks on the grid: timing, holds, chords, swing
// ---------------------------------------------------------------------------------------------

TEST(AssetgenTracks, StepsHoldsAndRestsBecomeNotesOnTheGrid) {
    // 120 bpm, one step per beat: a beat is 24000 frames.
    const Score s = ParseScore(WithSine(R"("bpm": 120, "stepsPerBeat": 1, "bars": 1,
        "patterns": {"p": "C4 - . E4:0.5 |"}, "tracks": [{"instrument": "s", "play": ["p"]}])"),
                               "t");
    // The '-' holds C4 for a second step, 2 * 24000 = 48000 frames. The '.' is a rest, so step 2
    // adds no note, and E4 starts at step 3, frame 72000, with the velocity written after its
    // colon.
    ASSERT_EQ(s.notes.size(), 2u);
    EXPECT_EQ(s.notes[0].pitch, 60);
    EXPECT_EQ(s.notes[0].start, 0);
    EXPECT_EQ(s.notes[0].length, 48000);
    EXPECT_EQ(s.notes[1].pitch, 64);
    EXPECT_EQ(s.notes[1].start, 72000);
    EXPECT_EQ(s.notes[1].length, 24000);
    EXPECT_DOUBLE_EQ(s.notes[1].velocity, 0.5);
    // The source has no "loop" member; with its length given in bars it comes out as a loop. Four
    // beats of 24000 frames make the 96000.
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loopFrames, 96000);
}

TEST(AssetgenTracks, ChordsStrumUpwardsAndGateShortensNotes) {
    const Score s = ParseScore(WithSine(R"("bpm": 120, "stepsPerBeat": 1, "bars": 1,
        "patterns": {"p": "E4+C4+G4 . . ."},
        "tracks": [{"instrument": "s", "play": ["p"], "strum": 0.01, "gate": 0.5, "transpose": 12}])"),
                               "t");
    ASSERT_EQ(s.notes.size(), 3u);
    // The chord is written E4, C4, G4 but comes out sorted by pitch, each note raised by the
    // transpose of 12: 60, 64, 67 become 72, 76, 79.
    const double pitches[] = {72, 76, 79};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s.notes[k].pitch, pitches[k]);
        // A strum of 0.01 s is 480 frames at 48000 per second, so the notes start at 0, 480 and
        // 960.
        EXPECT_EQ(s.notes[k].start, static_cast<int64_t>(480 * k));
        // The gate halves the step of 24000 to 12000. Later notes lose what the strum delayed them
        // by, 12000, 11520 and 11040 frames, so the whole chord stops together at frame 12000.
        EXPECT_EQ(s.notes[k].length, 12000 - static_cast<int64_t>(480 * k));
    }
}

TEST(AssetgenTracks, SwingDelaysTheOffbeatEighthsOnly) {
    const Score s =
        ParseScore(WithSine(R"("bpm": 120, "stepsPerBeat": 2, "beatsPerBar": 1, "bars": 1,
        "swing": 0.5, "patterns": {"p": "x x"}, "tracks": [{"instrument": "s", "play": ["p"]}])"),
                   "t");
    ASSERT_EQ(s.notes.size(), 2u);
    EXPECT_EQ(s.notes[0].start, 0);
    // The second eighth moves from half the beat to three quarters of it.
    EXPECT_EQ(s.notes[1].start, 18000);
    // A note reaches to the swung start of the next step, not to the even grid: 12000 frames plus
    // the delay of 6000. Keeping the length at 12000 would leave a gap before the second note.
    EXPECT_EQ(s.notes[0].length, 18000);
}

TEST(AssetgenTracks, RepeatsAndPatternListsFillThePiece) {
    const Score s = ParseScore(WithSine(R"("bars": 3, "stepsPerBeat": 1,
        "patterns": {"a": "x . . .", "b": ["x . . . |", "x x x x"]},
        "tracks": [{"instrument": "s", "play": ["a*1", "b"]}])"),
                               "t");
    // Pattern a played once gives one hit in one bar. Pattern b, a list whose strings are joined,
    // gives 1 + 4 hits in two bars. Together they fill the three bars with six notes.
    EXPECT_EQ(s.notes.size(), 6u);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Mistakes in a source are reported, not rendered
// ---------------------------------------------------------------------------------------------

TEST(AssetgenErrors, EachMistakeNamesItsPlace) {
    const std::string track = R"("tracks": [{"instrument": "s", "play": ["p"]}])";
    // Each row pairs a source with a part of the message it must cause. A row should hold one
    // mistake only, since the exception ends the parse and an earlier mistake would hide the one
    // being tested. The sources give "stepsPerBeat" where a bar has to be four steps long.
    const std::pair<std::string, std::string> cases[] = {
        {WithSine(R"("bars": 1, "patterns": {"p": "x . | . . . . . . . . . . . . . ."}, )" + track),
         "bar line after step 2"},
        {WithSine(R"("bars": 1, "patterns": {"p": "x . ."}, )" + track),
         "not a whole number of bars"},
        {WithSine(R"("bars": 2, "stepsPerBeat": 1, "patterns": {"p": "x . . ."}, )" + track),
         "plays 1 bars, the piece has 2"},
        {WithSine(R"("bars": 1, "stepsPerBeat": 1, "patterns": {"p": "- . . ."}, )" + track),
         "starts with '-'"},
        {WithSine(R"("bars": 1, "stepsPerBeat": 1, "patterns": {"p": "Q4 . . ."}, )" + track),
         "'Q4' is not a note"},
        {WithSine(R"("bars": 1, "stepsPerBeat": 1, "patterns": {"q": "x . . ."}, )" + track),
         "no pattern named 'p'"},
        {WithSine(R"("events": [{"instrument": "t", "length": 0.1}])"), "no instrument named 't'"},
        {WithSine(R"("events": [{"instrument": "s", "length": 0.1}])",
                  R"({"kind": "tone", "gian": 1})"),
         "unknown member 'gian'"},
        {WithSine(R"("events": [{"instrument": "s"}])", R"({"kind": "flute"})"),
         "no option 'flute'"},
        {WithSine(R"("events": [{"instrument": "s", "vowels": "ax"}])"), "unknown vowel 'x'"},
        {WithSine(R"("events": [{"instrument": "s"}], "mix": {"peak": 0})"), "below -0.1 dBFS"},
        {WithSine(R"("loop": true, "events": [{"instrument": "s"}])"), "a loop needs 'bars'"},
        {WithSine(R"("bars": 1, "events": [{"instrument": "s", "at": 2.5}])"),
         "after the end of the loop"},
        {WithSine(
             R"("bars": 1, "loop": true, "mix": {"loudness": -12}, "events": [{"instrument": "s"}])"),
         "loudness is for one-shots"},
        {WithSine(R"("events": [{"instrument": "s"}], "mix": {"loudness": 0})"),
         "loudness must be in -40..-3"},
        {"{\"instruments\": ", "not valid JSON"},
    };
    for (const auto& [source, message] : cases) {
        SCOPED_TRACE(message);
        try {
            ParseScore(source, "case");
            // Reached only when ParseScore returns normally, which means the mistake went
            // unnoticed. An exception of another type is not caught below and fails the test as
            // well, so even broken JSON has to arrive as a ScoreError.
            ADD_FAILURE() << "accepted";
        } catch (const ScoreError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the very start, so this tests
            // that the message begins with the source name passed to ParseScore.
            EXPECT_EQ(std::string(e.what()).rfind("case", 0), 0u)
                << "names the source: " << e.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Loops: exact length, the tail wrapped into the start, the ceiling held
// ---------------------------------------------------------------------------------------------

double MaxAbs(const std::vector<float>& s, std::size_t from, std::size_t to) {
    // The bounds are sample indices, not frames: the channels are interleaved, so frame n starts
    // at index 2 * n. An empty range gives 0.
    double m = 0.0;
    for (std::size_t i = from; i < to; ++i) m = std::max(m, static_cast<double>(std::abs(s[i])));
    return m;
}

TEST(AssetgenLoops, WhatRingsPastTheEndSoundsUnderTheStart) {
    // Two bars; nothing starts in the first, and one long bell starts on the last beat.
    const Score s = ParseScore(
        WithSine(R"("bpm": 120, "stepsPerBeat": 1, "bars": 2,
        "mix": {"reverb": {"level": 0}},
        "patterns": {"p": ". . . . | . . . A4 |"}, "tracks": [{"instrument": "s", "play": ["p"]}])",
                 R"({"kind": "fm", "ratio": 2, "env": {"decay": 3, "sustain": 0, "release": 1}})"),
        "t");
    // The bell starts on beat 7, frame 168000, and its one beat ends at frame 192000, exactly the
    // end of the loop. The release of one second can therefore sound only under the start. The
    // reverb level is 0, so whatever is heard there comes from the bell itself.
    const Rendered r = RenderScore(s);
    // Two bars of four beats at 24000 frames each. The tail must not lengthen the piece, or the
    // loop would drift off its beat.
    ASSERT_EQ(r.frames, 192000);
    ASSERT_EQ(r.samples.size(), 192000u * 2);
    // The bell's tail fills the start of the loop...
    EXPECT_GT(MaxAbs(r.samples, 0, 2 * 4800), 0.05);
    // ...and the last frame runs into the first as smoothly as any two neighbours.
    const double seam = std::abs(r.samples[0] - r.samples[r.samples.size() - 2]);
    // The yardstick for the seam is the largest jump between neighbouring frames in the first 200.
    // The stride of 2 stays within one channel, just as the seam compares index 0 with size - 2,
    // the same channel of the last frame; size - 1 would belong to the other one.
    double step = 0.0;
    for (std::size_t i = 2; i < 2 * 200; i += 2)
        step = std::max(step, static_cast<double>(std::abs(r.samples[i] - r.samples[i - 2])));
    EXPECT_LE(seam, 1.5 * step + 1e-6);
}

TEST(AssetgenLoops, LoudnessTargetAndCeilingAreMet) {
    // Asking for a very loud loop forces the limiter to work.
    const Score s = ParseScore(
        WithSine(R"("bpm": 120, "stepsPerBeat": 1, "bars": 1, "mix": {"rms": -4, "ceiling": -3},
        "patterns": {"p": "C4 . C5+G5 ."}, "tracks": [{"instrument": "s", "play": ["p"]}])",
                 R"({"kind": "drum", "toneDecay": 0.3})"),
        "t");
    const Rendered r = RenderScore(s);
    // A ceiling of -3 dB is an amplitude of about 0.708. The peak may stay below it but not pass
    // it, apart from rounding.
    EXPECT_LE(r.peak, std::pow(10.0, -3.0 / 20.0) + 1e-6);
    // The reduction is a negative number of decibels, so "less than -1" means that more than 1 dB
    // was taken off at the deepest point. With the share below, it proves that the limiter acted
    // and that the peak was not low by chance.
    EXPECT_LT(r.maxReductionDb, -1.0);
    EXPECT_GT(r.limitedShare, 0.0);
    // The gain that the limiter takes off wraps around the seam too: no step in the gain.
    EXPECT_LT(std::abs(r.samples[0] - r.samples[r.samples.size() - 2]), 0.05);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] One-shots and determinism
// ---------------------------------------------------------------------------------------------

TEST(AssetgenOneShots, AreNormalisedToThePeakAndStartAndEndInSilence) {
    const Score s = ParseScore(WithSine(R"("mix": {"peak": -6, "reverb": {"level": 0}}, "events": [
        {"instrument": "s", "at": 0, "note": "A5", "length": 0.1, "bend": [[0, -12], [1, 0]]}])"),
                               "t");
    // Without "bars" there is no loop length, so the piece is a one-shot.
    EXPECT_FALSE(s.loop);
    const Rendered r = RenderScore(s);
    // Without a loudness target, "peak" is a level to reach, not just a limit: the result must sit
    // at -6 dB from both sides.
    EXPECT_NEAR(GainToDb(r.peak), -6.0, 1e-6);
    // Compared with exact zero, because a first or last sample away from silence would be heard as
    // a click.
    EXPECT_EQ(r.samples.front(), 0.0f);
    EXPECT_EQ(r.samples.back(), 0.0f);
    // Held 0.1 s, released over 0.1 s, trimmed once it has died: well under half a second.
    EXPECT_LT(r.frames, kRate / 2);
    // The lower bound is the held 0.1 s, 4800 frames: trimming may remove the silence after the
    // note but not the note.
    EXPECT_GT(r.frames, kRate / 10);
}

// A sine at `hz` and `dbfs` for `seconds`, in both channels.
std::vector<float> Sine(double hz, double dbfs, double seconds) {
    std::vector<float> out;
    // The cast drops a fraction of a frame.
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        // The level sets the crest of the sine, not its RMS, which is about 3 dB lower. The
        // loudness cases below rely on this: a 1 kHz sine at -20 dBFS is expected to read -20.
        const auto v =
            static_cast<float>(DbToGain(dbfs) * std::sin(2.0 * 3.14159265358979 * hz *
                                                         static_cast<double>(i) / kRate));
        out.insert(out.end(), {v, v});
    }
    return out;
}

TEST(AssetgenLoudness, TheACurveFollowsTheStandardsTable) {
    // Frequency and the tabled weighting in dB; the filter stays close to it in the octaves
    // that matter and inside a class 1 meter's tolerance at the top (-6 dB at 12.5 kHz).
    const struct {
        double hz, db, tolerance;
    } cases[] = {
        {31.5, -39.4, 0.3}, {100, -19.1, 0.2}, {250, -8.6, 0.2},  {1000, 0.0, 0.01},
        {2000, 1.2, 0.2},   {4000, 1.0, 0.2},  {8000, -1.1, 1.0}, {12500, -4.3, 3.0},
    };
    // The A curve is defined relative to 1 kHz, so that row is held to 0.01 dB. The allowance
    // grows to 1 dB at 8 kHz and 3 dB at 12.5 kHz.
    for (const auto& c : cases) EXPECT_NEAR(AWeightingDb(c.hz), c.db, c.tolerance) << c.hz << " Hz";
}

TEST(AssetgenLoudness, TheLoudestStretchCountsAndShortSoundsReadQuieter) {
    // The 0.2 s case implies a window of 0.4 s: half of it is silent, and half the power is 10 *
    // log10(0.5), about -3 dB, hence -23. The 100 Hz case adds the weighting of -19.1 to -20.
    // Silence reads as a floor of -120, since its logarithm would be minus infinity.
    const struct {
        const char* what;
        std::vector<float> samples;
        double expected;
    } cases[] = {
        {"1 kHz at -20 dBFS", Sine(1000, -20, 1.0), -20.0},
        // Half the window: half the power.
        {"the same for 0.2 s", Sine(1000, -20, 0.2), -23.0},
        {"100 Hz at -20 dBFS weighs 19 dB less", Sine(100, -20, 1.0), -39.1},
        {"silence", std::vector<float>(2 * kRate, 0.0f), -120.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(LoudestWindowDbA(c.samples), c.expected, 0.1) << c.what;
    // A quiet second, then a loud tenth of it: the loud part decides.
    std::vector<float> mixed = Sine(1000, -40, 1.0);
    // The loud part lasts 0.4 s, one full window. A window lying over it alone reads -10, while
    // one that reaches back into the quiet second reads less.
    const std::vector<float> loud = Sine(1000, -10, 0.4);
    mixed.insert(mixed.end(), loud.begin(), loud.end());
    EXPECT_NEAR(LoudestWindowDbA(mixed), -10.0, 0.1);
}

TEST(AssetgenOneShots, ALoudnessTargetIsMetUnderTheCeilingByLimitingTheHits) {
    // A soft tone with one loud click on top: a peak target alone would leave the tone quiet.
    const std::string events = R"("events": [
        {"instrument": "s", "at": 0, "note": "A5", "length": 0.5, "velocity": 0.2},
        {"instrument": "click", "at": 0.1, "length": 0.01}])";
    // Written out in full because WithSine defines a single instrument, and the click needs its
    // own.
    const std::string instruments =
        R"({"instruments": {"s": {"kind": "tone"}, "click": {"kind": "drum", "gain": 1, "toneDecay": 0.005}}, )";
    // The same sounds are rendered for a low and a high target. At -8 the soft tone must come up
    // much further, while the click may still not pass the -1 dB peak.
    for (double target : {-20.0, -8.0}) {
        SCOPED_TRACE(target);
        // std::to_string writes -20.0 as -20.000000, which is a valid JSON number.
        const Score s =
            ParseScore(instruments + R"("mix": {"loudness": )" + std::to_string(target) +
                           R"(, "peak": -1, "reverb": {"level": 0}}, )" + events + "}",
                       "t");
        const Rendered r = RenderScore(s);
        EXPECT_NEAR(r.loudnessDbA, target, 0.1);
        // With a loudness target given, "peak" turns from a level to reach into a ceiling, so only
        // the upper side is checked.
        EXPECT_LE(GainToDb(r.peak), -1.0 + 1e-3);
        EXPECT_EQ(r.samples.front(), 0.0f);
        EXPECT_EQ(r.samples.back(), 0.0f);
    }
}

TEST(AssetgenOneShots, EveryKindOfVoiceSoundsAndTheSameSourceRendersTheSameSamples) {
    // One row for each kind of instrument, with tone twice to cover an oscillator and noise
    // through different filters. A new kind belongs in this list.
    const char* kinds[] = {
        R"({"kind": "tone", "wave": "saw", "filter": "lowpass", "detune": 5, "breath": 0.1})",
        R"({"kind": "tone", "wave": "noise", "filter": "bandpass", "keyTrack": 1})",
        R"({"kind": "fm", "ratio2": 3, "index2": 1})",
        R"({"kind": "pluck"})",
        R"({"kind": "drum", "noiseLevel": 0.5})",
        R"({"kind": "voice", "tremoloDepth": 0.3, "tremoloRate": 20})",
    };
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string source = WithSine(
            R"("events": [{"instrument": "s", "note": "C4", "length": 0.2, "vowels": "mia"}])",
            kind);
        // Parsing is repeated as well as rendering, so state carried over from either step would
        // show up as a difference.
        const Rendered a = RenderScore(ParseScore(source, "t"));
        const Rendered b = RenderScore(ParseScore(source, "t"));
        // Catches a voice that parses but renders silence, which would pass the comparison below
        // without trouble.
        EXPECT_GT(a.rmsDb, -40.0);
        // The samples must be equal exactly, with no tolerance, so noise has to come from the
        // source and its seed, not from a clock or a shared generator. A NaN fails here too, as it
        // never equals itself.
        EXPECT_EQ(a.samples, b.samples);
    }
}

TEST(AssetgenOneShots, TheSeedChangesTheNoise) {
    const auto render = [](int seed) {
        return RenderScore(ParseScore(
            WithSine(R"("seed": )" + std::to_string(seed) +
                         R"(, "events": [{"instrument": "s", "note": "C4", "length": 0.2}])",
                     R"({"kind": "pluck"})"),
            "t"));
    };
    const Rendered a = render(1), b = render(2);
    // Without these two checks, an empty render beside a full one would count as a difference.
    ASSERT_GT(a.frames, 0);
    ASSERT_GT(b.frames, 0);
    EXPECT_NE(a.samples, b.samples);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Atlases
// ---------------------------------------------------------------------------------------------

TEST(AssetgenAtlas, PicturesArePackedApartWithPaddingInsideTheTexture) {
    std::vector<AtlasPicture> pictures;
    // Widths grow from 40 to 224 while heights shrink from 200 to 64, so the packer has to fit
    // tall and wide pictures together. Only the sizes matter; no file of that name is needed.
    for (int i = 0; i < 9; ++i)
        pictures.push_back({"p" + std::to_string(i), "unused.svg", 40 + 23 * i, 200 - 17 * i});
    const int padding = 2;
    const AtlasLayout layout = PackAtlas(pictures, padding);
    ASSERT_EQ(layout.placements.size(), pictures.size());
    for (std::size_t i = 0; i < layout.placements.size(); ++i) {
        // The checks use the picture stored in each placement, so they hold even if the packer
        // changes the order of its input.
        const AtlasPlacement& a = layout.placements[i];
        EXPECT_GE(a.x, padding);
        EXPECT_GE(a.y, padding);
        EXPECT_LE(a.x + a.picture.width + padding, layout.width);
        EXPECT_LE(a.y + a.picture.height + padding, layout.height);
        for (std::size_t j = 0; j < i; ++j) {
            const AtlasPlacement& b = layout.placements[j];
            // Two rectangles are apart if one lies fully to the left of or above the other, with
            // the padding between them. A picture 40 wide at x = 2 needs its right neighbour at x
            // = 44 or beyond. Touching edges without padding would let texture filtering blend
            // neighbouring sprites.
            const bool apart =
                a.x + a.picture.width + padding <= b.x || b.x + b.picture.width + padding <= a.x ||
                a.y + a.picture.height + padding <= b.y || b.y + b.picture.height + padding <= a.y;
            EXPECT_TRUE(apart) << a.picture.name << " and " << b.picture.name;
        }
    }
}

TEST(AssetgenAtlas, TheSheetIsWhatTheEngineReads) {
    const AtlasLayout layout =
        PackAtlas({{"star", "s.svg", 64, 64}, {"button", "b.svg", 200, 80}}, 2);
    // A round trip: the JSON written by the generator goes straight into the engine's parser. The
    // callback supplies a plain texture of the layout's size, so no image file is involved.
    const engine::SpriteAtlasResult parsed = engine::SpriteAtlas::ParseJson(
        AtlasSheetJson(layout, "common.png"), [&](const std::string& texture) {
            EXPECT_EQ(texture, "common.png");
            return engine::Texture::Solid(layout.width, layout.height, 255, 255, 255);
        });
    ASSERT_TRUE(parsed) << parsed.error;
    ASSERT_NE(parsed.atlas->GetSprite("button"), nullptr);
    EXPECT_EQ(parsed.atlas->GetSprite("button")->rect.width, 200);
    EXPECT_EQ(parsed.atlas->GetSprite("star")->rect.height, 64);
}

TEST(AssetgenAtlas, PagesArePackedApartAndTheSheetNamesEachSpritesPage) {
    // The fifth member names the page. An empty name puts the picture on the main page.
    const std::vector<AtlasPage> pages = PackAtlasPages({{"logo", "l.svg", 300, 100, "title"},
                                                         {"start", "s.svg", 120, 120, "title"},
                                                         {"panel", "p.svg", 500, 600, "dialogs"},
                                                         {"dot", "d.svg", 10, 10, ""}},
                                                        2);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].name, "");  // the main page first, then by name
    EXPECT_EQ(pages[1].name, "dialogs");
    EXPECT_EQ(pages[2].name, "title");
    ASSERT_EQ(pages[2].layout.placements.size(), 2u);
    // Each page is as small as its own pictures allow, not as large as the whole set.
    EXPECT_LT(pages[2].layout.width * pages[2].layout.height,
              pages[1].layout.width * pages[1].layout.height);
    // The page name is joined to the base with a dash; for the main page both the dash and the
    // name drop out.
    EXPECT_EQ(PageFileName("menu", "title", ".png"), "menu-title.png");
    EXPECT_EQ(PageFileName("menu", "", ".svg"), "menu.svg");

    // Records each texture request. The comparison below thus proves that a page is loaded once,
    // in page order, although two sprites share the title page.
    std::vector<std::string> requested;
    const engine::SpriteAtlasResult parsed = engine::SpriteAtlas::ParseJson(
        AtlasSheetJson(pages, "menu"), [&](const std::string& texture) {
            requested.push_back(texture);
            // Finds the page through the same PageFileName the test checked above and gives the
            // texture that page's size. A name that fits no page gets a null pointer.
            for (const AtlasPage& page : pages)
                if (PageFileName("menu", page.name, ".png") == texture)
                    return engine::Texture::Solid(page.layout.width, page.layout.height, 255, 255,
                                                  255);
            return std::shared_ptr<engine::Texture>();
        });
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(requested,
              (std::vector<std::string>{"menu.png", "menu-dialogs.png", "menu-title.png"}));
    // These compare texture pointers: sprites of one page share one texture object, sprites of
    // different pages do not.
    EXPECT_EQ(parsed.atlas->GetSprite("logo")->texture, parsed.atlas->GetSprite("start")->texture);
    EXPECT_NE(parsed.atlas->GetSprite("logo")->texture, parsed.atlas->GetSprite("panel")->texture);
    EXPECT_EQ(parsed.atlas->GetSprite("dot")->texture->width(), pages[0].layout.width);
    EXPECT_EQ(parsed.atlas->GetSprite("panel")->rect.height, 600);

    // Only a main page: the sheet of one texture, as before pages existed.
    const std::vector<AtlasPage> single = PackAtlasPages({{"star", "s.svg", 64, 64}}, 2);
    // The overload for pages takes a base name and adds the extension itself, whereas the one for
    // a single layout takes the complete texture name. With just a main page both must give the
    // same text.
    EXPECT_EQ(AtlasSheetJson(single, "common"), AtlasSheetJson(single[0].layout, "common.png"));
    // Names are unique across pages, and pages are named plainly.
    EXPECT_THROW(PackAtlasPages({{"a", "a.svg", 10, 10, "x"}, {"a", "b.svg", 10, 10, "y"}}, 2),
                 std::runtime_error);
    // The space makes the page name unplain. Page names end up in file names, so they are checked
    // when packing.
    EXPECT_THROW(PackAtlasPages({{"a", "a.svg", 10, 10, "my page"}}, 2), std::runtime_error);
}

TEST(AssetgenAtlas, DuplicateOrUnplainNamesAndOversizedPicturesAreRejected) {
    EXPECT_THROW(PackAtlas({{"a", "a.svg", 10, 10}, {"a", "b.svg", 10, 10}}, 2),
                 std::runtime_error);
    // A quote inside a name would end the JSON string early; such names are refused, not escaped.
    EXPECT_THROW(PackAtlas({{"a\"b", "a.svg", 10, 10}}, 2), std::runtime_error);
    // The packing succeeds here; it is the space in the texture name that makes AtlasSheetJson
    // throw.
    EXPECT_THROW(AtlasSheetJson(PackAtlas({{"a", "a.svg", 10, 10}}, 2), "my texture.png"),
                 std::runtime_error);
    // One side beyond the size limit is enough, however small the other is.
    EXPECT_THROW(PackAtlas({{"huge", "h.svg", 5000, 10}}, 2), std::runtime_error);
    // An empty set is an error, not an empty atlas.
    EXPECT_THROW(PackAtlas({}, 2), std::runtime_error);
}

}  // namespace
}  // namespace assetgen
