// Atlas: several pictures packed into one texture, with the sheet that engine::SpriteAtlas
// reads (see engine/render/SpriteAtlas.h for its format).
//
// Packing is by shelves, tallest pictures first, with transparent padding around every
// picture so that filtering never pulls in a neighbour's pixels. The texture is made by
// rsvg-convert from one SVG that embeds every source SVG, scaled to its place: the pictures
// stay vector art until the single rasterisation. Names must be unique and plain (letters,
// digits, _ - .); a layout wider or taller than 4096 pixels throws std::runtime_error.
//
// Pages: pictures may name a page, and each page is packed and rasterised on its own into a
// texture of its own (`<base>-<page>.png`; pictures that name none go to the main page,
// `<base>.png`). A page decodes in parallel with the others and only when something draws from
// it, so pictures shown together (a title screen) belong on one page. A sheet with only the main
// page is written exactly as a sheet of one texture.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct AtlasPicture {
    std::string name;
    std::string svgPath;
    int width = 0;  // pixels in the texture
    int height = 0;
    std::string page;  // empty: the main page
};

struct AtlasPlacement {
    AtlasPicture picture;
    int x = 0;  // top left, y down
    int y = 0;
};

struct AtlasLayout {
    int width = 0;
    int height = 0;
    std::vector<AtlasPlacement> placements;
};

struct AtlasPage {
    std::string name;  // empty: the main page
    AtlasLayout layout;
};

// One page; the pictures' page names are not looked at.
AtlasLayout PackAtlas(std::vector<AtlasPicture> pictures, int padding);
// The pictures grouped by page, each packed on its own: the main page first (when any picture
// has no page), then the named pages by name. Names are unique across all pages.
std::vector<AtlasPage> PackAtlasPages(std::vector<AtlasPicture> pictures, int padding);
// `base` for the main page, else `base-page`, followed by `extension`.
std::string PageFileName(const std::string& base, const std::string& page,
                         const std::string& extension);
// Reads every picture's SVG file.
std::string AtlasSvg(const AtlasLayout& layout);
// `texture` is the PNG's file name as the sheet should name it (relative to the sheet).
std::string AtlasSheetJson(const AtlasLayout& layout, const std::string& texture);
// The sheet of several pages, whose textures are PageFileName(textureBase, page, ".png"); a single
// main page gives the one-texture sheet above.
std::string AtlasSheetJson(const std::vector<AtlasPage>& pages, const std::string& textureBase);

}  // namespace assetgen
