/*
 * Computes the uniform scale and centring offsets that place one screen inside a target, and
 * clamps points to that screen.
 */
#include "engine/backend/Letterbox.h"

#include <algorithm>

namespace engine {

Letterbox Letterbox::Fit(int screenWidth, int screenHeight, int targetWidth, int targetHeight) {
    Letterbox box;
    // Sizes below 1 become 1, so the divisions below never meet a zero.
    box.screenWidth = std::max(1, screenWidth);
    box.screenHeight = std::max(1, screenHeight);
    const auto sw = static_cast<float>(box.screenWidth);
    const auto sh = static_cast<float>(box.screenHeight);
    const auto tw = static_cast<float>(std::max(1, targetWidth));
    const auto th = static_cast<float>(std::max(1, targetHeight));
    // The tighter axis wins: 1080x1920 into 1920x1080 gives min(1.78, 0.5625) = 0.5625, so offsetX
    // is 656.25 and offsetY 0.
    box.scale = std::min(tw / sw, th / sh);
    box.offsetX = (tw - sw * box.scale) * 0.5f;
    box.offsetY = (th - sh * box.scale) * 0.5f;
    return box;
}

Vec2 Letterbox::ClampToScreen(Vec2 screen) const {
    return {std::clamp(screen.x, 0.0f, static_cast<float>(screenWidth)),
            std::clamp(screen.y, 0.0f, static_cast<float>(screenHeight))};
}

}  // namespace engine
