// PointerEvents: the single pointer (mouse or first finger) as a queue of raw events.
//
// A backend pushes events as its event pump sees them; the input module drains them once per
// frame in the Input phase and turns them into press/release/click/drag for its targets.
// Positions are screen pixels of the device profile (engine::Screen), origin at the bottom
// left, with the window's letterbox scaling already undone. A press outside the letterboxed
// screen is dropped by the backend; moves and the release of a pointer that is down are
// clamped to the screen so the press always gets its release.
//
// Buttons: 0 primary (left mouse button or a touch), 1 secondary (right), 2 middle. Moves are
// reported whether or not a button is down (button 0 when none is).
//
// The queue is a process-wide static facade, main thread only (SDL's event pump runs on the
// main thread). Tests and automation push synthetic events the same way a backend does.
// Clear() drops whatever is pending (a new Engine in a test, a scene reset by automation).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Down;
    Vec2 screenPosition;
    int button = 0;
    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

class PointerQueue {
  public:
    static void Push(PointerEvent event);
    // Everything pushed since the last drain, in push order; the queue is empty afterwards.
    static std::vector<PointerEvent> Drain();
    static std::size_t pending();
    static void Clear();
};

}  // namespace engine
