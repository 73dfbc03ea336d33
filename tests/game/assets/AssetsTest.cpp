// The rendered assets, as the build left them beside the app, checked against what the game
// needs and against their sources.
//
// [SECTION] Helpers: the index, the sources, sample measurements
// [SECTION] The sound table: every identifier has a clip
// [SECTION] Music: long loops that join without a click
// [SECTION] Effects: short, prompt, balanced by loudness under their ceiling, ending in silence
// [SECTION] Pictures: every SVG rendered and loadable
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Loudness.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFormat.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// [SECTION] Helpers: the index, the sources, sample measurements
// ---------------------------------------------------------------------------------------------

const fs::path kAssets = FYNDLE_ASSETS_DIR;
const fs::path kSources = FYNDLE_ASSET_SOURCES;

json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return json::object();
    }
    return json::parse(in);
}

const json& Index() {
    static const json index = ReadJson(kAssets / "index.json");
    return index;
}

// The score a sound was rendered from.
json Source(const json& entry) {
    return ReadJson(kSources / entry.at("source").get<std::string>());
}

double Db(double gain) {
    return 20.0 * std::log10(std::max(gain, 1e-12));
}

struct Levels {
    double peak = 0.0;
    double rms = 0.0;
    double mean[2] = {0.0, 0.0};
};

Levels Measure(const engine::AudioClip& clip) {
    Levels l;
    const auto data = clip.data();
    const auto channels = static_cast<std::size_t>(clip.channels());
    double sum = 0.0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double s = data[i];
        l.peak = std::max(l.peak, std::abs(s));
        sum += s * s;
        l.mean[i % channels] += s;
    }
    l.rms = std::sqrt(sum / static_cast<double>(data.size()));
    for (double& m : l.mean) m /= static_cast<double>(clip.samples());
    return l;
}

// How much larger the step from the last frame to the first is than the largest step among the
// frames on either side of the seam. Music that continues across the seam gives about 1 or
// less; a cut-off tail or a missing wrap gives a jump many times the neighbours' steps.
double SeamRatio(std::span<const float> data, std::size_t channels) {
    const std::size_t frames = data.size() / channels;
    constexpr std::size_t kAround = 96;  // 2 ms each side
    double worst = 0.0;
    for (std::size_t c = 0; c < channels; ++c) {
        const auto at = [&](std::size_t frame) {
            return static_cast<double>(data[(frame % frames) * channels + c]);
        };
        const double seam = std::abs(at(0) - at(frames - 1));
        double neighbours = 1e-4;  // silence on both sides: any jump above this is a click
        for (std::size_t k = 1; k <= kAround; ++k) {
            neighbours = std::max(neighbours, std::abs(at(k) - at(k - 1)));
            neighbours = std::max(neighbours, std::abs(at(frames - k) - at(frames - k - 1)));
        }
        worst = std::max(worst, seam / neighbours);
    }
    return worst;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The sound table: every identifier has a clip
// ---------------------------------------------------------------------------------------------

struct SoundId {
    const char* id;
    bool music;
};

// Every identifier the game plays, with its kind.
constexpr SoundId kSoundTable[] = {
    {"title", true},
    {"neutral", true},
    {"east", true},
    {"west", true},
    {"button_main", false},
    {"button_cancel", false},
    {"button", false},
    {"chip_grab", false},
    {"chip_correct", false},
    {"game01_open", false},
    {"game01_correct", false},
    {"game01_wrong", false},
    {"game01_complete", false},
    {"game02_correct", false},
    {"game03_correct", false},
    {"game0101_mob", false},
    {"game0102_mob", false},
    {"game0103_mob", false},
    {"game0104_mob", false},
    {"game0105_mob", false},
};

engine::AudioClipPtr LoadSound(const char* id, bool music) {
    const json& table = Index().at(music ? "music" : "effects");
    if (!table.contains(id)) {
        ADD_FAILURE() << id << " is not in the " << (music ? "music" : "effects")
                      << " table of index.json";
        return nullptr;
    }
    return engine::AudioClip::Load(kAssets / table.at(id).at("file").get<std::string>());
}

TEST(AssetSounds, EveryIdentifierHasAStereoClipAtTheMixRateInTheRightTable) {
    for (const SoundId& s : kSoundTable) {
        SCOPED_TRACE(s.id);
        const json& entry = Index().at(s.music ? "music" : "effects").value(s.id, json());
        ASSERT_TRUE(entry.is_object());
        EXPECT_EQ(entry.at("loop").get<bool>(), s.music);
        // An identifier in both tables would be legal, but none of ours is.
        EXPECT_FALSE(Index().at(s.music ? "effects" : "music").contains(s.id));
        const engine::AudioClipPtr clip = LoadSound(s.id, s.music);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 2);
        EXPECT_EQ(clip->sourceRate(), engine::kAudioSampleRate);
        EXPECT_GT(clip->samples(), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Music: long loops that join without a click
// ---------------------------------------------------------------------------------------------

TEST(AssetMusic, LoopsAreAtLeastTwentySecondsAndAWholeNumberOfBars) {
    for (const SoundId& s : kSoundTable) {
        if (!s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, true);
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->length(), 20.0);
        const json score = Source(Index().at("music").at(s.id));
        const double beats = score.at("bars").get<double>() * score.value("beatsPerBar", 4);
        const double frames =
            beats * 60.0 / score.at("bpm").get<double>() * engine::kAudioSampleRate;
        EXPECT_EQ(clip->samples(), static_cast<std::size_t>(std::llround(frames)));
    }
}

TEST(AssetMusic, TheEndRunsIntoTheStartWithoutAClick) {
    for (const SoundId& s : kSoundTable) {
        if (!s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, true);
        ASSERT_NE(clip, nullptr);
        EXPECT_LT(SeamRatio(clip->data(), 2), 1.5);
    }
}

TEST(AssetMusic, SeamCheckCatchesACutThatDoesNotJoin) {
    // A 441 Hz tone cut a quarter period short ends near its crest while it starts near zero.
    const auto tone = [](double periods) {
        const auto frames = static_cast<std::size_t>(std::llround(periods * 48000.0 / 441.0));
        std::vector<float> data(frames * 2);
        for (std::size_t i = 0; i < frames; ++i)
            data[2 * i] = data[2 * i + 1] =
                static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 441.0 *
                                                  (static_cast<double>(i) + 0.25) / 48000.0));
        return data;
    };
    EXPECT_LT(SeamRatio(tone(441.0), 2), 1.5);
    EXPECT_GT(SeamRatio(tone(440.75), 2), 5.0);
}

TEST(AssetMusic, LevelsAreSensibleWithoutClippingOrOffset) {
    for (const SoundId& s : kSoundTable) {
        if (!s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, true);
        ASSERT_NE(clip, nullptr);
        const Levels l = Measure(*clip);
        EXPECT_LT(l.peak, 0.99);
        EXPECT_GT(Db(l.peak), -8.0);
        EXPECT_GT(Db(l.rms), -21.0);
        EXPECT_LT(Db(l.rms), -13.0);
        EXPECT_LT(std::abs(l.mean[0]), 0.002);
        EXPECT_LT(std::abs(l.mean[1]), 0.002);
        // No stretch of silence: every second of the loop has music in it.
        const auto data = clip->data();
        const std::size_t second = engine::kAudioSampleRate * 2;
        for (std::size_t from = 0; from + second <= data.size(); from += second) {
            double sum = 0.0;
            for (std::size_t i = from; i < from + second; ++i)
                sum += static_cast<double>(data[i]) * data[i];
            EXPECT_GT(Db(std::sqrt(sum / static_cast<double>(second))), -32.0)
                << "at " << from / second << " s";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Effects: short, prompt, balanced by loudness under their ceiling, ending in silence
// ---------------------------------------------------------------------------------------------

TEST(AssetEffects, AreShortTheFanfareAFewSeconds) {
    for (const SoundId& s : kSoundTable) {
        if (s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, false);
        ASSERT_NE(clip, nullptr);
        if (std::string(s.id) == "game01_complete") {
            EXPECT_GE(clip->length(), 2.0);
            EXPECT_LE(clip->length(), 3.5);
        } else {
            EXPECT_LE(clip->length(), 1.2);
            EXPECT_GE(clip->length(), 0.05);
        }
    }
}

// The "mix" member of an effect's source.
json MixOf(const SoundId& s) {
    return Source(Index().at("effects").at(s.id)).value("mix", json::object());
}

TEST(AssetEffects, PeakStaysUnderTheCeilingTheSourceAsksForAndNeverClips) {
    for (const SoundId& s : kSoundTable) {
        if (s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, false);
        ASSERT_NE(clip, nullptr);
        const json mix = MixOf(s);
        const double ceiling = mix.value("peak", -1.0);
        const Levels l = Measure(*clip);
        // Balanced by loudness, the peak is a ceiling; otherwise the level itself.
        if (mix.contains("loudness"))
            EXPECT_LE(Db(l.peak), ceiling + 0.05);
        else
            EXPECT_NEAR(Db(l.peak), ceiling, 0.05);
        EXPECT_LT(l.peak, 0.99);
        EXPECT_LT(std::abs(l.mean[0]), 0.01);
        EXPECT_LT(std::abs(l.mean[1]), 0.01);
    }
}

// Interleaved stereo of a clip, as the generator's meter takes it.
std::vector<float> Stereo(const engine::AudioClip& clip) {
    const auto data = clip.data();
    if (clip.channels() == 2) return {data.begin(), data.end()};
    std::vector<float> out;
    for (float v : data) out.insert(out.end(), {v, v});
    return out;
}

TEST(AssetEffects, AreBalancedByLoudnessWithTheFanfareOnTop) {
    double fanfare = -120.0, loudestOther = -120.0;
    for (const SoundId& s : kSoundTable) {
        if (s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, false);
        ASSERT_NE(clip, nullptr);
        const json mix = MixOf(s);
        ASSERT_TRUE(mix.contains("loudness")) << "every effect is balanced";
        const double loudness = assetgen::LoudestWindowDbA(Stereo(*clip));
        // 16-bit rounding and the limiter's last correction leave a little.
        EXPECT_NEAR(loudness, mix.at("loudness").get<double>(), 0.5);
        if (std::string(s.id) == "game01_complete")
            fanfare = loudness;
        else
            loudestOther = std::max(loudestOther, loudness);
    }
    // The stage clear is the loudest moment, clearly above a found pair and the mascots' cries.
    EXPECT_GE(fanfare - loudestOther, 2.0);
}

TEST(AssetEffects, StartAtOnceFromSilenceAndEndInSilence) {
    for (const SoundId& s : kSoundTable) {
        if (s.music) continue;
        SCOPED_TRACE(s.id);
        const engine::AudioClipPtr clip = LoadSound(s.id, false);
        ASSERT_NE(clip, nullptr);
        const auto data = clip->data();
        const double peak = Measure(*clip).peak;
        EXPECT_LT(std::abs(data[0]), 0.01);
        EXPECT_LT(std::abs(data[1]), 0.01);
        EXPECT_LT(std::abs(data[data.size() - 1]), 0.001);
        EXPECT_LT(std::abs(data[data.size() - 2]), 0.001);
        // A tap must be answered at once: the sound is up within 10 ms.
        const std::size_t within = engine::kAudioSampleRate / 100 * 2;
        double early = 0.0;
        for (std::size_t i = 0; i < within && i < data.size(); ++i)
            early = std::max(early, static_cast<double>(std::abs(data[i])));
        EXPECT_GT(Db(early / peak), -30.0);
        // The last 5 ms are a fade, not a cut: far below the peak.
        const std::size_t tail = engine::kAudioSampleRate / 200 * 2;
        double last = 0.0;
        for (std::size_t i = data.size() - tail; i < data.size(); ++i)
            last = std::max(last, static_cast<double>(std::abs(data[i])));
        EXPECT_LT(Db(last / peak), -30.0);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pictures: every SVG rendered and loadable
// ---------------------------------------------------------------------------------------------

// Share of the pixels in a region (rows top to bottom) that are not fully transparent.
double Coverage(const engine::Texture& t, int x, int yTop, int w, int h) {
    std::size_t visible = 0;
    for (int y = yTop; y < yTop + h; ++y)
        for (int x0 = x; x0 < x + w; ++x0)
            if (t.pixels()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) +
                            static_cast<std::size_t>(x0)) *
                               4 +
                           3] > 0)
                ++visible;
    return static_cast<double>(visible) / static_cast<double>(w * h);
}

TEST(AssetPictures, EverySvgSourceIsInTheManifest) {
    std::set<std::string> listed;
    for (const auto& [name, image] : Index().at("images").items())
        listed.insert(image.at("source").get<std::string>());
    for (const auto& [name, atlas] : Index().at("atlases").items())
        for (const json& sprite : atlas.at("sprites"))
            listed.insert(sprite.at("source").get<std::string>());
    std::size_t svgs = 0;
    for (const auto& entry : fs::directory_iterator(kSources / "art")) {
        if (entry.path().extension() != ".svg") continue;
        ++svgs;
        EXPECT_TRUE(listed.count("art/" + entry.path().filename().string()))
            << entry.path() << " is never rendered";
    }
    EXPECT_GT(svgs, 0u);
}

TEST(AssetPictures, ImagesLoadAtTheirSizeWithSomethingDrawn) {
    ASSERT_FALSE(Index().at("images").empty());
    for (const auto& [name, image] : Index().at("images").items()) {
        SCOPED_TRACE(name);
        const auto texture =
            engine::Texture::Load((kAssets / image.at("file").get<std::string>()).string());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), image.at("width").get<int>());
        EXPECT_EQ(texture->height(), image.at("height").get<int>());
        EXPECT_GT(Coverage(*texture, 0, 0, texture->width(), texture->height()), 0.2);
    }
}

TEST(AssetPictures, AtlasesLoadWithEverySpriteDrawnInItsOwnRectangle) {
    ASSERT_FALSE(Index().at("atlases").empty());
    for (const auto& [name, entry] : Index().at("atlases").items()) {
        SCOPED_TRACE(name);
        const engine::SpriteAtlasPtr atlas =
            engine::SpriteAtlas::LoadJson((kAssets / entry.at("file").get<std::string>()).string());
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->spriteCount(), entry.at("sprites").size());
        // Sprites of one texture lie apart; an atlas's pages are textures of their own.
        std::vector<std::pair<const engine::Texture*, engine::Rect>> rects;
        for (const json& listed : entry.at("sprites")) {
            const std::string sprite = listed.at("name").get<std::string>();
            SCOPED_TRACE(sprite);
            const engine::SpritePtr s = atlas->GetSprite(sprite);
            ASSERT_NE(s, nullptr);
            const engine::Texture& t = *s->texture;
            const auto x = static_cast<int>(s->rect.x), w = static_cast<int>(s->rect.width);
            const auto h = static_cast<int>(s->rect.height);
            const int yTop = t.height() - static_cast<int>(s->rect.y) - h;  // rect is bottom-up
            EXPECT_GT(Coverage(t, x, yTop, w, h), 0.2);
            for (const auto& [page, other] : rects) {
                if (page != &t) continue;
                const bool apart =
                    s->rect.x + s->rect.width <= other.x || other.x + other.width <= s->rect.x ||
                    s->rect.y + s->rect.height <= other.y || other.y + other.height <= s->rect.y;
                EXPECT_TRUE(apart) << "overlaps another sprite";
            }
            rects.emplace_back(&t, s->rect);
        }
    }
}

}  // namespace
