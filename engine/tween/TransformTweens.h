// Transform shortcuts: tweens of a transform's position, rotation and scale.
//
// Each builds a "to" tween bound to the transform's scene object: it ends when the object is
// destroyed. Single-axis tweens write only their axis and keep the other axes' current values.
// Move and Rotate act in world space, LocalMove and LocalRotate in the parent's space; scale is
// always local. Rotation is in euler degrees: RotateMode::Fast turns the short way,
// FastBeyond360 turns by end - start numerically (0 to -360 is a full turn).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine {

enum class RotateMode : uint8_t { Fast, FastBeyond360 };

Tween TweenMove(Transform& transform, Vec3 end, double duration);
Tween TweenMoveX(Transform& transform, float end, double duration);
Tween TweenMoveY(Transform& transform, float end, double duration);
Tween TweenMoveZ(Transform& transform, float end, double duration);

Tween TweenLocalMove(Transform& transform, Vec3 end, double duration);
Tween TweenLocalMoveX(Transform& transform, float end, double duration);
Tween TweenLocalMoveY(Transform& transform, float end, double duration);
Tween TweenLocalMoveZ(Transform& transform, float end, double duration);

Tween TweenRotate(Transform& transform, Vec3 endEuler, double duration,
                  RotateMode mode = RotateMode::Fast);
Tween TweenLocalRotate(Transform& transform, Vec3 endEuler, double duration,
                       RotateMode mode = RotateMode::Fast);

Tween TweenScale(Transform& transform, Vec3 end, double duration);
Tween TweenScale(Transform& transform, float uniformEnd, double duration);
Tween TweenScaleX(Transform& transform, float end, double duration);
Tween TweenScaleY(Transform& transform, float end, double duration);
Tween TweenScaleZ(Transform& transform, float end, double duration);

}  // namespace engine
