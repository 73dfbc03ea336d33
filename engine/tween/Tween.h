// Tween: moves one value of one target from its current value to an end value over time.
//
// Overview
//   Tween::To(target, end, duration) builds a tween of a float, Vec2, Vec3 or Color reached
//   through a getter/setter pair (TweenTarget). Shortcuts build targets for transforms
//   (TransformTweens.h) and colours (ColorTweens.h); Sequence.h places tweens, intervals and
//   callbacks on a timeline; TweenManager.h is the frame-facing side (Tweens::Update, phase 7).
//
// Ownership and lifetime
//   The tween system owns every tween in a pool; Tween and Sequence are weak handles (index
//   plus generation). A killed tween, or one that completed with auto-kill on, tests empty and
//   every control on it is a no-op. A tween placed in a sequence belongs to the sequence: its
//   own controls are ignored (with a warning) and it dies with the sequence.
//   Targets are weak too: TweenTarget::owner names the Object whose death ends the tween (it
//   is killed at its next step: OnKill fires, OnComplete does not). An empty owner means the
//   caller guarantees that the target outlives the tween (a static, or a value the caller
//   kills the tween before releasing).
//
// Threading: main thread only, like the rest of the engine's objects.
//
// Misuse: building a tween with a negative duration, changing a sequence after its first step,
//   or placing a tween that already ran asserts. An exception thrown by a callback is logged as
//   an error and the tween system goes on.
//
// Decisions where the contract is silent
//   - Tweens step in the order they were created.
//   - At the end of a run: OnStepComplete, OnComplete, then (auto-kill) OnKill. A callback
//     that rewinds or restarts its own tween keeps it alive (restart from OnComplete loops it).
//   - A "to" tween whose target has no owner is never killed for liveness.
//   - Rewind and Restart bring the delay back (Restart plays it again); OnStart fires once in a
//     tween's life, whatever the rewinds.
//   - Rewinding a single tween that never started leaves its target alone (there is no start
//     value to go back to yet) and only pauses it at the beginning.
//   - Rewind at the beginning already changes nothing (a second Rewind does not re-apply).
//   - A zero-duration tween plays a single pass whatever its loops (endless loops of nothing
//     would never end a step).
//   - SetLoops(0) means one pass; any negative count means without end.
//   - Duration() is one loop (a tween's delay excluded; a sequence's delay is part of its
//     timeline); Elapsed() is the position inside the current loop; CompletedLoops() counts.
//   - A tween whose target died is killed at the next Tweens::Update even while paused or
//     when its clock stands still: a dead target is never touched again.
//   - Tweens::KillAll fires OnKill; Tweens::Reset (shutdown, tests) fires nothing.
//
// Adding a shortcut for a new target (one small free function in the module that owns the
// target type; the capture-less lambdas convert to the function pointers, so a tween costs no
// allocation of its own):
//
//     Tween TweenAlpha(CanvasGroup& group, float end, double duration) {
//         return Tween::To(TweenTarget<float>{
//             .owner = group.id(),
//             .context = &group,
//             .get = [](void* c) { return static_cast<CanvasGroup*>(c)->alpha(); },
//             .set = [](void* c, float v) { static_cast<CanvasGroup*>(c)->SetAlpha(v); }},
//             end, duration);
//     }
//
//   For one axis of a vector (UI anchored position x, say) pass the whole vector accessor and
//   TweenOptions{.channels = kChannelX}: the other axes keep the target's current values.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

enum class LoopType : uint8_t {
    Restart,  // every loop plays forward from the start
    Yoyo,     // odd loops play backwards
};

// Weak identity of a pooled tween or sequence; all zero is empty.
struct TweenId {
    uint32_t index = 0;
    uint32_t generation = 0;
    friend bool operator==(TweenId, TweenId) = default;
};

// How a tween reaches its value: a getter/setter pair over an opaque context, plus the Object
// whose death ends the tween.
template <class T>
struct TweenTarget {
    ObjectId owner;
    void* context = nullptr;
    T (*get)(void* context) = nullptr;
    void (*set)(void* context, T value) = nullptr;
    // `context` is the variable itself and `set` only stores into it: a step may store the
    // value directly.
    bool plain = false;
};

// A target that is a plain variable living as long as `owner` (or longer, if owner is empty).
template <class T>
TweenTarget<T> VariableTarget(ObjectId owner, T& variable) {
    return {.owner = owner,
            .context = &variable,
            .get = [](void* c) { return *static_cast<T*>(c); },
            .set = [](void* c, T v) { *static_cast<T*>(c) = v; },
            .plain = true};
}

// Components of a vector or colour: x/r, y/g, z/b, w/a.
inline constexpr uint8_t kChannelX = 1, kChannelY = 2, kChannelZ = 4, kChannelW = 8;
inline constexpr uint8_t kChannelR = kChannelX, kChannelG = kChannelY, kChannelB = kChannelZ,
                         kChannelA = kChannelW;
inline constexpr uint8_t kAllChannels = 0xF;

struct TweenOptions {
    // The components the tween writes; the others keep the target's current values at every
    // step (single-axis moves, fades).
    uint8_t channels = kAllChannels;
    // Euler angles in degrees, turned the short way: the start read into [0, 360), the end
    // reduced modulo 360 and the change wrapped into [-180, 180].
    bool shortestRotation = false;
};

// Queries and controls shared by tweens and sequences. Every call on an empty handle is a
// no-op (queries answer false / 0).
class TweenBase {
  public:
    TweenId id() const { return id_; }
    // Alive: not killed, not completed with auto-kill.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    bool IsPlaying() const;
    bool IsComplete() const;
    double Duration() const;
    double Elapsed() const;
    int CompletedLoops() const;

    void Play();
    void Pause();
    // Back to the beginning (values at their captured start, delay restored), paused.
    void Rewind();
    // Rewind, then Play.
    void Restart();
    void Kill();

    friend bool operator==(const TweenBase& a, const TweenBase& b) { return a.id_ == b.id_; }

  protected:
    TweenBase() = default;
    explicit TweenBase(TweenId id) : id_(id) {}

    void SetDelayOf(double seconds);
    void SetLoopsOf(int loops, LoopType type);
    void SetUpdateOf(bool realTime);
    void SetAutoKillOf(bool autoKill);
    enum class Callback : uint8_t { Start, Complete, StepComplete, Kill };
    void SetCallbackOf(Callback which, std::function<void()> callback);

    TweenId id_;
};

// The chainable settings, returning the concrete handle type.
template <class Self>
class TweenSettings : public TweenBase {
  public:
    // A tween waits this long before its first loop; a sequence prepends an interval of it.
    Self& SetDelay(double seconds) {
        SetDelayOf(seconds);
        return self();
    }
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        SetLoopsOf(loops, type);
        return self();
    }
    // true: steps by the unscaled (real) delta; false (default): by game time.
    Self& SetUpdate(bool realTime) {
        SetUpdateOf(realTime);
        return self();
    }
    Self& SetAutoKill(bool autoKill) {
        SetAutoKillOf(autoKill);
        return self();
    }
    Self& OnStart(std::function<void()> f) { return On(Callback::Start, std::move(f)); }
    Self& OnComplete(std::function<void()> f) { return On(Callback::Complete, std::move(f)); }
    Self& OnStepComplete(std::function<void()> f) {
        return On(Callback::StepComplete, std::move(f));
    }
    Self& OnKill(std::function<void()> f) { return On(Callback::Kill, std::move(f)); }

  protected:
    using TweenBase::TweenBase;

  private:
    Self& self() { return static_cast<Self&>(*this); }
    Self& On(Callback which, std::function<void()> f) {
        SetCallbackOf(which, std::move(f));
        return self();
    }
};

class Tween final : public TweenSettings<Tween> {
  public:
    Tween() = default;
    // Any handle (a sequence, a delayed call) as a Tween.
    Tween(const TweenBase& handle) : TweenSettings(handle.id()) {}
    explicit Tween(TweenId id) : TweenSettings(id) {}

    // A "to" tween: from the target's value when the tween first starts to `end`.
    static Tween To(const TweenTarget<float>& target, float end, double duration,
                    TweenOptions options = {});
    static Tween To(const TweenTarget<Vec2>& target, Vec2 end, double duration,
                    TweenOptions options = {});
    static Tween To(const TweenTarget<Vec3>& target, Vec3 end, double duration,
                    TweenOptions options = {});
    static Tween To(const TweenTarget<Color>& target, Color end, double duration,
                    TweenOptions options = {});

    // Default OutQuad. Ignored (with a warning) on a sequence, whose timeline is linear.
    Tween& SetEase(Ease ease);
};

}  // namespace engine
