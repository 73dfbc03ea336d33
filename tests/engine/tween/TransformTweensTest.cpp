// Transform shortcuts on detached scene objects: which value each one drives, that single
// axes leave the others alone, and that the object's death ends the tween.
#include <functional>
#include <memory>
#include <ostream>

#include "TweenTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/TransformTweens.h"

namespace tween_test {
namespace {

using engine::Transform;
using engine::Tween;
using engine::Vec3;

// One table row: how to create the tween, which value to read back, and what that value must be
// after half its run.
struct Shortcut {
    const char* name;
    std::function<Tween(Transform&)> make;  // a 1 s tween
    std::function<Vec3(const Transform&)> read;
    // Axes that the shortcut does not drive keep their start value here, so a row also catches a
    // write to the wrong axis.
    Vec3 atHalf;  // from the start placement below, linear
};

// The readers give the accessors one common signature, so that a row can name the space it checks.
// World positions start at (12, 4, 6), the parent's offset plus the local position.
Vec3 World(const Transform& t) {
    return t.position();
}
Vec3 Local(const Transform& t) {
    return t.localPosition();
}
Vec3 Scale(const Transform& t) {
    return t.localScale();
}
Vec3 Euler(const Transform& t) {
    return t.localEulerAngles();
}

// The child starts at local (2, 4, 6) under a parent at (10, 0, 0), scale (1, 1, 1).
const Shortcut kShortcuts[] = {
    {"Move",
     [](Transform& t) {
         // Halfway from world (12, 4, 6) to (20, 0, 0) is (16, 2, 3).
         return engine::TweenMove(t, {20, 0, 0}, 1);
     },
     World,
     {16, 2, 3}},
    {"MoveX", [](Transform& t) { return engine::TweenMoveX(t, 20, 1); }, World, {16, 4, 6}},
    {"MoveY", [](Transform& t) { return engine::TweenMoveY(t, 0, 1); }, World, {12, 2, 6}},
    {"MoveZ", [](Transform& t) { return engine::TweenMoveZ(t, 2, 1); }, World, {12, 4, 4}},
    {"LocalMove",
     [](Transform& t) {
         return engine::TweenLocalMove(t, {0, 0, 0}, 1);
     },
     Local,
     {1, 2, 3}},
    {"LocalMoveX", [](Transform& t) { return engine::TweenLocalMoveX(t, 4, 1); }, Local, {3, 4, 6}},
    {"LocalMoveY", [](Transform& t) { return engine::TweenLocalMoveY(t, 8, 1); }, Local, {2, 6, 6}},
    {"LocalMoveZ", [](Transform& t) { return engine::TweenLocalMoveZ(t, 0, 1); }, Local, {2, 4, 3}},
    {"Scale",
     [](Transform& t) {
         return engine::TweenScale(t, Vec3{3, 5, 1}, 1);
     },
     Scale,
     {2, 3, 1}},
    {"ScaleUniform", [](Transform& t) { return engine::TweenScale(t, 3.0f, 1); }, Scale, {2, 2, 2}},
    {"ScaleX", [](Transform& t) { return engine::TweenScaleX(t, 0, 1); }, Scale, {0.5f, 1, 1}},
    {"ScaleY", [](Transform& t) { return engine::TweenScaleY(t, 2, 1); }, Scale, {1, 1.5f, 1}},
    {"ScaleZ", [](Transform& t) { return engine::TweenScaleZ(t, 5, 1); }, Scale, {1, 1, 3}},
    {"Rotate",
     [](Transform& t) {
         // The parent is not rotated, so the local angles read back equal the world angles.
         return engine::TweenRotate(t, {0, 0, 90}, 1);
     },
     Euler,
     {0, 0, 45}},
    {"LocalRotate",
     [](Transform& t) {
         // Rotation takes the short way round: 300 degrees is reached through -60, so halfway is
         // -30, read back as 330. Interpolating the plain angle would give 150.
         return engine::TweenLocalRotate(t, {0, 0, 300}, 1);
     },
     Euler,
     {0, 0, 330}},
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const Shortcut& c, std::ostream* os) {
    *os << c.name;
}

class TransformShortcut : public TweenTest, public ::testing::WithParamInterface<Shortcut> {
  protected:
    // Must stay declared before child, whose initializer uses it; members are initialized in
    // declaration order.
    std::unique_ptr<engine::SceneObject> parent = engine::SceneObject::CreateDetached("parent");
    engine::SceneObject& child = engine::SceneObject::Create("child", parent.get());
};

TEST_P(TransformShortcut, DrivesItsValue) {
    const Shortcut& c = GetParam();
    // Both placements come before the tween is made, so that it starts from the values the table
    // assumes.
    parent->transform().SetLocalPosition({10, 0, 0});
    Transform& t = child.transform();
    t.SetLocalPosition({2, 4, 6});
    // The expected midpoints hold for linear easing only. The tween needs no Play call, since the
    // fixture auto-plays single tweens.
    c.make(t).SetEase(engine::Ease::Linear);
    Step(0.5);
    const Vec3 v = c.read(t);
    EXPECT_NEAR(v.x, c.atHalf.x, 1e-4);
    EXPECT_NEAR(v.y, c.atHalf.y, 1e-4);
    EXPECT_NEAR(v.z, c.atHalf.z, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Tweens, TransformShortcut, ::testing::ValuesIn(kShortcuts),
                         [](const ::testing::TestParamInfo<Shortcut>& row) {
                             // The name becomes part of the test's name, so row names have to be
                             // unique and made of letters, digits or underscores.
                             return std::string(row.param.name);
                         });

using TransformTweens = TweenTest;

TEST_F(TransformTweens, SingleAxisKeepsTheOtherAxesCurrentValues) {
    auto object = engine::SceneObject::CreateDetached("mover");
    Transform& t = object->transform();
    // Two tweens share one position. Each must merge its axis into the current vector; writing
    // back a vector stored at the start would undo the other's progress.
    engine::TweenLocalMoveX(t, 8, 1).SetEase(engine::Ease::Linear);
    engine::TweenLocalMoveY(t, 4, 1).SetEase(engine::Ease::Linear);
    Step(0.5);
    EXPECT_EQ(t.localPosition(), (Vec3{4, 2, 0}));
    // x and y repeat their current values, so only z changes.
    t.SetLocalPosition({4, 2, 9});  // z moved by someone else
    Step(0.25);
    // At 0.75 s, x is 8 * 0.75 = 6 and y is 4 * 0.75 = 3, while the foreign z of 9 survives.
    EXPECT_EQ(t.localPosition(), (Vec3{6, 3, 9}));
}

TEST_F(TransformTweens, DestroyedObjectEndsItsTween) {
    auto object = engine::SceneObject::CreateDetached("doomed");
    Tween t = engine::TweenLocalMove(object->transform(), {1, 1, 1}, 1).OnKill(Note("kill"));
    Step(0.25);
    object.reset();
    // The result is checked after a further update, so the test leaves open whether the kill
    // happens on destruction or in that update. OnKill must have fired exactly once by then.
    Step(0.25);
    EXPECT_EQ(fired, Fired{"kill"});
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
}  // namespace tween_test
