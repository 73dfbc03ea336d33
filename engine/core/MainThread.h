// MainThread: hands work from other threads to the frame loop.
//
// Post may be called from any thread at any time. Posted work runs in the main-thread phase
// (step 3) of the next frame that begins after the post, in posting order; work posted while
// the queue drains runs in the following frame. An exception escaping posted work is logged as
// an error and the rest of the queue still runs.
#pragma once

#include <functional>

namespace engine {

class MainThread {
public:
    static void Post(std::function<void()> work);
    // Runs what is queued now (the engine calls this once per frame).
    static void Drain();
    static void Clear();
    static std::size_t pendingCount();
};

}  // namespace engine
