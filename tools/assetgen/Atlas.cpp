/*
 * Arranges pictures on texture pages and writes the SVG and JSON that describe the result.
 * Pictures are grouped by page, then each group is validated, sorted by height and laid out at
 * several widths, and the best layout is kept. The SVG and the sheet are both written from the
 * same finished placements, so their coordinates agree. Placements come out sorted by name, which
 * makes the output independent of the order in which the pictures were given. Bad names, sizes
 * that do not fit and unreadable files are reported by throwing std::runtime_error.
 */
#include "Atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace assetgen {
namespace {

constexpr int kMaxSide = 4096;

// Names go into the sheet and into file names as they are: keep them to plain characters.
void CheckName(const std::string& name, const char* what) {
    // The empty test is needed because all_of is true for an empty string.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
    if (!plain)
        throw std::runtime_error(std::string(what) + " '" + name +
                                 "' may use only letters, digits, _ - .");
}

// Each group of three bytes becomes four digits of six bits, and a short last group is filled up
// with '='. The single byte 'M' (77) splits into 19 and 16, giving "TQ==".
std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast through unsigned char stops bytes from 0x80 up being sign-extended where char
        // is signed, which would set the bits of the whole group.
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// Shelves of the given width; the layout's height, or 0 when a picture does not fit.
AtlasLayout Shelves(const std::vector<AtlasPicture>& sorted, int width, int padding) {
    AtlasLayout layout;
    layout.width = width;
    int x = padding, y = padding, shelf = 0;
    for (const AtlasPicture& p : sorted) {
        // Checked before wrapping, so a picture moved to a new shelf is sure to fit there. The
        // empty layout has height 0, which the caller takes as failure at this width.
        if (p.width + 2 * padding > width) return {};
        // With width 64 and padding 2, a 30x20 picture goes to (2, 2) and leaves x at 34. A 30x10
        // one would then need 34 + 30 + 2 = 66, so it starts a new shelf at (2, 24), and the
        // layout ends 36 high.
        if (x + p.width + padding > width) {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        layout.placements.push_back({p, x, y});
        x += p.width + padding;
        // Input sorted tallest first sets the shelf height with its first picture; the maximum
        // keeps shelves from overlapping in any other order too.
        shelf = std::max(shelf, p.height);
    }
    layout.height = y + shelf + padding;
    return layout;
}

}  // namespace

AtlasLayout PackAtlas(std::vector<AtlasPicture> pictures, int padding) {
    if (pictures.empty()) throw std::runtime_error("an atlas needs at least one picture");
    std::set<std::string> names;
    for (const AtlasPicture& p : pictures) {
        CheckName(p.name, "picture name");
        if (!names.insert(p.name).second)
            throw std::runtime_error("two pictures named '" + p.name + "'");
        // Shelves() does not check sizes: a zero or negative one would break its running x and
        // shelf height.
        if (p.width <= 0 || p.height <= 0)
            throw std::runtime_error("picture '" + p.name + "' needs a positive size");
    }
    // Names are unique by now, so comparing them last leaves no ties. The packing is then the same
    // for any input order, although std::sort is not stable.
    std::sort(pictures.begin(), pictures.end(), [](const AtlasPicture& a, const AtlasPicture& b) {
        if (a.height != b.height) return a.height > b.height;
        if (a.width != b.width) return a.width > b.width;
        return a.name < b.name;
    });
    // Of the power-of-two widths that fit, the one with the least area, then the squarest.
    AtlasLayout best;
    for (int width = 64; width <= kMaxSide; width *= 2) {
        AtlasLayout candidate = Shelves(pictures, width, padding);
        // A width that is too narrow or gives too tall a layout is skipped rather than fatal,
        // since a wider one may still work.
        if (candidate.height == 0 || candidate.height > kMaxSide) continue;
        const auto area = [](const AtlasLayout& l) {
            return static_cast<long long>(l.width) * l.height;
        };
        const auto skew = [](const AtlasLayout& l) { return std::abs(l.width - l.height); };
        // Height 0 in best means nothing has been accepted yet. At equal area, 128 x 128 (skew 0)
        // replaces 64 x 256 (skew 192); on a full tie the narrower layout, tried first, stays.
        if (best.height == 0 || area(candidate) < area(best) ||
            (area(candidate) == area(best) && skew(candidate) < skew(best)))
            best = std::move(candidate);
    }
    if (best.height == 0)
        throw std::runtime_error("the pictures do not fit in a 4096 x 4096 atlas");
    // Sheet order follows the names, whatever the packing order was.
    std::sort(best.placements.begin(), best.placements.end(),
              [](const AtlasPlacement& a, const AtlasPlacement& b) {
                  return a.picture.name < b.picture.name;
              });
    return best;
}

std::vector<AtlasPage> PackAtlasPages(std::vector<AtlasPicture> pictures, int padding) {
    if (pictures.empty()) throw std::runtime_error("an atlas needs at least one picture");
    std::set<std::string> names;
    std::map<std::string, std::vector<AtlasPicture>> byPage;  // "" (the main page) sorts first
    for (AtlasPicture& p : pictures) {
        if (!p.page.empty()) CheckName(p.page, "page name");
        // PackAtlas() sees one page at a time and would miss a name repeated on another page, yet
        // the sheet lists the sprites of all pages in one object keyed by name.
        if (!names.insert(p.name).second)
            throw std::runtime_error("two pictures named '" + p.name + "'");
        std::string page = p.page;
        byPage[page].push_back(std::move(p));
    }
    std::vector<AtlasPage> pages;
    // The map's order fixes the page order, and with it the page indices in the sheet. The size
    // limit applies to each page separately, so splitting pictures over pages can make a set fit
    // that is too big for one.
    for (auto& [name, group] : byPage)
        pages.push_back({name, PackAtlas(std::move(group), padding)});
    return pages;
}

// For base "ui" and extension ".png", the main page gives "ui.png" and page "title" gives
// "ui-title.png".
std::string PageFileName(const std::string& base, const std::string& page,
                         const std::string& extension) {
    return (page.empty() ? base : base + "-" + page) + extension;
}

std::string AtlasSvg(const AtlasLayout& layout) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << layout.width << "\" height=\""
        << layout.height << "\" viewBox=\"0 0 " << layout.width << ' ' << layout.height << "\">\n";
    for (const AtlasPlacement& p : layout.placements) {
        // Opened in binary mode so that the embedded bytes are exactly those of the file.
        std::ifstream in(p.picture.svgPath, std::ios::binary);
        if (!in) throw std::runtime_error(p.picture.svgPath + ": cannot be read");
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A data address, because rsvg-convert refuses to read files outside the SVG's folder.
        svg << "  <image x=\"" << p.x << "\" y=\"" << p.y << "\" width=\"" << p.picture.width
            << "\" height=\"" << p.picture.height << "\" href=\"data:image/svg+xml;base64,"
            << Base64(bytes.str()) << "\"/>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

std::string AtlasSheetJson(const AtlasLayout& layout, const std::string& texture) {
    // The name is written into the JSON without escaping, so it must be plain. This also rules out
    // a slash: a texture is named by file name alone, without a folder.
    CheckName(texture, "texture");
    std::ostringstream sheet;
    sheet << "{\n  \"texture\": \"" << texture << "\",\n  \"ppu\": 100,\n  \"sprites\": {";
    for (std::size_t i = 0; i < layout.placements.size(); ++i) {
        const AtlasPlacement& p = layout.placements[i];
        sheet << (i ? ",\n" : "\n") << "    \"" << p.picture.name << "\": {\"x\": " << p.x
              << ", \"y\": " << p.y << ", \"w\": " << p.picture.width
              << ", \"h\": " << p.picture.height << "}";
    }
    sheet << "\n  }\n}\n";
    return sheet.str();
}

std::string AtlasSheetJson(const std::vector<AtlasPage>& pages, const std::string& textureBase) {
    // A lone page that has a name does not take this path; it is written in the form with a list
    // of pages.
    if (pages.size() == 1 && pages[0].name.empty())
        return AtlasSheetJson(pages[0].layout, textureBase + ".png");
    std::ostringstream sheet;
    sheet << "{\n  \"pages\": [";
    // The pointers refer into pages, which is not changed while they are in use, so no placement
    // is copied.
    std::vector<std::pair<const AtlasPlacement*, std::size_t>>
        sprites;  // and the index of its page
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string file = PageFileName(textureBase, pages[i].name, ".png");
        CheckName(file, "texture");
        sheet << (i ? ", " : "") << '"' << file << '"';
        for (const AtlasPlacement& p : pages[i].layout.placements) sprites.emplace_back(&p, i);
    }
    // Each page is already in name order, but the pages follow one another, so the merged list is
    // sorted again. The page index travels with its placement and still matches the position in
    // the "pages" list written above.
    std::sort(sprites.begin(), sprites.end(), [](const auto& a, const auto& b) {
        return a.first->picture.name < b.first->picture.name;
    });
    sheet << "],\n  \"ppu\": 100,\n  \"sprites\": {";
    for (std::size_t k = 0; k < sprites.size(); ++k) {
        const AtlasPlacement& p = *sprites[k].first;
        sheet << (k ? ",\n" : "\n") << "    \"" << p.picture.name
              << "\": {\"page\": " << sprites[k].second << ", \"x\": " << p.x << ", \"y\": " << p.y
              << ", \"w\": " << p.picture.width << ", \"h\": " << p.picture.height << "}";
    }
    sheet << "\n  }\n}\n";
    return sheet.str();
}

}  // namespace assetgen
