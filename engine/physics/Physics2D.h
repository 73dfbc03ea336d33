// Physics2D: point queries over 2D colliders and trigger contacts between them.
//
// What it is for: the pointer's world hit test (which colliders lie under a point) and the
// "a piece entered another piece's trigger" notification. There is no motion, no gravity and
// no collision response: shapes are where their transforms put them.
//
// Ownership: colliders are components owned by their scene objects (Collider2D.h); this
// facade keeps only weak handles and the set of pairs that overlapped at the last step.
//
// Trigger contacts: StepTriggerContacts runs once per frame in the input phase (InstallInput
// in engine/input wires it). It tests every pair of active colliders of which at least one is a
// trigger; a pair that overlaps now and did not at the previous step has STARTED to touch, and
// OnTriggerEnter2D(other) is called on every enabled ITriggerEnter2D component of each of the
// two objects (first collider's object first). A pair that stays in contact is not reported
// again; after it separates (or one collider is disabled or dies) the next touch is new.
// Colliders on the same object never pair. The test is all pairs, O(n^2): the scenes hold a
// few dozen colliders at most, and a broad phase would cost more than it saves. Unlike some
// engines no rigid body is needed for a trigger to report.
//
// Which of several colliders under the pointer is in front is a question of drawing order,
// which the render module answers; engine/input makes that choice (EventSystem.h).
//
// Misuse: none detectable; a handler that throws is logged as an error and the other handlers
// still run. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

namespace engine {

// Implemented by components that want to hear when another collider starts to touch one of
// their object's colliders, where at least one of the two is a trigger.
class ITriggerEnter2D {
  public:
    virtual ~ITriggerEnter2D() = default;
    virtual void OnTriggerEnter2D(Collider2D& other) = 0;
};

class Physics2D {
  public:
    // Active colliders containing the point, in the order they were enabled.
    static std::vector<Collider2D*> OverlapPoint(Vec2 point);
    static bool Overlap(const Collider2D& a, const Collider2D& b);

    // One step of trigger contacts (input phase).
    static void StepTriggerContacts();
    // Forgets every contact (a new engine, a test).
    static void ResetContacts();
    // Pairs in contact after the last step.
    static std::size_t contactCount();
};

}  // namespace engine
