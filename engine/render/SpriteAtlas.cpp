/*
 * Builds named sprite collections, either from regions given in code or from a JSON sheet.
 * LoadJson reads the file and hands its text to ParseJson with a loader that resolves texture
 * paths against the file's folder. ParseJson checks the top-level members, loads the textures,
 * then converts and checks each entry before passing it to the region overload of Add, which
 * creates the sprite and stores it through the other Add. Bad sheet data comes back as an error
 * text, while bad regions passed in code trip assertions.
 */
#include "engine/render/SpriteAtlas.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
using Json = nlohmann::json;

// The far edges may touch the texture's border: in a texture 1024 wide, x 896 with width 128 ends
// at 1024 and passes, while x 897 fails. Zero or negative sizes are refused.
bool Inside(const Rect& r, const Texture& t) {
    return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 &&
           r.x + r.width <= static_cast<float>(t.width()) &&
           r.y + r.height <= static_cast<float>(t.height());
}

// Reads a required or optional number member; false with `error` set when it is not a number.
bool ReadNumber(const Json& object, const char* member, float& out, bool required,
                const std::string& where, std::string& error) {
    // An absent optional member succeeds and leaves `out` untouched, so callers put the default
    // there beforehand.
    auto it = object.find(member);
    if (it == object.end()) {
        if (required) error = where + ": missing \"" + member + "\"";
        return !required;
    }
    if (!it->is_number()) {
        error = where + ": \"" + member + "\" must be a number";
        return false;
    }
    out = it->get<float>();
    return true;
}
}  // namespace

SpriteAtlasPtr SpriteAtlas::FromRects(std::string name, std::shared_ptr<Texture> texture,
                                      const std::vector<Region>& regions) {
    auto atlas = std::make_shared<SpriteAtlas>(std::move(name));
    // The regions share one texture. When a name occurs twice, the later region replaces the
    // earlier one.
    for (const Region& region : regions) atlas->Add(texture, region);
    return atlas;
}

void SpriteAtlas::Add(SpritePtr sprite) {
    ENGINE_ASSERT(sprite != nullptr, "SpriteAtlas::Add needs a sprite");
    // Replacing a sprite keeps its name at its first position in order_, so names() lists it once
    // and stays as long as spriteCount().
    auto [it, inserted] = sprites_.insert_or_assign(sprite->name, sprite);
    if (inserted) order_.push_back(it->first);
}

SpritePtr SpriteAtlas::Add(const std::shared_ptr<Texture>& texture, const Region& region) {
    ENGINE_ASSERT(texture != nullptr, "SpriteAtlas::Add needs a texture to cut the region from");
    ENGINE_ASSERT(Inside(region.rect, *texture), "SpriteAtlas::Add: region '" + region.name +
                                                     "' lies outside its texture or has no size");
    ENGINE_ASSERT(region.pixelsPerUnit > 0, "SpriteAtlas::Add: pixelsPerUnit must be positive");
    auto sprite = std::make_shared<Sprite>();
    sprite->name = region.name;
    sprite->texture = texture;
    sprite->rect = region.rect;
    sprite->pivot = region.pivot;
    sprite->pixelsPerUnit = region.pixelsPerUnit;
    Add(sprite);
    return sprite;
}

SpritePtr SpriteAtlas::GetSprite(std::string_view name) const {
    // The map is keyed by std::string, so the view is copied into one for the lookup.
    auto it = sprites_.find(std::string(name));
    return it == sprites_.end() ? nullptr : it->second;
}

// Stops at the first problem. result.atlas is set only at the very end, so a failed parse never
// hands out a half-filled atlas.
SpriteAtlasResult SpriteAtlas::ParseJson(std::string_view jsonText,
                                         const TextureLoader& loadTexture, std::string name) {
    SpriteAtlasResult result;
    Json root;
    try {
        root = Json::parse(jsonText.begin(), jsonText.end());
    } catch (const Json::exception& e) {
        result.error = std::string("sprite sheet: not JSON: ") + e.what();
        return result;
    }
    if (!root.is_object()) {
        result.error = "sprite sheet: the top level must be an object";
        return result;
    }
    // One texture, or several pages that the sprites pick by index.
    std::vector<std::string> texturePaths;
    auto textureIt = root.find("texture");
    auto pagesIt = root.find("pages");
    // The two tests are equal when both members are missing or both are present, and either case
    // is an error.
    if ((textureIt == root.end()) == (pagesIt == root.end())) {
        result.error = "sprite sheet: exactly one of \"texture\" and \"pages\" is needed";
        return result;
    }
    if (textureIt != root.end()) {
        if (!textureIt->is_string()) {
            result.error = "sprite sheet: \"texture\" must be a string";
            return result;
        }
        texturePaths.push_back(textureIt->get<std::string>());
    } else {
        if (!pagesIt->is_array() || pagesIt->empty()) {
            result.error = "sprite sheet: \"pages\" must be a list of texture files";
            return result;
        }
        for (const Json& page : *pagesIt) {
            if (!page.is_string()) {
                result.error = "sprite sheet: \"pages\" must be a list of texture files";
                return result;
            }
            texturePaths.push_back(page.get<std::string>());
        }
    }
    float defaultPpu = 100.0f;
    // "ppu" is optional here, so 100 stands unless the sheet gives its own value.
    if (!ReadNumber(root, "ppu", defaultPpu, false, "sprite sheet", result.error)) return result;
    if (defaultPpu <= 0) {
        result.error = "sprite sheet: \"ppu\" must be positive";
        return result;
    }
    auto spritesIt = root.find("sprites");
    if (spritesIt == root.end() || !spritesIt->is_object()) {
        result.error = "sprite sheet: \"sprites\" must be an object";
        return result;
    }
    std::vector<std::shared_ptr<Texture>> textures;
    // Loading comes before the sprites because their page indices are checked against the number
    // of textures. One page that fails to load fails the sheet, even if no sprite uses it.
    for (const std::string& path : texturePaths) {
        // An empty loader function would throw when called; here it counts as a failed load
        // instead.
        std::shared_ptr<Texture> texture = loadTexture ? loadTexture(path) : nullptr;
        if (!texture) {
            result.error = "sprite sheet: cannot load texture '" + path + "'";
            return result;
        }
        textures.push_back(std::move(texture));
    }

    auto atlas = std::make_shared<SpriteAtlas>(std::move(name));
    for (const auto& [spriteName, entry] : spritesIt->items()) {
        const std::string where = "sprite '" + spriteName + "'";
        if (!entry.is_object()) {
            result.error = where + ": must be an object";
            return result;
        }
        std::size_t page = 0;
        if (auto pageIt = entry.find("page"); pageIt != entry.end()) {
            // The unsigned test comes first, so -1 or 1.5 is refused before the conversion to
            // size_t. With two pages, 0 and 1 are valid; a sheet with a single "texture" accepts
            // only 0.
            if (!pageIt->is_number_unsigned() || pageIt->get<std::size_t>() >= textures.size()) {
                result.error = where + ": \"page\" must be the index of one of the sheet's pages";
                return result;
            }
            page = pageIt->get<std::size_t>();
        }
        const std::shared_ptr<Texture>& texture = textures[page];
        const auto textureHeight = static_cast<float>(texture->height());
        float x = 0, y = 0, w = 0, h = 0, ppu = defaultPpu;
        // The chain stops at the first failing member, so the error names that one and is not
        // overwritten by later reads.
        if (!ReadNumber(entry, "x", x, true, where, result.error) ||
            !ReadNumber(entry, "y", y, true, where, result.error) ||
            !ReadNumber(entry, "w", w, true, where, result.error) ||
            !ReadNumber(entry, "h", h, true, where, result.error) ||
            !ReadNumber(entry, "ppu", ppu, false, where, result.error))
            return result;
        if (ppu <= 0) {
            result.error = where + ": \"ppu\" must be positive";
            return result;
        }
        Vec2 pivot{0.5f, 0.5f};
        if (auto pivotIt = entry.find("pivot"); pivotIt != entry.end()) {
            if (!pivotIt->is_array() || pivotIt->size() != 2 || !(*pivotIt)[0].is_number() ||
                !(*pivotIt)[1].is_number()) {
                result.error = where + ": \"pivot\" must be [x, y]";
                return result;
            }
            pivot = {(*pivotIt)[0].get<float>(), (*pivotIt)[1].get<float>()};
        }
        // Top-left rows in the file; bottom-left in the engine.
        Region region{spriteName, Rect{x, textureHeight - (y + h), w, h}, pivot, ppu};
        // Add asserts the same condition; testing it here first turns a bad sheet into an error
        // that names the sprite.
        if (!Inside(region.rect, *texture)) {
            result.error = where + ": the rectangle lies outside the texture or has no size";
            return result;
        }
        atlas->Add(texture, region);
    }
    result.atlas = std::move(atlas);
    return result;
}

SpriteAtlasPtr SpriteAtlas::LoadJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Warning("SpriteAtlas: cannot read '" + path + "'");
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Joining with operator/ keeps relative texture paths beside the sheet, while an absolute path
    // in the sheet replaces the folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    SpriteAtlasResult result = ParseJson(
        text.str(),
        [&](const std::string& texturePath) {
            return Texture::Load((folder / texturePath).string());
        },
        std::filesystem::path(path).stem().string());
    if (!result) {
        Log::Warning("SpriteAtlas: '" + path + "': " + result.error);
        return nullptr;
    }
    return result.atlas;
}

}  // namespace engine
