// Font: a TrueType font file, opened at the pixel sizes that are asked of it (SDL2_ttf).
//
// Default() is the game's font: a rounded face with Japanese and Latin glyphs from a Debian
// font package (scripts/deps.sh installs it), with other Japanese-capable system fonts as
// fallbacks. A missing or unreadable font file is a run-time failure: Load logs a warning and
// returns null, and a Text without a font draws nothing.
//
// Sizes are in pixels. Coverage is 8-bit alpha, rows top to bottom, as textures store them.
// Main thread only (SDL2_ttf keeps global state).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Font {
  public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    static std::shared_ptr<Font> Load(const std::string& path);
    // The first of `candidates` (best first) that exists and loads; null when none does.
    static std::shared_ptr<Font> LoadFirst(const std::vector<std::string>& candidates);
    // The game's font, loaded once; null (and a warning, once) when no candidate exists.
    static std::shared_ptr<Font> Default();
    // The files Default() tries, best first.
    static const std::vector<std::string>& DefaultCandidates();

    const std::string& path() const { return path_; }

    bool HasGlyph(char32_t codepoint) const;
    int Height(int pixelSize) const;
    // Distance from one baseline to the next.
    int LineSkip(int pixelSize) const;
    int MeasureWidth(std::string_view utf8, int pixelSize) const;

    struct Coverage {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> alpha;  // width * height
    };
    // One line of text; an empty line has width 0 and the font's height.
    Coverage RenderLine(std::string_view utf8, int pixelSize) const;

  private:
    explicit Font(std::string path) : path_(std::move(path)) {}
    // The font opened at a size (cached); null when the file cannot be opened.
    void* Open(int pixelSize) const;

    std::string path_;
    mutable std::map<int, void*> sizes_;
};

}  // namespace engine
