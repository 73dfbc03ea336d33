/*
 * Keeps a list of enabled cameras and converts between world units and screen pixels. OnEnable and
 * OnDisable maintain the list, which the static lookups then scan in order. The conversions rest
 * on pixelRect and unitsPerPixel, so they follow the current screen size and viewport on each
 * call.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {
// Enabled cameras in the order they were enabled.
std::vector<Ref<Camera>>& Enabled() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() {
    Enabled().emplace_back(this);
}

void Camera::OnDisable() {
    auto& list = Enabled();
    // Dead references are dropped along with this camera, so the list does not grow with
    // leftovers.
    std::erase_if(list, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

Camera* Camera::main() {
    for (const auto& ref : Enabled()) {
        Camera* c = ref.get();
        if (c && c->isMain && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

void Camera::GetAllCameras(std::vector<Camera*>& out) {
    out.clear();
    for (const auto& ref : Enabled()) {
        Camera* c = ref.get();
        if (c && c->isActiveAndEnabled()) out.push_back(c);
    }
}

Rect Camera::pixelRect() const {
    auto w = static_cast<float>(Screen::width());
    auto h = static_cast<float>(Screen::height());
    return {viewport.x * w, viewport.y * h, viewport.width * w, viewport.height * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

float Camera::unitsPerPixel() const {
    Rect r = pixelRect();
    return r.height > 0 ? 2.0f * orthographicSize / r.height : 0.0f;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 eye = transform().position();
    Rect r = pixelRect();
    float upp = unitsPerPixel();
    // A viewport without height gives a scale of 0; returning its corner avoids dividing by it.
    if (upp == 0) return {r.x, r.y, 0};
    // With orthographicSize 5 and a viewport 1000 pixels high, one pixel is 0.01 units, so a point
    // 1 unit right of the eye lands 100 pixels right of the viewport's centre.
    return {r.x + r.width * 0.5f + (world.x - eye.x) / upp,
            r.y + r.height * 0.5f + (world.y - eye.y) / upp, world.z - eye.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec3 eye = transform().position();
    Rect r = pixelRect();
    float upp = unitsPerPixel();
    return {eye.x + (screen.x - r.x - r.width * 0.5f) * upp,
            eye.y + (screen.y - r.y - r.height * 0.5f) * upp, eye.z + screen.z};
}

}  // namespace engine
