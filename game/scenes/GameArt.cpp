/*
 * Finds pictures by name and works out how far a backdrop must be enlarged to fill the view. A
 * lookup goes through the loaded atlases, then the images already read, then the art folder, and
 * remembers what the folder gave.
 */
#include "game/scenes/GameArt.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace Tavrek::Fyndle17 {

GameArt::GameArt(std::filesystem::path assets, const std::vector<std::string>& atlases)
    : assets_(std::move(assets)) {
    for (const std::string& name : atlases) {
        const std::filesystem::path sheet = assets_ / "atlas" / (name + ".json");
        if (engine::SpriteAtlasPtr atlas = engine::SpriteAtlas::LoadJson(sheet.string()))
            atlases_.push_back(atlas);
        else
            engine::Log::Warning("GameArt: no atlas at " + sheet.string());
    }
}

engine::SpritePtr GameArt::Get(std::string_view name) {
    // Atlases are searched in the order they were named, so the first one wins when two hold the
    // same name.
    for (const engine::SpriteAtlasPtr& atlas : atlases_)
        if (engine::SpritePtr sprite = atlas->GetSprite(name)) return sprite;
    if (auto known = images_.find(name); known != images_.end()) return known->second;

    engine::SpritePtr sprite;
    const std::filesystem::path file = assets_ / "art" / (std::string(name) + ".png");
    // With an error code, exists() reports a failed check as false instead of throwing.
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored)) {
        if (std::shared_ptr<engine::Texture> texture = engine::Texture::Load(file.string()))
            sprite = engine::Sprite::FromTexture(texture, std::string(name));
    }
    if (!sprite) engine::Log::Warning("GameArt: no picture named \"" + std::string(name) + "\"");
    // A null result is stored too, which keeps the warning to one per name.
    images_.emplace(std::string(name), sprite);
    return sprite;
}

BackdropCover CoverView(engine::Vec2 spriteSize, engine::Vec2 minimum) {
    BackdropCover cover;
    engine::Vec2 view = minimum;
    if (engine::Camera* camera = engine::Camera::main()) {
        const engine::Vec3 at = camera->transform().position();
        cover.centre = {at.x, at.y};
        // The orthographic size is half the height: 10 gives 20 units, and 11.25 across at 9:16.
        const float seen = 2.0f * camera->orthographicSize;
        view = {std::max(view.x, seen * camera->aspect()), std::max(view.y, seen)};
    }
    // The larger ratio covers both directions; an empty sprite keeps scale 1 and avoids a division
    // by zero.
    if (spriteSize.x > 0 && spriteSize.y > 0)
        cover.scale = std::max(view.x / spriteSize.x, view.y / spriteSize.y);
    return cover;
}

}  // namespace Tavrek::Fyndle17
