// GameArt: the pictures the scene builders place, read once from the asset folder.
//
// Pictures come from the atlases (atlas/<name>.json) and the single images (art/<name>.png)
// that the asset pipeline renders (docs/assets.md). A picture that is missing gives a null
// sprite with one warning per name: the element then draws as a plain colour, so a broken
// asset folder shows a plain but working screen instead of stopping the game.
//
// Main thread only; the sprites are shared with the scenes that use them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"

namespace Tavrek::Fyndle17 {

class GameArt {
  public:
    GameArt() = default;
    // Loads the atlases named in `atlases` and remembers the folder for the single images.
    GameArt(std::filesystem::path assets, const std::vector<std::string>& atlases);

    // A sprite of a loaded atlas, else the image art/<name>.png, else null.
    engine::SpritePtr Get(std::string_view name);

    const std::filesystem::path& assets() const { return assets_; }

  private:
    std::filesystem::path assets_;
    std::vector<engine::SpriteAtlasPtr> atlases_;
    std::map<std::string, engine::SpritePtr, std::less<>> images_;
};

// Where a stage backdrop goes and how large it is: centred on what the main camera sees (which
// is off the origin when the game area is not centred on the screen, FitWorldCamera.h), scaled
// so that a picture of `spriteSize` world units covers that view and at least `minimum`.
struct BackdropCover {
    engine::Vec2 centre;
    float scale = 1;
};
BackdropCover CoverView(engine::Vec2 spriteSize, engine::Vec2 minimum);

}  // namespace Tavrek::Fyndle17
