/*
 * Builds a sprite that covers a whole texture, borrowing the texture's name when none is given.
 */
#include "engine/render/Sprite.h"

namespace engine {

std::shared_ptr<const Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture,
                                                  std::string name, float pixelsPerUnit,
                                                  Vec2 pivot) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name.empty() && texture ? texture->name() : std::move(name);
    if (texture)
        sprite->rect = {0, 0, static_cast<float>(texture->width()),
                        static_cast<float>(texture->height())};
    // Moved last, because the name and size above are read through this pointer, which is null
    // after the move.
    sprite->texture = std::move(texture);
    sprite->pivot = pivot;
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

}  // namespace engine
