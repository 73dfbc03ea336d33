// SpriteRenderer: draws one sprite at its object's place in the world.
//
// The sprite's pivot sits at the object's world position; the sprite is sprite.worldSize()
// big (texture pixels / pixelsPerUnit), times the object's lossy scale, turned by the object's
// world rotation. flipX / flipY mirror the image around the pivot. `color` multiplies the
// texels (tint and alpha); `material` chooses plain or greyscale drawing. Without a sprite
// nothing is drawn. Ordering: see Renderer.h.
//
// Fields are plain data, read by the draw pass each frame; tweens reach `color` through
// SpriteTweens.h. Main thread only.
#pragma once

#include <array>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer final : public Cloneable<SpriteRenderer, Renderer> {
  public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(SpritePtr initial) : sprite(std::move(initial)) {}

    SpritePtr sprite;
    Color color = Color::White();
    Material material = Material::Default;
    bool flipX = false;
    bool flipY = false;

    // The sprite's corners in world space: bottom-left, bottom-right, top-right, top-left of
    // the image as drawn (after flipping). All at the pivot when there is no sprite.
    std::array<Vec3, 4> WorldCorners() const;

  protected:
    void Collect(const DrawContext& context, const DrawKey& key, DrawList& list) const override;
};

}  // namespace engine
