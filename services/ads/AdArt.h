// AdArt: the pictures of the emulated network's test ads, drawn in code at the pixel size they
// are shown at (so rounded corners and strokes stay crisp on every density).
//
// Every function returns a new RGBA texture (engine::Texture), anti-aliased edges, transparent
// outside its shape. Main thread (textures are main-thread objects).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/Texture.h"

namespace services::ads::art {

struct Rgba {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A rectangle with rounded corners, filled, with a border `border` pixels wide (0: none).
std::shared_ptr<engine::Texture> RoundedBox(int width, int height, float radius, Rgba fill,
                                            Rgba border = {0, 0, 0, 0}, float borderWidth = 0);
// The advertiser's icon: a rounded square in two tones with a white play triangle.
std::shared_ptr<engine::Texture> Icon(int size);
// The creative of a full-screen test ad: a sky, a sun and two hills.
std::shared_ptr<engine::Texture> Landscape(int width, int height);
// A close button: a dark disc with a white cross.
std::shared_ptr<engine::Texture> CloseGlyph(int size);

}  // namespace services::ads::art
