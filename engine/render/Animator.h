// Animator: plays short clips defined in code when a named trigger is set.
//
// A clip is a duration and a function from normalised time (0..1) to a pose: offsets of the
// object's local position, local euler angles and local scale, and of its SpriteRenderer's
// colour (if it has one). The animator applies the pose as a change against the pose it
// applied last, so a clip adds to whatever else moves the object (tweens, game code) instead
// of pinning it; when the clip ends the offsets it added are taken off again exactly: the
// object is back at rest. Ready-made clips: Hop (up and down), Wiggle (z rotation back and
// forth), Pulse (grow and shrink).
//
// Triggers: AddTrigger(name, clip) binds a name. SetTrigger(name) starts the clip at once;
// setting any trigger while a clip plays takes the playing clip's offsets off and starts the
// new clip from its beginning (a quick series of taps restarts the animation every time).
// Nothing queues. The clip advances in Update by game time (unscaled with useUnscaledTime),
// so a trigger set before the animator's Update in a frame already moves by that frame's
// delta. An unknown trigger is a warning in the log and changes nothing; a trigger set while
// the animator is not active and enabled is ignored. Disabling the animator or its object
// mid-clip returns the object to rest.
//
// A copy (Instantiate) has the triggers and clips, nothing playing. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Offsets from rest. The default pose is rest.
struct AnimationPose {
    Vec3 position;            // local position offset
    Vec3 rotation;            // local euler angle offset, degrees
    Vec3 scale;               // local scale offset (added)
    Color color{0, 0, 0, 0};  // sprite colour offset (added)
};

struct AnimationClip {
    std::string name;
    double duration = 0.5;
    // Pose at normalised time t in [0, 1]. The clip ends at rest whatever sample(1) says.
    std::function<AnimationPose(float t)> sample;

    // Up by `height` and down again, `hops` times, easing like a thrown ball.
    static AnimationClip Hop(float height, double duration, int hops = 1);
    // Turns about z by up to `degrees` either way, `cycles` times, dying out towards the end.
    static AnimationClip Wiggle(float degrees, double duration, int cycles = 2);
    // Grows by `amount` (0.2: 20 %) and back.
    static AnimationClip Pulse(float amount, double duration);
};

class Animator final : public Cloneable<Animator> {
  public:
    Animator() = default;
    Animator(const Animator& other);
    Animator& operator=(const Animator&) = delete;

    bool useUnscaledTime = false;

    // Binds (or rebinds) a trigger name to a clip.
    void AddTrigger(std::string trigger, AnimationClip clip);
    bool HasTrigger(std::string_view trigger) const;
    void SetTrigger(std::string_view trigger);

    bool isPlaying() const { return playing_ >= 0; }
    // The playing clip's name (empty when at rest).
    std::string_view currentClip() const;
    // Position in the playing clip, 0..1 (0 at rest).
    float normalizedTime() const;
    // How many clips were started (tests and automation count triggers with it).
    int startedCount() const { return started_; }

    // Advances by `seconds` as Update would (tests, tools).
    void Advance(double seconds);

  protected:
    void Update() override;
    void OnDisable() override;

  private:
    struct Binding {
        std::string trigger;
        AnimationClip clip;
    };
    void Apply(const AnimationPose& pose);
    void ReturnToRest();

    std::vector<Binding> bindings_;
    int playing_ = -1;
    double elapsed_ = 0;
    int started_ = 0;
    AnimationPose applied_;
};

}  // namespace engine
