// Letterbox: how the profile's screen sits in a render target of another size.
//
// The screen (device-profile pixels, origin bottom left) is scaled uniformly to fit the
// target (output pixels, origin top left, as SDL counts them) and centred; the bars left over
// are the renderer's clear colour. The backend draws through ToTarget and maps pointer
// positions back through ToScreen, so drawing and input always agree. Plain value, any thread.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Letterbox {
    int screenWidth = 1;
    int screenHeight = 1;
    float scale = 1;    // output pixels per screen pixel
    float offsetX = 0;  // output pixels from the target's left to the screen's left edge
    float offsetY = 0;  // output pixels from the target's top to the screen's top edge

    static Letterbox Fit(int screenWidth, int screenHeight, int targetWidth, int targetHeight);
    // Screen pixels (bottom-left origin) to target pixels (top-left origin).
    Vec2 ToTarget(Vec2 screen) const {
        return {offsetX + screen.x * scale,
                offsetY + (static_cast<float>(screenHeight) - screen.y) * scale};
    }
    // Target pixels back to screen pixels; outside the screen when the point is on a bar.
    Vec2 ToScreen(Vec2 target) const {
        return {(target.x - offsetX) / scale,
                static_cast<float>(screenHeight) - (target.y - offsetY) / scale};
    }
    bool OnScreen(Vec2 screen) const {
        return screen.x >= 0 && screen.y >= 0 && screen.x <= static_cast<float>(screenWidth) &&
               screen.y <= static_cast<float>(screenHeight);
    }
    Vec2 ClampToScreen(Vec2 screen) const;
};

}  // namespace engine
