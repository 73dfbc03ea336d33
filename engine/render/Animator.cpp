/*
 * Plays clips as offsets added to the object's transform and sprite colour, so a clip works
 * wherever the object stands. SetTrigger selects a binding and shows its first pose; Update then
 * passes frame time to Advance, which samples the clip at its normalized time. Each pose goes
 * through Apply, which adds only the change since the pose it applied last. Finishing,
 * retriggering and disabling go through ReturnToRest, which takes the offset out again by applying
 * the default pose.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr double kTimeEpsilon = 1e-9;

bool IsZero(Vec3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}
bool IsZero(Color c) {
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}
Color Sub(Color a, Color b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
}  // namespace

AnimationClip AnimationClip::Hop(float height, double duration, int hops) {
    const int n = std::max(1, hops);
    return {"Hop", duration, [height, n](float t) {
                // Each hop is a parabola 4u(1-u): zero at both ends, `height` in the middle.
                float u = t * static_cast<float>(n);
                // Keeps the fraction within the current hop: with n = 2 and t = 0.75, u goes from
                // 1.5 to 0.5, the top of the second hop.
                u -= std::floor(u);
                if (t >= 1.0f) u = 0;
                AnimationPose pose;
                pose.position.y = height * 4.0f * u * (1.0f - u);
                return pose;
            }};
}

AnimationClip AnimationClip::Wiggle(float degrees, double duration, int cycles) {
    const int n = std::max(1, cycles);
    return {"Wiggle", duration, [degrees, n](float t) {
                AnimationPose pose;
                // The factor 1 - t shrinks the swing to nothing by the end, so stopping there
                // causes no jump. With degrees = 10 and n = 1, t = 0.25 gives 10 * 0.75 * 1 = 7.5.
                pose.rotation.z =
                    degrees * (1.0f - t) * std::sin(2.0f * kPi * static_cast<float>(n) * t);
                return pose;
            }};
}

AnimationClip AnimationClip::Pulse(float amount, double duration) {
    return {"Pulse", duration, [amount](float t) {
                AnimationPose pose;
                const float s = amount * std::sin(kPi * t);
                pose.scale = {s, s, 0};
                return pose;
            }};
}

// The playing index, elapsed time and applied pose are not taken from the source; only its setup
// is.
Animator::Animator(const Animator& other)
    : Cloneable(other), useUnscaledTime(other.useUnscaledTime), bindings_(other.bindings_) {}

void Animator::AddTrigger(std::string trigger, AnimationClip clip) {
    ENGINE_ASSERT(clip.duration >= 0,
                  "Animator::AddTrigger: a clip cannot have a negative duration");
    ENGINE_ASSERT(static_cast<bool>(clip.sample),
                  "Animator::AddTrigger: the clip has no sample function");
    for (Binding& b : bindings_)
        if (b.trigger == trigger) {
            // Stops the old clip before it is overwritten, since elapsed_ would otherwise run on
            // against the new clip's duration.
            if (&b - bindings_.data() == playing_) ReturnToRest();
            b.clip = std::move(clip);
            return;
        }
    bindings_.push_back({std::move(trigger), std::move(clip)});
}

bool Animator::HasTrigger(std::string_view trigger) const {
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [&](const Binding& b) { return b.trigger == trigger; });
}

void Animator::SetTrigger(std::string_view trigger) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(),
                           [&](const Binding& b) { return b.trigger == trigger; });
    if (it == bindings_.end()) {
        Log::Warning("Animator on '" + sceneObject().name() + "': no trigger named '" +
                     std::string(trigger) + "'");
        return;
    }
    // Comes after the lookup, so an unknown name is reported even while disabled. A known trigger
    // is dropped here, not queued.
    if (!isActiveAndEnabled()) return;
    // Removes the running clip's offset first; setting the same trigger again therefore restarts
    // it from the beginning.
    ReturnToRest();
    playing_ = static_cast<int>(it - bindings_.begin());
    elapsed_ = 0;
    ++started_;
    Apply(it->clip.sample(0.0f));
    // A zero-length clip ends within this call, though it still counts in started_. This also
    // keeps Advance from dividing by zero.
    if (it->clip.duration <= 0) ReturnToRest();
}

std::string_view Animator::currentClip() const {
    return playing_ >= 0 ? std::string_view(bindings_[static_cast<std::size_t>(playing_)].clip.name)
                         : std::string_view();
}

float Animator::normalizedTime() const {
    if (playing_ < 0) return 0;
    const double d = bindings_[static_cast<std::size_t>(playing_)].clip.duration;
    return d > 0 ? static_cast<float>(std::min(1.0, elapsed_ / d)) : 1.0f;
}

void Animator::Advance(double seconds) {
    if (playing_ < 0 || seconds <= 0) return;
    const AnimationClip& clip = bindings_[static_cast<std::size_t>(playing_)].clip;
    elapsed_ += seconds;
    // Frame deltas summed in double land a hair short of a duration they should reach.
    if (elapsed_ >= clip.duration - kTimeEpsilon) {
        // The end pose is not sampled, so a clip whose last pose is away from rest snaps back
        // here.
        ReturnToRest();
        return;
    }
    Apply(clip.sample(static_cast<float>(elapsed_ / clip.duration)));
}

void Animator::Update() {
    Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void Animator::OnDisable() {
    ReturnToRest();
}

void Animator::ReturnToRest() {
    Apply(AnimationPose{});
    playing_ = -1;
    elapsed_ = 0;
}

void Animator::Apply(const AnimationPose& pose) {
    Transform& t = transform();
    // Working with differences keeps moves made by other code. If the pose's y goes from 2 to 3
    // and something has put the object at y = 10 meanwhile, it ends at 11.
    const Vec3 dp = pose.position - applied_.position;
    if (!IsZero(dp)) t.SetLocalPosition(t.localPosition() + dp);
    const Vec3 dr = pose.rotation - applied_.rotation;
    if (!IsZero(dr)) t.SetLocalEulerAngles(t.localEulerAngles() + dr);
    const Vec3 ds = pose.scale - applied_.scale;
    if (!IsZero(ds)) t.SetLocalScale(t.localScale() + ds);
    const Color dc = Sub(pose.color, applied_.color);
    if (!IsZero(dc))
        if (auto* renderer = sceneObject().GetComponent<SpriteRenderer>())
            renderer->color = Add(renderer->color, dc);
    applied_ = pose;
}

}  // namespace engine
