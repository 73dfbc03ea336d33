// Sequence: a timeline of tweens, intervals and callbacks, played as one tween.
//
// Placement: Append at the current end; Join at the start time of the item added last (an
// interval or a callback counts); Insert(t) at t, extending the duration when needed;
// Prepend and PrependInterval shift everything present later. A nested tween's own delay is
// added to its position and its loops are part of its length. A sequence is built before it
// plays: changing it after its first step (or after it was rewound, which starts it up)
// asserts and leaves it unchanged.
//
// A placed tween belongs to the sequence (its own controls are ignored; it dies with the
// sequence, its OnKill before the sequence's own). Placing a tween that has already run, one of
// endless loops, a tween that already belongs to a sequence, or a sequence into itself asserts; an
// empty handle is skipped with a warning.
//
// Nested sequences are flattened into the outer one when placed: their items join the outer
// timeline, their OnStart runs once when the playhead reaches them and their OnStepComplete
// and OnComplete each time a forward pass reaches their end. A nested sequence plays once
// (loops on it assert); loop the outer one.
//
// Callbacks inside a sequence fire while it plays, forward and on the backward passes of a
// Yoyo, never on Rewind. A nested tween's OnStepComplete / OnComplete fire on forward passes.
#pragma once

#include <functional>

#include "engine/tween/Tween.h"

namespace engine {

class Sequence final : public TweenSettings<Sequence> {
  public:
    Sequence() = default;
    // An empty timeline; it plays by itself only if the auto-play setting says so.
    static Sequence Create();

    Sequence& Append(const TweenBase& item);
    Sequence& Join(const TweenBase& item);
    Sequence& Insert(double time, const TweenBase& item);
    Sequence& Prepend(const TweenBase& item);
    Sequence& AppendInterval(double seconds);
    Sequence& PrependInterval(double seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(double time, std::function<void()> callback);

  private:
    friend class TweenBase;
    explicit Sequence(TweenId id) : TweenSettings(id) {}
};

// Calls `callback` once after `seconds` (of real time by default); starts by itself whatever
// the auto-play setting. Kill the handle to cancel it.
Tween DelayedCall(double seconds, std::function<void()> callback, bool realTime = true);

}  // namespace engine
