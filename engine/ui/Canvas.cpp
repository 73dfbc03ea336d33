/*
 * Keeps one shared list of enabled canvases and works out the pixel area, scale and root frame of
 * a canvas. OnEnable and OnDisable maintain the list, and Sorted filters and orders a copy of it
 * for callers. Both size and rootFrame divide the area from pixelRect by ComputedScaleFactor, so
 * canvas units times that factor give screen pixels again.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Screen.h"

namespace engine {
namespace {
// Enabled canvases in the order they were enabled.
std::vector<Ref<Canvas>>& Enabled() {
    static std::vector<Ref<Canvas>> canvases;
    return canvases;
}
}  // namespace

void Canvas::OnEnable() {
    Enabled().emplace_back(this);
}

void Canvas::OnDisable() {
    // Handles whose canvas no longer exists are dropped in the same pass.
    std::erase_if(Enabled(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

std::vector<Canvas*> Canvas::Sorted() {
    std::vector<Canvas*> out;
    for (const auto& ref : Enabled())
        if (Canvas* c = ref.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

Rect Canvas::pixelRect() const {
    if (renderMode == RenderMode::ScreenSpaceCamera) {
        if (Camera* camera = worldCamera.get(); camera && camera->isActiveAndEnabled())
            return camera->pixelRect();
    }
    return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

float Canvas::ComputedScaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) {
        ENGINE_ASSERT(scaleFactor > 0, "Canvas::scaleFactor must be positive");
        return scaleFactor;
    }
    ENGINE_ASSERT(referenceResolution.x > 0 && referenceResolution.y > 0,
                  "Canvas::referenceResolution must be positive in both axes");
    Rect r = pixelRect();
    // With an empty area log2 would give minus infinity or NaN; a factor of 1 keeps the divisions
    // in size and rootFrame finite.
    if (r.width <= 0 || r.height <= 0) return 1;
    float logW = std::log2(r.width / referenceResolution.x);
    float logH = std::log2(r.height / referenceResolution.y);
    // A 1600x600 area with an 800x600 reference has logarithms 1 and 0, so match 0 gives 2, match
    // 1 gives 1 and match 0.5 gives about 1.41.
    return std::exp2(Lerp(logW, logH, std::clamp(matchWidthOrHeight, 0.0f, 1.0f)));
}

Vec2 Canvas::size() const {
    Rect r = pixelRect();
    float s = ComputedScaleFactor();
    return {r.width / s, r.height / s};
}

UiFrame Canvas::rootFrame() const {
    Rect r = pixelRect();
    float s = ComputedScaleFactor();
    return {.rect = {0, 0, r.width / s, r.height / s},
            .toScreen = Affine2::Translate({r.x, r.y}) * Affine2::Scale({s, s}),
            .unitScale = s};
}

}  // namespace engine
