// MainThread: hands work from other threads to the frame loop.
//
// Post may be called from any thread at any time. Posted work runs in the main-thread phase
// (step 3) of the next frame that begins after the post, in posting order; work posted while
// the queue drains runs in the following frame. An exception escaping posted work is logged as
// an error and the rest of the queue still runs.
//
// Background work: a job on another thread that will hand its result over through Post can
// hold a BackgroundWork while it runs. Normally that changes nothing. A run on the manual clock
// (headless, deterministic) turns awaiting on: Drain then first waits, in real time, until every
// such job is done or has run longer than the limit, so a quick job's result arrives in the
// frame after it began whatever the machine's speed, and a job that hangs (a server that never
// answers) holds the frames back once, by the limit, and no further.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace engine {

class MainThread {
  public:
    static void Post(std::function<void()> work);
    // Runs what is queued now (the engine calls this once per frame).
    static void Drain();
    static void Clear();
    static std::size_t pendingCount();

    // Counts as outstanding from construction until Done (or destruction). Any thread.
    class BackgroundWork {
      public:
        BackgroundWork();
        ~BackgroundWork();
        BackgroundWork(const BackgroundWork&) = delete;
        BackgroundWork& operator=(const BackgroundWork&) = delete;
        void Done();

      private:
        uint64_t id_ = 0;
    };

    // nullopt (the default): Drain never waits. Main thread, between frames.
    static void AwaitBackgroundWork(std::optional<std::chrono::milliseconds> limit);
    static std::size_t outstandingWork();
};

}  // namespace engine
