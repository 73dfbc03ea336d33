// Loading textures from image files and sprite atlases from sheet descriptions.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"

namespace {
namespace fs = std::filesystem;

// Covers the way from files to sprites: PNGs are written into a temporary folder, loaded as
// textures and compared with known bytes or with SDL2_image's own decoding, and JSON sheets are
// cut into atlas sprites. Image tests use this fixture, which also captures the log so that load
// failures can be matched to their warnings. Most sheet tests need no files, since ParseJson takes
// a callback that supplies the textures. Pixel rows and sheet rectangles count from the top, while
// the sprites' rectangles count from the bottom.
class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_.emplace("render_test");
        dir = temp_->path();
        engine::Log::SetEnabled(true);
        // Old sinks go first, so that messages from here on reach the capture sink alone. TearDown
        // clears the list again and switches logging off, which keeps this setup out of later
        // tests.
        engine::Log::ClearSinks();
        engine::Log::AddSink(log);
    }
    void TearDown() override {
        temp_.reset();
        engine::Log::ClearSinks();
        engine::Log::SetEnabled(false);
    }

    // Writes a PNG with SDL's own writer, pixel (x, y) from the top left = colour(x, y).
    template <class F>
    std::string WritePng(const std::string& name, int w, int h, F colour) {
        // RGBA32 names a byte order, not a packed integer layout: memory holds R, G, B, A on
        // either endianness, so the four array bytes can be copied as they are.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        auto* bytes = static_cast<uint8_t*>(s->pixels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::array<uint8_t, 4> c = colour(x, y);
                // Rows are stepped by pitch, because a surface row may be longer than w * 4 bytes.
                std::copy(c.begin(), c.end(), bytes + y * s->pitch + x * 4);
            }
        std::string path = (dir / name).string();
        // A fatal ASSERT needs a function returning void, so a failed write is recorded here and
        // the path is returned all the same.
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        return path;
    }

    // Optional, so that the folder is made in SetUp and let go in TearDown rather than with the
    // fixture object.
    std::optional<testing_support::TempFolder> temp_;
    fs::path dir;
    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
};

TEST_F(ImageFileTest, LoadReadsRgbaRowsTopFirst) {
    std::string path = WritePng("gradient.png", 3, 2, [](int x, int y) {
        // Each channel follows its own rule, so swapped channels or rows show up. The colours must
        // also come back without being multiplied by alpha: at x = 2 red stays 200 although alpha
        // is 255 - 120 = 135.
        return std::array<uint8_t, 4>{uint8_t(x * 100), uint8_t(y * 200), 7, uint8_t(255 - x * 60)};
    });
    auto texture = engine::Texture::Load(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->name(), "gradient");
    const auto& p = texture->pixels();
    ASSERT_EQ(p.size(), 3u * 2u * 4u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::size_t i = static_cast<std::size_t>((y * 3 + x) * 4);
            EXPECT_EQ(p[i], x * 100);
            EXPECT_EQ(p[i + 1], y * 200);
            EXPECT_EQ(p[i + 2], 7);
            EXPECT_EQ(p[i + 3], 255 - x * 60);
        }
}

TEST_F(ImageFileTest, LoadFailureWarnsAndReturnsNull) {
    EXPECT_EQ(engine::Texture::Load((dir / "missing.png").string()), nullptr);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load opens the file.
    std::ofstream((dir / "junk.png").string()) << "not an image";
    EXPECT_EQ(engine::Texture::Load((dir / "junk.png").string()), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "missing.png"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "junk.png"));
}

// What SDL2_image makes of a file, as RGBA bytes: the reference of the engine's own decoder.
std::vector<uint8_t> DecodedBySdlImage(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    if (!loaded) return {};
    // IMG_Load may return a palette or 24-bit surface, depending on the file. Converting to RGBA32
    // gives the layout that Texture::pixels() uses, so the two vectors compare byte for byte.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    std::vector<uint8_t> out;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        // Only the w * 4 pixel bytes are taken; any padding up to the pitch would break the
        // comparison.
        out.insert(out.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
}

// Copies a PNG with a gAMA chunk (gamma times 100000) put right after its header chunk.
void WithGammaChunk(const std::string& from, const std::string& to, uint32_t gamma) {
    std::ifstream in(from, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 33 bytes are the 8-byte signature and the 25-byte header chunk: length 4, type 4,
    // data 13, checksum 4. The new chunk goes in at that point, ahead of any palette and image
    // data, as PNG requires for gAMA.
    ASSERT_GT(file.size(), 33u);
    std::string chunk = "gAMA";
    // PNG integers are big-endian, so the top byte goes first: 45455 is 0xb18f and becomes 00 00
    // b1 8f.
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(gamma >> shift & 0xff);
    uint32_t crc = 0xffffffffu;  // CRC-32 of the type and the data, as PNG chunks carry it
    for (const char c : chunk) {
        crc ^= static_cast<uint8_t>(c);
        // The subtraction yields all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only when a one bit is shifted out.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    // The explicit count keeps the leading zero bytes, at which a plain C string would end. The
    // length field covers the 4 data bytes only, not the type or the checksum.
    std::string bytes = std::string("\0\0\0\4", 4) + chunk;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(crc >> shift & 0xff);
    std::ofstream(to, std::ios::binary) << file.substr(0, 33) << bytes << file.substr(33);
}

TEST_F(ImageFileTest, PngsOfEveryKindDecodeAsSdlImageDecodesThem) {
    struct Kind {
        const char* name;
        Uint32 format;
    };
    for (const Kind& kind :
         {Kind{"rgb", SDL_PIXELFORMAT_RGB24}, Kind{"palette", SDL_PIXELFORMAT_INDEX8},
          Kind{"rgba", SDL_PIXELFORMAT_RGBA32}}) {
        // A width of 7 makes an RGB row 21 bytes long, not a multiple of four, so a decoder that
        // mixes up row length and pitch is caught.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, 7, 5, SDL_BITSPERPIXEL(kind.format), kind.format);
        if (s->format->palette) {
            SDL_Color colours[4] = {
                {10, 20, 30, 255}, {200, 100, 50, 255}, {0, 255, 0, 255}, {90, 90, 90, 255}};
            SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
        }
        auto* bytes = static_cast<uint8_t*>(s->pixels);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->pitch; ++x)
                bytes[y * s->pitch + x] =
                    static_cast<uint8_t>(s->format->palette ? (x + y) % 4 : x * 37 + y * 11);
        const std::string path = (dir / (std::string(kind.name) + ".png")).string();
        ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
        auto texture = engine::Texture::Load(path);
        ASSERT_NE(texture, nullptr) << kind.name;
        EXPECT_EQ(texture->pixels(), DecodedBySdlImage(path)) << kind.name;
        // The same file stating a gamma (linear, and the usual 1/2.2): still as SDL2_image has it.
        for (const uint32_t gamma : {100000u, 45455u}) {
            const std::string stated =
                (dir / (std::string(kind.name) + "-gamma-" + std::to_string(gamma) + ".png"))
                    .string();
            WithGammaChunk(path, stated, gamma);
            auto withGamma = engine::Texture::Load(stated);
            ASSERT_NE(withGamma, nullptr) << stated;
            EXPECT_EQ(withGamma->pixels(), DecodedBySdlImage(stated)) << stated;
            // Also equal to the file without the chunk: a stated gamma must not alter the pixels,
            // which agreement between the two decoders alone would not show.
            EXPECT_EQ(withGamma->pixels(), texture->pixels()) << stated;
        }
    }
}

TEST_F(ImageFileTest, PngPixelsDecodeWhenNeededAndCanLeaveMemoryAndComeBack) {
    std::string path = WritePng("checker.png", 4, 3, [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t((x + y) % 2 * 255), 40, uint8_t(x * 60), 200};
    });
    auto texture = engine::Texture::Load(path);
    ASSERT_NE(texture, nullptr);
    // The size is known from the header; the pixels are not decoded yet.
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_TRUE(texture->fileBacked());
    EXPECT_FALSE(texture->pixelsReady());
    // A copy, not a reference, because ReleasePixels below drops the texture's buffer and the
    // contents are compared again afterwards.
    const std::vector<uint8_t> first = texture->pixels();
    EXPECT_TRUE(texture->pixelsReady());
    EXPECT_EQ(first, DecodedBySdlImage(path));
    // Read after the first decode, so the later check covers just the release and the second
    // decode.
    const uint64_t version = texture->version();

    texture->ReleasePixels();
    EXPECT_FALSE(texture->pixelsReady());
    texture->Prefetch();  // on a worker; pixels() waits for it
    EXPECT_EQ(texture->pixels(), first);
    EXPECT_EQ(texture->version(), version);  // the same pixels: renderers keep their copies

    // Edited pixels are the texture's own from then on.
    texture->MutablePixels()[0] = 7;
    EXPECT_FALSE(texture->fileBacked());
    // Has to leave the pixels in place now, since the file could not give the edited byte back.
    texture->ReleasePixels();
    EXPECT_TRUE(texture->pixelsReady());
    EXPECT_EQ(texture->pixels()[0], 7);
}

TEST_F(ImageFileTest, ADecodeAheadStartsAtLoadAndABrokenPictureTurnsTransparent) {
    std::string good = WritePng("good.png", 2, 2, [](int, int) {
        return std::array<uint8_t, 4>{1, 2, 3, 4};
    });
    // A valid header over broken data: found out only when decoded.
    std::string broken = (dir / "broken.png").string();
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Starting at byte 40 leaves the signature and the header chunk, 33 bytes together,
        // untouched. The size still reads as 2x2 and Load returns a texture.
        for (std::size_t i = 40; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5a);
        std::ofstream(broken, std::ios::binary) << bytes;
    }
    // A static switch that affects every later Load, so it is turned off right after the two
    // loads, before an assertion can leave the test early.
    engine::Texture::SetDecodeAhead(true);
    auto a = engine::Texture::Load(good);
    auto b = engine::Texture::Load(broken);
    engine::Texture::SetDecodeAhead(false);
    ASSERT_TRUE(a && b);
    // Decoded on a worker without anyone asking for the pixels (a guard, not a timing: the
    // decode takes microseconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls pixelsReady() only. Calling pixels() here would bring about the decode itself and hide
    // a worker that never ran.
    while (!a->pixelsReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(a->pixelsReady());
    EXPECT_EQ(a->pixels(), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    // The size from the header is kept and the 2 * 2 * 4 bytes are all zero. Asking for the pixels
    // comes before the log check, because the fault is found only during the decode.
    EXPECT_EQ(b->pixels(), std::vector<uint8_t>(2 * 2 * 4, 0));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "broken.png"));
}

TEST_F(ImageFileTest, GreyscaleCopyUsesLuminanceAndKeepsAlpha) {
    auto t = engine::Texture::Solid(2, 2, 255, 0, 0, 100);
    const engine::Texture& g = t->Greyscale();
    // Red weighs 0.299 in the luminance: 0.299 * 255 = 76.2, stored as 76 in all three colour
    // channels.
    EXPECT_EQ(g.pixels()[0], 76);
    EXPECT_EQ(g.pixels()[1], 76);
    EXPECT_EQ(g.pixels()[2], 76);
    EXPECT_EQ(g.pixels()[3], 100);
    t->MutablePixels()[1] = 255;                 // first pixel now yellow
    // Greyscale() is called again because the edit outdates the earlier copy. The sum 225.9 must
    // round to 226, where truncating would give 225.
    EXPECT_EQ(t->Greyscale().pixels()[0], 226);  // 76.2 + 149.7
}

// A 40x20 texture for the sheets: the sheet's y counts from the top.
std::shared_ptr<engine::Texture> SheetTexture(const std::string&) {
    // The path is ignored, so any texture name in a sheet loads, and rectangles are checked
    // against 40x20.
    return engine::Texture::Solid(40, 20, 1, 2, 3);
}

TEST(SpriteAtlasJsonTest, ParsesRectsPivotsAndPixelsPerUnit) {
    const char* json = R"({
        "texture": "sheet.png", "ppu": 50,
        "sprites": {
            "top": {"x": 0, "y": 0, "w": 16, "h": 8},
            "low": {"x": 20, "y": 12, "w": 20, "h": 8, "pivot": [0, 1], "ppu": 100}
        }})";
    std::string requested;
    auto result = engine::SpriteAtlas::ParseJson(
        json,
        [&](const std::string& p) {
            requested = p;
            return SheetTexture(p);
        },
        "items");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(requested, "sheet.png");
    EXPECT_EQ(result.atlas->name(), "items");
    EXPECT_EQ(result.atlas->spriteCount(), 2u);
    auto top = result.atlas->GetSprite("top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rect, (engine::Rect{0, 12, 16, 8}));  // 20 - (0 + 8)
    // This sprite names neither pivot nor ppu, so it gets the centre and the sheet's own 50; "low"
    // below overrides both.
    EXPECT_EQ(top->pivot, (engine::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(top->pixelsPerUnit, 50);
    EXPECT_EQ(top->name, "top");
    auto low = result.atlas->GetSprite("low");
    ASSERT_NE(low, nullptr);
    // 20 - (12 + 8) = 0, so the sprite touches the bottom edge. Its pivot is taken as written and
    // not turned over like the rectangle.
    EXPECT_EQ(low->rect, (engine::Rect{20, 0, 20, 8}));
    EXPECT_EQ(low->pivot, (engine::Vec2{0, 1}));
    EXPECT_EQ(low->pixelsPerUnit, 100);
    EXPECT_EQ(low->texture, top->texture);
    EXPECT_EQ(result.atlas->GetSprite("absent"), nullptr);
}

TEST(SpriteAtlasJsonTest, RejectsBadSheetsNamingTheFault) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment that the error must contain. In the rectangle case 30 + 20 = 50
    // passes the width of 40. Page numbers count from zero, so 2 is too high for two pages, and 1
    // is too high for a sheet with a single "texture".
    const Case cases[] = {
        {"[1, 2]", "top level"},
        {"{oops", "not JSON"},
        {R"({"sprites": {}})", "\"texture\""},
        {R"({"texture": "t.png"})", "\"sprites\""},
        {R"({"texture": "t.png", "ppu": 0, "sprites": {}})", "\"ppu\""},
        {R"({"texture": "t.png", "sprites": {"a": {"x": 0, "y": 0, "w": 10}}})",
         "sprite 'a': missing \"h\""},
        {R"({"texture": "t.png", "sprites": {"a": {"x": "0", "y": 0, "w": 1, "h": 1}}})",
         "\"x\" must be a number"},
        {R"({"texture": "t.png", "sprites": {"a": {"x": 30, "y": 0, "w": 20, "h": 1}}})",
         "outside the texture"},
        {R"({"texture": "t.png", "sprites": {"a": {"x": 0, "y": 0, "w": 0, "h": 1}}})", "no size"},
        {R"({"texture": "t.png", "sprites": {"a": {"x": 0, "y": 0, "w": 1, "h": 1, "pivot": [1]}}})",
         "\"pivot\""},
        {R"({"texture": "t.png", "pages": ["t.png"], "sprites": {}})", "exactly one"},
        {R"({"pages": [], "sprites": {}})", "\"pages\""},
        {R"({"pages": ["a.png", 2], "sprites": {}})", "\"pages\""},
        {R"({"pages": ["a.png", "b.png"], "sprites": {"a": {"page": 2, "x": 0, "y": 0, "w": 1, "h": 1}}})",
         "sprite 'a': \"page\""},
        {R"({"pages": ["a.png"], "sprites": {"a": {"page": -1, "x": 0, "y": 0, "w": 1, "h": 1}}})",
         "\"page\""},
        {R"({"texture": "t.png", "sprites": {"a": {"page": 1, "x": 0, "y": 0, "w": 1, "h": 1}}})",
         "\"page\""},
    };
    for (const Case& c : cases) {
        auto result = engine::SpriteAtlas::ParseJson(c.json, SheetTexture);
        EXPECT_FALSE(result) << c.json;
        // A sheet with one bad sprite yields no atlas at all, not one holding the remaining
        // sprites.
        EXPECT_EQ(result.atlas, nullptr);
        EXPECT_NE(result.error.find(c.message), std::string::npos)
            << c.json << " -> " << result.error;
    }
    // The sheet itself is valid here; the failure comes from the callback returning null, and the
    // error has to name the texture.
    auto noTexture = engine::SpriteAtlas::ParseJson(R"({"texture": "t.png", "sprites": {}})",
                                                    [](const std::string&) { return nullptr; });
    EXPECT_NE(noTexture.error.find("cannot load texture 't.png'"), std::string::npos);
}

TEST(SpriteAtlasJsonTest, PagedSheetsCutEachSpriteFromItsOwnPage) {
    // Pages of different heights: each rectangle turns bottom-up within its own page.
    const char* json = R"({
        "pages": ["menu-title.png", "menu-dialogs.png"],
        "sprites": {
            "logo": {"page": 0, "x": 0, "y": 0, "w": 16, "h": 8},
            "panel": {"page": 1, "x": 4, "y": 2, "w": 20, "h": 30},
            "first": {"x": 1, "y": 1, "w": 2, "h": 2}
        }})";
    std::vector<std::string> requested;
    auto result = engine::SpriteAtlas::ParseJson(json, [&](const std::string& p) {
        requested.push_back(p);
        return p == "menu-title.png" ? engine::Texture::Solid(40, 20, 1, 2, 3)
                                     : engine::Texture::Solid(32, 64, 4, 5, 6);
    });
    ASSERT_TRUE(result) << result.error;
    // One request per page, in the order of the list, even though two sprites share the first
    // page.
    EXPECT_EQ(requested, (std::vector<std::string>{"menu-title.png", "menu-dialogs.png"}));
    auto logo = result.atlas->GetSprite("logo");
    auto panel = result.atlas->GetSprite("panel");
    auto first = result.atlas->GetSprite("first");
    ASSERT_TRUE(logo && panel && first);
    EXPECT_EQ(logo->texture->height(), 20);
    EXPECT_EQ(logo->rect, (engine::Rect{0, 12, 16, 8}));
    EXPECT_EQ(panel->texture->height(), 64);
    EXPECT_EQ(panel->rect, (engine::Rect{4, 32, 20, 30}));  // 64 - (2 + 30)
    EXPECT_NE(panel->texture, logo->texture);
    EXPECT_EQ(first->texture, logo->texture);  // no page named: the first

    // A rectangle is checked against its own page: inside the tall page, outside the short one.
    auto outside = engine::SpriteAtlas::ParseJson(
        R"({"pages": ["a.png", "b.png"], "sprites": {"p": {"page": 0, "x": 0, "y": 0, "w": 20, "h": 30}}})",
        [](const std::string& p) {
            return p == "a.png" ? engine::Texture::Solid(40, 20, 1, 2, 3)
                                : engine::Texture::Solid(32, 64, 4, 5, 6);
        });
    // The sprite is 30 high and page 0 only 20. It would fit the 32x64 page, so checking against
    // the wrong page would accept it.
    EXPECT_NE(outside.error.find("outside the texture"), std::string::npos) << outside.error;
}

TEST_F(ImageFileTest, LoadJsonReadsTheTextureBesideTheSheet) {
    WritePng("sheet.png", 4, 4, [](int x, int) {
        // The left two columns are red and the right two blue, so a region cut from the wrong side
        // shows in its colour.
        return std::array<uint8_t, 4>{uint8_t(x < 2 ? 255 : 0), 0, uint8_t(x < 2 ? 0 : 255), 255};
    });
    std::ofstream(dir / "animals.json")
        << R"({"texture": "sheet.png", "sprites": {"right": {"x": 2, "y": 0, "w": 2, "h": 4}}})";
    auto atlas = engine::SpriteAtlas::LoadJson((dir / "animals.json").string());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->name(), "animals");
    auto right = atlas->GetSprite("right");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->rect, (engine::Rect{2, 0, 2, 4}));
    // pixels() holds the whole texture, not the region: 2 * 4 skips two pixels of the first row
    // and + 2 picks the blue byte.
    EXPECT_EQ(right->texture->pixels()[2 * 4 + 2], 255);  // blue on the right

    std::ofstream(dir / "broken.json") << R"({"texture": "nothere.png", "sprites": {}})";
    EXPECT_EQ(engine::SpriteAtlas::LoadJson((dir / "broken.json").string()), nullptr);
    // The JSON is well formed and only its image is absent, yet the warning has to name the sheet
    // that asked for it.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "broken.json"));
}

}  // namespace
