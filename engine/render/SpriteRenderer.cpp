/*
 * Turns a sprite and its object's transform into one screen-space quad. Collect projects the
 * result of WorldCorners through the draw context and adds the quad only if its bounding box
 * touches the viewport.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace engine {

std::array<Vec3, 4> SpriteRenderer::WorldCorners() const {
    const Transform& t = transform();
    const Vec3 origin = t.position();
    if (!sprite) return {origin, origin, origin, origin};
    const Quaternion rotation = t.rotation();
    const Vec3 scale = t.lossyScale();
    Vec2 lo = sprite->localMin();
    Vec2 hi = sprite->localMax();
    // Mirroring around the pivot swaps which side each texel column ends up on.
    if (flipX) {
        // With the pivot at 0.25 of a sprite 4 units wide, lo.x and hi.x go from -1 and 3 to 1 and
        // -3. The corners keep their texture order, which is what mirrors the picture.
        lo.x = -lo.x;
        hi.x = -hi.x;
    }
    if (flipY) {
        lo.y = -lo.y;
        hi.y = -hi.y;
    }
    auto place = [&](float x, float y) {
        // Scale applies along the sprite's own axes, so it must come before the rotation.
        return origin + rotation.Rotate({x * scale.x, y * scale.y, 0});
    };
    return {place(lo.x, lo.y), place(hi.x, lo.y), place(hi.x, hi.y), place(lo.x, hi.y)};
}

void SpriteRenderer::Collect(const DrawContext& context, const DrawKey& key, DrawList& list) const {
    if (!sprite || !sprite->texture || color.a <= 0) return;
    const std::array<Vec3, 4> world = WorldCorners();
    DrawQuad quad;
    // Starts inverted so that the first corner replaces both bounds; after flipping or rotation no
    // fixed corner is the minimum.
    Vec2 lo{1e30f, 1e30f};
    Vec2 hi{-1e30f, -1e30f};
    for (std::size_t i = 0; i < 4; ++i) {
        Vec2 p = context.ToScreen(world[i]);
        quad.corners[i] = p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    if (!context.Overlaps(lo, hi)) return;
    // A bare pointer: the texture must stay alive until the list has been used.
    quad.texture = sprite->texture.get();
    quad.source = sprite->rect;
    quad.color = color;
    quad.greyscale = material == Material::Greyscale;
    quad.key = key;
    list.Add(quad);
}

}  // namespace engine
