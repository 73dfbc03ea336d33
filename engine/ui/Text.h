// Text: a string drawn with a font inside its UI rectangle.
//
// The text is rendered by SDL2_ttf into a white texture whose alpha is the glyph coverage; the
// colour (and canvas-group alpha) is applied when drawing, so a colour change or a fade costs
// nothing. The texture is kept until something that changes its pixels changes: the string,
// the font, the size in pixels (font size times the canvas scale), the wrapping width, the
// horizontal alignment or the line spacing.
//
// Layout: lines break at '\n'; with `wrap` on, a line longer than the rectangle's width breaks
// at its last space that fits, or between two characters where there is none (Japanese has no
// spaces). Lines are `lineSpacing` times the font's line distance apart. The block of lines is
// placed in the rectangle by `alignment` (one of nine anchors).
//
// Size: a text shows the lines that begin inside its rectangle (the first one always; the last
// may reach past the lower edge by less than a line, as a block that overflows a little did
// before) and never makes a texture larger than kMaxTextureSide either way, the largest side
// every renderer we run on takes. What does not show is cut, and the last line shown ends in an
// ellipsis ("…"), so the player sees that there is more; a line too wide for the largest texture
// is cut the same way. Lines past the cut are never laid out, so a text of any length costs
// memory and time by what shows.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Cloneable<Text, Graphic> {
  public:
    std::string text;
    std::shared_ptr<Font> font;  // null: Font::Default()
    int fontSize = 14;           // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1;

    // The font in use (the set one or the default), or null.
    std::shared_ptr<Font> fontInUse() const;

    static constexpr int kMaxTextureSide = 4096;

    // The lines as laid out for a pixel size and a wrapping width in pixels (< 0: no limit), at
    // most `maxLines` of them (the first ones).
    std::vector<std::string> LayoutLines(int pixelSize, float maxWidthPixels,
                                         std::size_t maxLines = static_cast<std::size_t>(-1)) const;

    // The rendered texture for the given canvas scale and rectangle size (canvas units; a
    // height < 0 sets no limit but the largest texture), or null when there is nothing to
    // draw. Rendered again only when its inputs changed.
    const Texture* Render(float unitScale, float rectWidth, float rectHeight = -1);
    // Renders so far (for tests of the cache).
    int renderCount() const { return renderCount_; }
    // The lines of the latest render as they show (a cut one ends in the ellipsis).
    const std::vector<std::string>& shownLines() const { return shownLines_; }

    // Where the rendered block lies in `frame` (canvas units).
    Rect BlockRect(const UiFrame& frame, const Texture& texture) const;
    void AppendQuads(DrawList& list, const UiFrame& frame, const DrawKey& key,
                     float groupAlpha) override;

  private:
    struct CacheKey {
        std::string text;
        const Font* font = nullptr;
        int pixelSize = 0;
        int wrapWidth = -1;
        std::size_t maxLines = 0;
        int horizontal = 0;
        float lineSpacing = 1;
        friend bool operator==(const CacheKey&, const CacheKey&) = default;
    };
    CacheKey cacheKey_;
    std::shared_ptr<Texture> texture_;
    float textureScale_ = 1;
    bool cached_ = false;
    int renderCount_ = 0;
    std::vector<std::string> shownLines_;
};

}  // namespace engine
