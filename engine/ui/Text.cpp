#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TextForms.h"

namespace engine {
namespace {

std::size_t NextCodepoint(const std::string& s, std::size_t pos) {
    return std::min(s.size(), pos + Utf8SequenceLength(static_cast<unsigned char>(s[pos])));
}

int Horizontal(TextAnchor a) {
    return static_cast<int>(a) % 3;
}  // 0 left, 1 centre, 2 right
int Vertical(TextAnchor a) {
    return static_cast<int>(a) / 3;
}  // 0 upper, 1 middle, 2 lower

// Appends the paragraph's lines to `out`, stopping once `out` holds `limit` lines.
void WrapParagraph(const Font& font, int px, float maxWidth, const std::string& p,
                   std::vector<std::string>& out, std::size_t limit) {
    std::size_t start = 0, pos = 0, lastSpace = std::string::npos;
    while (pos < p.size()) {
        std::size_t next = NextCodepoint(p, pos);
        if (p[pos] == ' ') lastSpace = pos;
        if (pos > start && static_cast<float>(font.MeasureWidth(
                               std::string_view(p).substr(start, next - start), px)) > maxWidth) {
            if (out.size() >= limit) return;
            if (lastSpace != std::string::npos && lastSpace > start) {
                out.push_back(p.substr(start, lastSpace - start));
                start = lastSpace + 1;
            } else {
                out.push_back(p.substr(start, pos - start));
                start = pos;
            }
            lastSpace = std::string::npos;
            pos = start;
            continue;
        }
        pos = next;
    }
    if (out.size() < limit) out.push_back(p.substr(start));
}

// The longest start of `line` (whole code points) that, with the ellipsis after it, is at most
// `maxWidth` pixels wide; the ellipsis alone when nothing fits beside it.
std::string Ellipsized(const Font& font, int px, float maxWidth, std::string_view line) {
    const std::string_view mark = font.HasGlyph(U'\u2026') ? "\u2026" : "...";
    // No visible glyph is narrower than a pixel, so no more code points than pixels can fit.
    std::vector<std::size_t> ends;  // byte offset after each code point
    for (std::size_t pos = 0; pos < line.size() && static_cast<float>(ends.size()) <= maxWidth;)
        ends.push_back(
            pos = std::min(line.size(),
                           pos + Utf8SequenceLength(static_cast<unsigned char>(line[pos]))));
    auto fits = [&](std::size_t count) {
        std::string candidate(line.substr(0, count == 0 ? 0 : ends[count - 1]));
        candidate += mark;
        return static_cast<float>(font.MeasureWidth(candidate, px)) <= maxWidth;
    };
    std::size_t low = 0, high = ends.size();  // fits(low) is taken as true: the mark alone
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    std::string out(line.substr(0, low == 0 ? 0 : ends[low - 1]));
    out += mark;
    return out;
}

}  // namespace

std::shared_ptr<Font> Text::fontInUse() const {
    return font ? font : Font::Default();
}

std::vector<std::string> Text::LayoutLines(int pixelSize, float maxWidthPixels,
                                           std::size_t maxLines) const {
    std::vector<std::string> lines;
    auto f = fontInUse();
    std::size_t begin = 0;
    while (lines.size() < maxLines) {
        std::size_t end = text.find('\n', begin);
        std::string paragraph =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (f && maxWidthPixels >= 0)
            WrapParagraph(*f, pixelSize, maxWidthPixels, paragraph, lines, maxLines);
        else
            lines.push_back(paragraph);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return lines;
}

const Texture* Text::Render(float unitScale, float rectWidth, float rectHeight) {
    auto f = fontInUse();
    if (!f || text.empty()) return nullptr;
    int px = std::min(
        kMaxTextureSide,
        std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * unitScale))));
    int wrapWidth =
        wrap ? std::clamp(static_cast<int>(std::lround(rectWidth * unitScale)), 0, kMaxTextureSide)
             : -1;
    int heightLimit = rectHeight >= 0
                          ? static_cast<int>(std::lround(std::min(rectHeight * unitScale, 1e9f)))
                          : -1;

    // How many lines show: those that begin inside the rectangle (the first one always, and the
    // last may reach past its lower edge, as designs that overflow a little expect) and fit in
    // the largest texture; what is left over ends in an ellipsis. The count, not the height, is
    // what the texture depends on: a rectangle that grows or shrinks a little renders nothing
    // again.
    int skip = static_cast<int>(
        std::lround(static_cast<float>(f->LineSkip(px)) * std::max(0.0f, lineSpacing)));
    int lineHeight = f->Height(px);
    std::size_t maxLines = static_cast<std::size_t>(kMaxTextureSide);
    if (skip > 0) {
        const int inTexture = std::max(0, kMaxTextureSide - lineHeight) / skip + 1;
        const int inRect =
            heightLimit >= 0 ? std::max(1, (heightLimit + skip - 1) / skip) : inTexture;
        maxLines = static_cast<std::size_t>(std::min(inTexture, inRect));
    }
    CacheKey key{text, f.get(), px, wrapWidth, maxLines, Horizontal(alignment), lineSpacing};
    if (cached_ && key == cacheKey_) return texture_.get();
    // One line more than fits tells whether anything was left out.
    std::vector<std::string> lines = LayoutLines(px, static_cast<float>(wrapWidth), maxLines + 1);
    const float widthLimit = static_cast<float>(wrap ? std::max(wrapWidth, 1) : kMaxTextureSide);
    const bool cut = lines.size() > maxLines;
    if (cut) lines.resize(maxLines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Wrapped lines fit their width already; an unwrapped one may be wider than any texture
        // (a line that long in bytes is, without measuring it).
        const bool tooWide =
            !wrap && (lines[i].size() > 4 * static_cast<std::size_t>(kMaxTextureSide) ||
                      f->MeasureWidth(lines[i], px) > kMaxTextureSide);
        if ((cut && i + 1 == lines.size()) || tooWide)
            lines[i] = Ellipsized(*f, px, widthLimit, lines[i]);
    }
    std::vector<Font::Coverage> rendered;
    rendered.reserve(lines.size());
    int width = 0;
    for (const auto& line : lines) {
        rendered.push_back(f->RenderLine(line, px));
        width = std::max(width, rendered.back().width);
    }
    width = std::min(width, kMaxTextureSide);
    int height = lines.empty() ? 0
                               : std::min(kMaxTextureSide,
                                          skip * static_cast<int>(lines.size() - 1) + lineHeight);

    texture_.reset();
    if (width > 0 && height > 0) {
        std::vector<uint8_t> rgba(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
        for (std::size_t i = 0; i < rendered.size(); ++i) {
            const Font::Coverage& line = rendered[i];
            int x0 = Horizontal(alignment) == 0   ? 0
                     : Horizontal(alignment) == 1 ? (width - line.width) / 2
                                                  : width - line.width;
            int y0 = skip * static_cast<int>(i);
            for (int y = 0; y < line.height; ++y) {
                int ty = y0 + y;
                if (ty < 0 || ty >= height) continue;
                for (int x = 0; x < line.width; ++x) {
                    if (x0 + x < 0 || x0 + x >= width) continue;
                    uint8_t a = line.alpha[static_cast<std::size_t>(y) *
                                               static_cast<std::size_t>(line.width) +
                                           static_cast<std::size_t>(x)];
                    uint8_t& dst =
                        rgba[(static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x0 + x)) *
                                 4 +
                             3];
                    dst = std::max(dst, a);  // lines packed closer than their height overlap
                }
            }
        }
        texture_ = std::make_shared<Texture>(width, height, std::move(rgba), "text");
    }
    shownLines_ = std::move(lines);
    cacheKey_ = std::move(key);
    textureScale_ = unitScale;
    cached_ = true;
    ++renderCount_;
    return texture_.get();
}

Rect Text::BlockRect(const UiFrame& frame, const Texture& texture) const {
    float scale = textureScale_ > 0 ? textureScale_ : 1;
    float w = static_cast<float>(texture.width()) / scale;
    float h = static_cast<float>(texture.height()) / scale;
    const Rect& r = frame.rect;
    float x = Horizontal(alignment) == 0   ? r.x
              : Horizontal(alignment) == 1 ? r.x + (r.width - w) * 0.5f
                                           : r.x + r.width - w;
    float y = Vertical(alignment) == 0   ? r.y + r.height - h
              : Vertical(alignment) == 1 ? r.y + (r.height - h) * 0.5f
                                         : r.y;
    return {x, y, w, h};
}

void Text::AppendQuads(DrawList& list, const UiFrame& frame, const DrawKey& key, float groupAlpha) {
    Color c = DrawColor(groupAlpha);
    if (c.a <= 0) return;
    const Texture* texture = Render(frame.unitScale, frame.rect.width, frame.rect.height);
    if (!texture) return;
    DrawQuad quad;
    quad.texture = texture;
    quad.source = {0, 0, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
    quad.corners = frame.CornersOf(BlockRect(frame, *texture));
    quad.color = c;
    quad.key = key;
    list.Add(quad);
}

}  // namespace engine
