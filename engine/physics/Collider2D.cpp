/*
 * Keeps a static list of enabled colliders, which OnEnable and OnDisable maintain and Active
 * reads, and derives world shapes from the current transform on each call, with nothing cached.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
std::vector<Ref<Collider2D>>& Enabled() {
    static std::vector<Ref<Collider2D>> colliders;
    return colliders;
}
}  // namespace

void Collider2D::OnEnable() {
    Enabled().emplace_back(this);
}

void Collider2D::OnDisable() {
    // Also sweeps out handles whose collider has died, so they don't pile up.
    std::erase_if(Enabled(), [this](const Ref<Collider2D>& c) { return !c || c.get() == this; });
}

std::vector<Collider2D*> Collider2D::Active() {
    std::vector<Collider2D*> out;
    out.reserve(Enabled().size());
    for (const auto& ref : Enabled())
        if (Collider2D* c = ref.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

Vec2 Collider2D::WorldCenter() const {
    Vec3 p = transform().TransformPoint({offset.x, offset.y, 0});
    return {p.x, p.y};
}

Shape2D BoxCollider2D::worldShape() const {
    // The absolute value keeps half extents positive under mirroring: width 2 at x scale -3 gives
    // 3. Degrees become radians, so 90 turns into about 1.571.
    Vec3 scale = transform().lossyScale();
    float angle = transform().eulerAngles().z * std::numbers::pi_v<float> / 180.0f;
    return Shape2D::Box(WorldCenter(),
                        {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f},
                        angle);
}

Shape2D CircleCollider2D::worldShape() const {
    // Radius 0.5 at scale (2, -3) gives 1.5.
    Vec3 scale = transform().lossyScale();
    return Shape2D::Circle(WorldCenter(),
                           radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
}

}  // namespace engine
