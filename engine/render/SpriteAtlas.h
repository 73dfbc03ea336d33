// SpriteAtlas: a set of sprites cut from one texture (or a few pages), looked up by name.
//
// Built in code from a texture and named rectangles (Add / FromRects), or from a sheet
// description in JSON written by the asset pipeline:
//
//   {
//     "texture": "items.png",          // path relative to the JSON file (LoadJson) or as
//                                      // given to the texture loader (ParseJson); or, for a
//                                      // sheet cut into pages, "pages": ["a.png", "b.png"]
//     "ppu": 100,                      // optional: default pixels per unit of every sprite
//     "sprites": {
//       "chara_01": {"x": 0, "y": 0, "w": 128, "h": 128,   // texture pixels, origin at the
//                                                          // TOP LEFT of the image, y down,
//                                                          // as image editors show it
//                    "pivot": [0.5, 0.5],                  // optional, normalised, origin
//                                                          // bottom left (default centre)
//                    "ppu": 100,                           // optional, overrides the default
//                    "page": 1}                            // optional: index into "pages"
//                                                          // (default 0), the texture the
//                                                          // rectangle lies in
//     }
//   }
//
// Pages spread one sheet over several textures, each loaded (and so decoded) on its own:
// pictures drawn together share a page, and a screen waits only for the pages it draws from.
//
// The rectangle is converted to the engine's bottom-left texture coordinates when loaded, so
// Sprite::rect follows the rest of the engine. A rectangle must lie inside the texture and
// have a positive size; numbers must be numbers; names are unique (JSON objects are). Any
// violation fails the whole sheet with a message naming the sprite and member, and LoadJson
// logs it as a warning and returns null (a run-time failure: missing art degrades, the game
// goes on without those sprites).
//
// GetSprite of an unknown name returns null. Atlases are shared (std::shared_ptr) by the
// components that use them; sprites are shared values. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteAtlas;
using SpriteAtlasPtr = std::shared_ptr<SpriteAtlas>;

struct SpriteAtlasResult {
    SpriteAtlasPtr atlas;
    // Empty exactly when atlas is set.
    std::string error;
    explicit operator bool() const { return atlas != nullptr; }
};

class SpriteAtlas {
  public:
    struct Region {
        std::string name;
        Rect rect;  // texture pixels, origin bottom left (engine convention)
        Vec2 pivot{0.5f, 0.5f};
        float pixelsPerUnit = 100.0f;
    };
    using TextureLoader = std::function<std::shared_ptr<Texture>(const std::string& path)>;

    explicit SpriteAtlas(std::string name = {}) : name_(std::move(name)) {}

    static SpriteAtlasPtr FromRects(std::string name, std::shared_ptr<Texture> texture,
                                    const std::vector<Region>& regions);
    // Parses a sheet; `loadTexture` receives the "texture" member (or each page) as written.
    static SpriteAtlasResult ParseJson(std::string_view jsonText, const TextureLoader& loadTexture,
                                       std::string name = {});
    // Reads the file and its textures (Texture::Load, relative to the file's folder). The
    // atlas is named after the file's stem.
    static SpriteAtlasPtr LoadJson(const std::string& path);

    const std::string& name() const { return name_; }
    // Adds or replaces the sprite of that name.
    void Add(SpritePtr sprite);
    // Cuts a region of `texture` and adds it. Asserts when the region leaves the texture.
    SpritePtr Add(const std::shared_ptr<Texture>& texture, const Region& region);
    SpritePtr GetSprite(std::string_view name) const;
    std::size_t spriteCount() const { return sprites_.size(); }
    // Sprite names in the order they were first added.
    const std::vector<std::string>& names() const { return order_; }

  private:
    std::string name_;
    std::unordered_map<std::string, SpritePtr> sprites_;
    std::vector<std::string> order_;
};

}  // namespace engine
