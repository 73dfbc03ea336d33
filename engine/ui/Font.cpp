/*
 * Opens one font file at each pixel size on demand, and measures or rasterises text with it. Load
 * makes sure SDL2_ttf is running and opens size 16 as a trial, and LoadFirst and Default build on
 * Load. The measuring and rendering methods fetch their handle through Open, which fills the
 * sizes_ cache. A size that cannot be opened yields zero measurements or empty coverage.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {
namespace {

// SDL2_ttf stays initialised for the rest of the process once a font was opened: fonts are
// shared and may be released during static destruction, after any shutdown hook could run.
bool EnsureTtf() {
    // The static is initialised once, and a failed start is kept too: the warning appears a single
    // time and later loads return null without another attempt.
    static bool ok = [] {
        if (TTF_Init() == 0) return true;
        Log::Warning(std::string("SDL2_ttf could not start: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

TTF_Font* AsTtf(void* f) {
    return static_cast<TTF_Font*>(f);
}

// A text that SDL2_ttf can take (it wants a terminated string).
std::string Terminated(std::string_view s) {
    return std::string(s);
}

}  // namespace

Font::~Font() {
    // Open stores null for a size that failed, so such entries have nothing to close.
    for (auto& [size, font] : sizes_)
        if (font) TTF_CloseFont(AsTtf(font));
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
    if (!EnsureTtf()) return nullptr;
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<Font> font(new Font(path));
    if (!font->Open(16)) {
        Log::Warning("font not loaded: " + path + " (" + TTF_GetError() + ")");
        return nullptr;
    }
    return font;
}

const std::vector<std::string>& Font::DefaultCandidates() {
    static const std::vector<std::string> candidates = {
        // Motoya L Maruberi: rounded, friendly to young readers, kana, kanji and Latin.
        "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf",
        "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
        "/usr/share/fonts/truetype/takao-gothic/TakaoPGothic.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };
    return candidates;
}

std::shared_ptr<Font> Font::LoadFirst(const std::vector<std::string>& candidates) {
    // With an error code, exists reports false for a path it cannot examine instead of throwing,
    // and the search moves on to the next candidate.
    std::error_code ec;
    for (const auto& path : candidates)
        if (std::filesystem::exists(path, ec))
            if (auto f = Load(path)) return f;
    return nullptr;
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = [] {
        std::shared_ptr<Font> found = LoadFirst(DefaultCandidates());
        if (!found)
            Log::Warning(
                "no font with Japanese glyphs found; texts will not be drawn (run "
                "scripts/deps.sh)");
        return found;
    }();
    return font;
}

void* Font::Open(int pixelSize) const {
    // Clamped before the lookup, so sizes 0 and -5 share the entry for size 1.
    pixelSize = std::max(1, pixelSize);
    auto it = sizes_.find(pixelSize);
    if (it != sizes_.end()) return it->second;
    void* f = TTF_OpenFont(path_.c_str(), pixelSize);
    // A failure is remembered too, so a broken file is not reopened every frame.
    sizes_.emplace(pixelSize, f);
    return f;
}

bool Font::HasGlyph(char32_t codepoint) const {
    // Load has already opened size 16, so this is a cache lookup and adds no further size.
    void* f = Open(16);
    return f && TTF_GlyphIsProvided32(AsTtf(f), static_cast<Uint32>(codepoint)) != 0;
}

int Font::Height(int pixelSize) const {
    void* f = Open(pixelSize);
    return f ? TTF_FontHeight(AsTtf(f)) : 0;
}

int Font::LineSkip(int pixelSize) const {
    void* f = Open(pixelSize);
    return f ? TTF_FontLineSkip(AsTtf(f)) : 0;
}

int Font::MeasureWidth(std::string_view utf8, int pixelSize) const {
    void* f = Open(pixelSize);
    if (!f || utf8.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(AsTtf(f), Terminated(utf8).c_str(), &w, &h) != 0) return 0;
    return w;
}

Font::Coverage Font::RenderLine(std::string_view utf8, int pixelSize) const {
    Coverage out;
    void* f = Open(pixelSize);
    if (!f) return out;
    // Set ahead of the early returns below, so an empty line or a failed render still reports the
    // font's height with width 0.
    out.height = TTF_FontHeight(AsTtf(f));
    if (utf8.empty()) return out;
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended(AsTtf(f), Terminated(utf8).c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) {
        Log::Warning(std::string("text not rendered: ") + TTF_GetError());
        return out;
    }
    // The conversion fixes the byte order to R, G, B, A on every platform, which is why the loop
    // below finds alpha in byte 3 of a pixel.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) {
        Log::Warning(std::string("text surface not converted: ") + SDL_GetError());
        return out;
    }
    if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
    out.width = rgba->w;
    out.height = rgba->h;
    out.alpha.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        // Surface rows are pitch bytes apart, which may be more than width * 4, while out.alpha is
        // packed. With width 10, the pixel at x 2, y 1 is read at byte pitch + 11 and stored at
        // index 12.
        const uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            out.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                      static_cast<std::size_t>(x)] = row[x * 4 + 3];
    }
    if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace engine
