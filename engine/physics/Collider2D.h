// Collider2D: a 2D shape on a scene object that pointer input and trigger contacts test.
//
// The shape follows the object's transform: its centre is `offset` carried through the
// transform (so it moves, turns and scales with the object), a box's size scales with the
// lossy scale and turns with the world z rotation, a circle's radius scales with the larger of
// the x and y scales (a circle stays a circle). Only enabled colliders on active objects take
// part in anything; `isTrigger` marks the colliders whose overlaps raise trigger contacts
// (Physics2D.h). Colliders of either kind are hit by pointer queries, triggers included.
//
// Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Shape2D.h"

namespace engine {

class Collider2D : public Component {
  public:
    Vec2 offset;
    bool isTrigger = false;

    // The shape in world units, now.
    virtual Shape2D worldShape() const = 0;
    bool OverlapPoint(Vec2 world) const { return worldShape().Contains(world); }

    // Enabled colliders on active objects, in the order they were enabled.
    static std::vector<Collider2D*> Active();

  protected:
    Collider2D() = default;
    Collider2D(const Collider2D&) = default;

    void OnEnable() override;
    void OnDisable() override;

    // Offset carried through the transform, as a 2D world point.
    Vec2 WorldCenter() const;
};

class BoxCollider2D : public Cloneable<BoxCollider2D, Collider2D> {
  public:
    Vec2 size{1, 1};

    Shape2D worldShape() const override;
};

class CircleCollider2D : public Cloneable<CircleCollider2D, Collider2D> {
  public:
    float radius = 0.5f;

    Shape2D worldShape() const override;
};

}  // namespace engine
