// Shape2D: the world-space shape of a 2D collider and the exact tests between shapes.
//
// A box is a rectangle of half extents around its centre, turned by `angle` (radians,
// counter-clockwise); a circle is a centre and a radius. Boundaries count as inside: a point on
// an edge is contained and two shapes that only touch overlap, so a piece resting exactly
// against another still reports the contact. Plain values, no state; any thread.
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Shape2D {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    Vec2 center;
    Vec2 halfExtents;  // box only
    float angle = 0;   // box only, radians
    float radius = 0;  // circle only

    static Shape2D Box(Vec2 center, Vec2 halfExtents, float angle = 0) {
        return {.kind = Kind::Box, .center = center, .halfExtents = halfExtents, .angle = angle};
    }
    static Shape2D Circle(Vec2 center, float radius) {
        return {.kind = Kind::Circle, .center = center, .radius = radius};
    }

    bool Contains(Vec2 point) const;
};

bool Overlaps(const Shape2D& a, const Shape2D& b);

}  // namespace engine
