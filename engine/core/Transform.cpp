/*
 * World placement is worked out on each read by climbing through the parents; the world setters go
 * the other way and turn the given value into a local one with the parent's inverse. The local
 * rotation is stored twice, as a quaternion for composing and as angles for reading back, so code
 * that writes one must write the other.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include "engine/core/SceneObject.h"

namespace engine {
namespace {
float Wrap360(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360 in a float; this step
    // turns that into 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
Vec3 Wrap360(Vec3 v) {
    return {Wrap360(v.x), Wrap360(v.y), Wrap360(v.z)};
}
Vec3 Mul(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
float SafeDiv(float a, float b) {
    // An axis scaled to 0 cannot be inverted; answering 0 keeps infinities and NaN out of the
    // placement.
    return b == 0.0f ? 0.0f : a / b;
}
Vec3 Div(Vec3 a, Vec3 b) {
    return {SafeDiv(a.x, b.x), SafeDiv(a.y, b.y), SafeDiv(a.z, b.z)};
}
}  // namespace

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, rotation, then offset: with scale 2, no rotation and position (5, 0, 0), the point
    // (1, 0, 0) becomes (7, 0, 0). InverseTransformPoint undoes the steps in reverse order.
    Vec3 p = localRotation_.Rotate(Mul(local, localScale_)) + localPosition_;
    const Transform* t = parent();
    return t ? t->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const Transform* t = parent();
    Vec3 p = t ? t->InverseTransformPoint(world) : world;
    return Div(localRotation_.Inverse().Rotate(p - localPosition_), localScale_);
}

Vec3 Transform::position() const {
    const Transform* t = parent();
    return t ? t->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
    const Transform* t = parent();
    localPosition_ = t ? t->InverseTransformPoint(world) : world;
}

Vec3 Transform::localEulerAngles() const {
    return Wrap360(localEuler_);
}

void Transform::SetLocalEulerAngles(Vec3 degrees) {
    localEuler_ = degrees;
    localRotation_ = Quaternion::Euler(degrees);
}

void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    localEuler_ = q.EulerAngles();
}

Quaternion Transform::rotation() const {
    const Transform* t = parent();
    return t ? t->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion q) {
    const Transform* t = parent();
    SetLocalRotation(t ? t->rotation().Inverse() * q : q);
}

Vec3 Transform::eulerAngles() const {
    // Without a rotated parent the angles as set are the world angles; keep them exact.
    const Transform* t = parent();
    if (!t) return localEulerAngles();
    return rotation().EulerAngles();
}

void Transform::SetEulerAngles(Vec3 degrees) {
    const Transform* t = parent();
    if (!t) {
        SetLocalEulerAngles(degrees);
        return;
    }
    SetRotation(Quaternion::Euler(degrees));
}

Vec3 Transform::lossyScale() const {
    const Transform* t = parent();
    return t ? Mul(t->lossyScale(), localScale_) : localScale_;
}

void Transform::CopyLocalFrom(const Transform& other) {
    localPosition_ = other.localPosition_;
    localRotation_ = other.localRotation_;
    localEuler_ = other.localEuler_;
    localScale_ = other.localScale_;
}

// Must run while the owner still has its old parent, because the world values and plainEuler are
// read through it. They are all read before the first write, since they derive from the fields
// being overwritten.
void Transform::KeepWorldUnder(Transform* newParent) {
    Vec3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vec3 worldScale = lossyScale();
    Vec3 worldEuler = eulerAngles();
    bool plainEuler = parent() == nullptr;
    if (newParent) {
        localPosition_ = newParent->InverseTransformPoint(worldPosition);
        SetLocalRotation(newParent->rotation().Inverse() * worldRotation);
        localScale_ = Div(worldScale, newParent->lossyScale());
    } else {
        localPosition_ = worldPosition;
        if (plainEuler)
            SetLocalEulerAngles(worldEuler);
        else
            SetLocalRotation(worldRotation);
        localScale_ = worldScale;
    }
}

}  // namespace engine
