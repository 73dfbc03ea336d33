/*
 * Holds pending pointer events in one static vector, filled by Push and emptied whole by Drain or
 * Clear.
 */
#include "engine/input/PointerEvents.h"

#include <utility>

namespace engine {
namespace {
std::vector<PointerEvent>& Pending() {
    static std::vector<PointerEvent> events;
    return events;
}
}  // namespace

void PointerQueue::Push(PointerEvent event) {
    Pending().push_back(event);
}

std::vector<PointerEvent> PointerQueue::Drain() {
    std::vector<PointerEvent> out;
    // Swapping leaves an empty queue, so events pushed while the caller handles this batch wait
    // for the next drain.
    out.swap(Pending());
    return out;
}

std::size_t PointerQueue::pending() {
    return Pending().size();
}

void PointerQueue::Clear() {
    Pending().clear();
}

}  // namespace engine
