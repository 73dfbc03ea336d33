// Sprite: a region of a texture placed in the world.
//
// `rect` is in texture pixels with the origin at the BOTTOM LEFT of the texture (y up, like
// every other engine coordinate); the renderer flips it to the image's row order. `pivot` is
// normalised within the rect (0,0 bottom left, 0.5,0.5 centre). `pixelsPerUnit` maps texture
// pixels to world units (default 100, so a 100 px wide sprite is one unit wide).
// Sprites are values shared by pointer (std::shared_ptr<const Sprite>) between renderers,
// images and atlases.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    Rect rect;               // texture pixels, origin bottom left
    Vec2 pivot{0.5f, 0.5f};  // normalised in rect
    float pixelsPerUnit = 100.0f;

    // The whole texture as one sprite.
    static std::shared_ptr<const Sprite> FromTexture(std::shared_ptr<Texture> texture,
                                                     std::string name = {},
                                                     float pixelsPerUnit = 100.0f,
                                                     Vec2 pivot = {0.5f, 0.5f});

    // Size in texture pixels (the "native size" of UI images).
    Vec2 nativeSize() const { return {rect.width, rect.height}; }
    // Size in world units.
    Vec2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    // Local bounds in world units around the pivot: min corner and max corner.
    Vec2 localMin() const { return {-pivot.x * worldSize().x, -pivot.y * worldSize().y}; }
    Vec2 localMax() const { return {(1 - pivot.x) * worldSize().x, (1 - pivot.y) * worldSize().y}; }
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
