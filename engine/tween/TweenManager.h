// Tweens: the frame-facing side of the tween system (pool, settings, the per-frame step).
//
// The engine's frame loop calls Tweens::Update once per frame in phase 7: every tween or
// sequence that is playing when the call begins takes one step (game-time ones by the scaled
// delta, real-time ones by the real delta), in creation order; tweens created by tween
// callbacks during the call take their first step in the next frame. The engine calls Reset on
// shutdown; tests call it in SetUp. Main thread only. Update or Reset from inside a tween
// callback asserts; KillAll from a callback is fine (the frame's step skips what it killed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// What starts by itself when created. A tween placed in a sequence is driven by the sequence,
// and a delayed call always starts by itself.
enum class AutoPlay : uint8_t { None, Tweens, Sequences, All };

class Tweens {
  public:
    static void Update(double scaledDelta, double realDelta);
    // Kills every tween and sequence; OnKill fires for each.
    static void KillAll();
    // Kills everything without callbacks and restores the default settings.
    static void Reset();
    // Default: AutoPlay::All.
    static void SetDefaultAutoPlay(AutoPlay autoPlay);
    static AutoPlay defaultAutoPlay();
    // Live tweens and sequences, those inside sequences included.
    static std::size_t ActiveCount();
};

}  // namespace engine
