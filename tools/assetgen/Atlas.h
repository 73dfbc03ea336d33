// Atlas: several pictures packed into one texture, with the sheet that engine::SpriteAtlas
// reads (see engine/render/SpriteAtlas.h for its format).
//
// Packing is by shelves, tallest pictures first, with transparent padding around every
// picture so that filtering never pulls in a neighbour's pixels. The texture is made by
// rsvg-convert from one SVG that embeds every source SVG, scaled to its place: the pictures
// stay vector art until the single rasterisation. Names must be unique and plain (letters,
// digits, _ - .); a layout wider or taller than 4096 pixels throws std::runtime_error.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct AtlasPicture {
    std::string name;
    std::string svgPath;
    int width = 0;   // pixels in the texture
    int height = 0;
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

AtlasLayout PackAtlas(std::vector<AtlasPicture> pictures, int padding);
// Reads every picture's SVG file.
std::string AtlasSvg(const AtlasLayout& layout);
// `texture` is the PNG's file name as the sheet should name it (relative to the sheet).
std::string AtlasSheetJson(const AtlasLayout& layout, const std::string& texture);

}  // namespace assetgen
