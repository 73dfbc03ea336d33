// CoreSession: the state one Engine's core shares, and the core's own steps of the frame.
//
// What it holds: the scenes (the persistent one included), the live objects and components,
// the routines and the clocks of the frame, everything the static facades of engine/core
// (Time, SceneManager, Destroy, ...) act on. Creating a session makes that state current;
// destroying it drops the state. One session exists at a time.
//
// Who uses it: the frame loop (engine/loop/Engine.h) owns the one session and calls its steps
// in the frame's order; the steps of the frame that are not the core's (input, tweens, audio,
// drawing) belong to the loop and to the modules it drives. Nothing else should call them.
//
// Main thread only. Misuse (a second session while one exists) asserts.
#pragma once

#include "engine/core/Clock.h"

namespace engine {

class CoreSession {
  public:
    // The clock must outlive the session; realtimeSinceStartup reads it.
    CoreSession(const Clock& clock, double maximumDeltaTime);
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // Whether a session (so an Engine) exists: the clocks of Time can be read.
    static bool exists();

    // Step 1: advances the frame's clocks to `now`. `exactDelta` is the frame's real delta
    // when the caller knows it exactly (a manual step); negative: the difference from the
    // previous frame's reading. Returns the real delta used.
    double AdvanceTime(double now, double exactDelta);
    // Step 4: Start for components waiting for their first frame, in creation order.
    void RunStarts();
    // Step 5: Update for every enabled component, in creation order, over a snapshot.
    void RunUpdates();
    // Step 6: routines whose wait is over.
    void ResumeRoutines();
    // Step 8: scene loads and unloads requested in earlier frames.
    void ProgressSceneOperations();
    // Step 9: every deferred destruction, also those requested by OnDestroy hooks.
    void ApplyDeferredDestruction();

    void BroadcastPause(bool paused);
    void BroadcastQuit();

    // Everything goes with its lifecycle calls: loaded scenes latest first, then the
    // persistent scene, then whatever their OnDestroy hooks asked for; then the routines.
    void UnloadEverything();
};

}  // namespace engine
