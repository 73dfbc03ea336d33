// Transform: placement of a scene object relative to its parent.
//
// Local position, rotation (kept as a quaternion plus the euler angles last set, so that a
// rotation set as (0, 0, 10) reads back exactly as 10) and scale. World values are composed
// through the parent chain on demand; the hierarchy is shallow in this game, so nothing is
// cached. Euler angles are in degrees and read back normalised into [0, 360).
//
// A Transform is embedded in its SceneObject and lives exactly as long as it; tweens and
// handles use the owner's identity for the live-object test. Main thread only.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& sceneObject() const { return *owner_; }
    // The parent's transform, or null for a root.
    Transform* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Vec3 position() const;
    void SetPosition(Vec3 world);

    Vec3 localEulerAngles() const;
    void SetLocalEulerAngles(Vec3 degrees);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vec3 eulerAngles() const;
    void SetEulerAngles(Vec3 degrees);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);

    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    // World scale, ignoring any skew from rotated non-uniform parents.
    Vec3 lossyScale() const;

    // Local point to world and back.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Copies the local placement of another transform (used by Instantiate).
    void CopyLocalFrom(const Transform& other);

  private:
    friend class SceneObject;
    // Re-expresses the current world placement under a new parent (or none).
    void KeepWorldUnder(Transform* newParent);

    SceneObject* owner_;
    Vec3 localPosition_;
    Quaternion localRotation_;
    Vec3 localEuler_;
    Vec3 localScale_{1, 1, 1};
};

}  // namespace engine
