/*
 * Turns a Transform property into a tween target and hands it to Tween::To. Small factories pair a
 * getter with a setter for world or local position, euler angles and scale, and the public
 * functions pick a factory and an end value. Whole-vector tweens go straight to Tween::To, while
 * single-axis ones pass through Axis, which narrows the written channels.
 */
#include "engine/tween/TransformTweens.h"

#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// Valid only for a context stored by Target, which puts a Transform pointer there; the cast itself
// checks nothing.
Transform& Of(void* context) {
    return *static_cast<Transform*>(context);
}

// Takes plain function pointers, so the lambdas passed in must not capture; they find their
// transform through the context. `plain` stays false, which keeps writes going through the
// Transform's setter.
TweenTarget<Vec3> Target(Transform& t, Vec3 (*get)(void*), void (*set)(void*, Vec3)) {
    return {.owner = t.sceneObject().id(), .context = &t, .get = get, .set = set};
}

TweenTarget<Vec3> WorldPosition(Transform& t) {
    return Target(
        t, [](void* c) { return Of(c).position(); }, [](void* c, Vec3 v) { Of(c).SetPosition(v); });
}

TweenTarget<Vec3> LocalPosition(Transform& t) {
    return Target(
        t, [](void* c) { return Of(c).localPosition(); },
        [](void* c, Vec3 v) { Of(c).SetLocalPosition(v); });
}

TweenTarget<Vec3> WorldEuler(Transform& t) {
    return Target(
        t, [](void* c) { return Of(c).eulerAngles(); },
        [](void* c, Vec3 v) { Of(c).SetEulerAngles(v); });
}

TweenTarget<Vec3> LocalEuler(Transform& t) {
    return Target(
        t, [](void* c) { return Of(c).localEulerAngles(); },
        [](void* c, Vec3 v) { Of(c).SetLocalEulerAngles(v); });
}

TweenTarget<Vec3> LocalScale(Transform& t) {
    return Target(
        t, [](void* c) { return Of(c).localScale(); },
        [](void* c, Vec3 v) { Of(c).SetLocalScale(v); });
}

// One axis of a vector target: the end sits in that component, only it is written.
Tween Axis(const TweenTarget<Vec3>& target, uint8_t channel, float end, double duration) {
    // The components left unset never reach the transform, because `channels` masks them out.
    // TweenMoveY to 5 sets ends.y to 5 and passes channel 2. `channel` must be one of X, Y or Z.
    Vec3 ends;
    if (channel == kChannelX) ends.x = end;
    if (channel == kChannelY) ends.y = end;
    if (channel == kChannelZ) ends.z = end;
    return Tween::To(target, ends, duration, {.channels = channel});
}

TweenOptions Rotation(RotateMode mode) {
    // From 350 to 10 degrees, Fast turns by +20, while FastBeyond360 turns back by 340.
    return {.shortestRotation = mode == RotateMode::Fast};
}

}  // namespace

Tween TweenMove(Transform& t, Vec3 end, double d) {
    return Tween::To(WorldPosition(t), end, d);
}
Tween TweenMoveX(Transform& t, float end, double d) {
    // Since the other axes are left to the target's current values, tweens of different axes can
    // run on one transform together.
    return Axis(WorldPosition(t), kChannelX, end, d);
}
Tween TweenMoveY(Transform& t, float end, double d) {
    return Axis(WorldPosition(t), kChannelY, end, d);
}
Tween TweenMoveZ(Transform& t, float end, double d) {
    return Axis(WorldPosition(t), kChannelZ, end, d);
}

Tween TweenLocalMove(Transform& t, Vec3 end, double d) {
    return Tween::To(LocalPosition(t), end, d);
}
Tween TweenLocalMoveX(Transform& t, float end, double d) {
    return Axis(LocalPosition(t), kChannelX, end, d);
}
Tween TweenLocalMoveY(Transform& t, float end, double d) {
    return Axis(LocalPosition(t), kChannelY, end, d);
}
Tween TweenLocalMoveZ(Transform& t, float end, double d) {
    return Axis(LocalPosition(t), kChannelZ, end, d);
}

Tween TweenRotate(Transform& t, Vec3 endEuler, double d, RotateMode mode) {
    return Tween::To(WorldEuler(t), endEuler, d, Rotation(mode));
}
Tween TweenLocalRotate(Transform& t, Vec3 endEuler, double d, RotateMode mode) {
    return Tween::To(LocalEuler(t), endEuler, d, Rotation(mode));
}

Tween TweenScale(Transform& t, Vec3 end, double d) {
    return Tween::To(LocalScale(t), end, d);
}
Tween TweenScale(Transform& t, float end, double d) {
    // The axes share an end but not a start: a scale of (1, 2, 4) brought to 2 grows in x, holds y
    // and shrinks z.
    return Tween::To(LocalScale(t), Vec3{end, end, end}, d);
}
Tween TweenScaleX(Transform& t, float end, double d) {
    return Axis(LocalScale(t), kChannelX, end, d);
}
Tween TweenScaleY(Transform& t, float end, double d) {
    return Axis(LocalScale(t), kChannelY, end, d);
}
Tween TweenScaleZ(Transform& t, float end, double d) {
    return Axis(LocalScale(t), kChannelZ, end, d);
}

}  // namespace engine
