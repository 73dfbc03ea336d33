// Material: how a renderer's pixels are drawn.
//
// The game needs two looks, so materials are a closed set rather than shaders: Default draws
// the sprite's texels times the renderer's colour; Greyscale draws the texels' luminance
// (Rec. 601 weights, Texture::Greyscale) times the colour, alpha kept. A material is a plain
// value that scene data sets on a renderer; comparing and copying it is free.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

enum class Material : uint8_t { Default, Greyscale };

constexpr std::string_view ToString(Material material) {
    return material == Material::Greyscale ? "Greyscale" : "Default";
}

}  // namespace engine
