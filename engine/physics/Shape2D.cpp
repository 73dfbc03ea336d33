#include "engine/physics/Shape2D.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

// The box's own axes (unit vectors along its width and height).
std::array<Vec2, 2> Axes(const Shape2D& box) {
    float c = std::cos(box.angle), s = std::sin(box.angle);
    return {Vec2{c, s}, Vec2{-s, c}};
}

// A world point in the box's frame, centre at the origin.
Vec2 ToLocal(const Shape2D& box, Vec2 p) {
    auto axes = Axes(box);
    Vec2 d = p - box.center;
    return {Dot(d, axes[0]), Dot(d, axes[1])};
}

// Half the length of the box's shadow on a unit axis.
float Radius(const Shape2D& box, Vec2 axis) {
    auto axes = Axes(box);
    return box.halfExtents.x * std::fabs(Dot(axes[0], axis)) +
           box.halfExtents.y * std::fabs(Dot(axes[1], axis));
}

bool BoxBox(const Shape2D& a, const Shape2D& b) {
    // Separating axes: two rectangles are apart exactly when one of their four edge normals
    // separates their shadows.
    Vec2 d = b.center - a.center;
    auto aa = Axes(a), ba = Axes(b);
    for (Vec2 axis : {aa[0], aa[1], ba[0], ba[1]})
        if (std::fabs(Dot(d, axis)) > Radius(a, axis) + Radius(b, axis)) return false;
    return true;
}

bool BoxCircle(const Shape2D& box, const Shape2D& circle) {
    Vec2 local = ToLocal(box, circle.center);
    Vec2 nearest{std::clamp(local.x, -box.halfExtents.x, box.halfExtents.x),
                 std::clamp(local.y, -box.halfExtents.y, box.halfExtents.y)};
    Vec2 gap = local - nearest;
    return Dot(gap, gap) <= circle.radius * circle.radius;
}

}  // namespace

bool Shape2D::Contains(Vec2 point) const {
    if (kind == Kind::Circle) {
        Vec2 d = point - center;
        return Dot(d, d) <= radius * radius;
    }
    Vec2 local = ToLocal(*this, point);
    return std::fabs(local.x) <= halfExtents.x && std::fabs(local.y) <= halfExtents.y;
}

bool Overlaps(const Shape2D& a, const Shape2D& b) {
    using K = Shape2D::Kind;
    if (a.kind == K::Circle && b.kind == K::Circle) {
        Vec2 d = b.center - a.center;
        float r = a.radius + b.radius;
        return Dot(d, d) <= r * r;
    }
    if (a.kind == K::Box && b.kind == K::Box) return BoxBox(a, b);
    return a.kind == K::Box ? BoxCircle(a, b) : BoxCircle(b, a);
}

}  // namespace engine
