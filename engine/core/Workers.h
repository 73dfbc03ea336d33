// Workers: a few background threads for short jobs that must not hold up a frame (decoding
// pictures, say).
//
// Post queues a job; jobs run in posting order on whichever worker is free. A job reports its
// result through state it shares with whoever waits for it; Workers knows nothing of it. A job
// that throws is logged as an error and ends there. The threads start on the first Post, are
// never joined and live until the process ends, so a job may still run while statics are
// destroyed: a job must only touch what it owns or shares by a shared pointer. Where no thread
// can be started at all, Post runs the job itself before it returns, so a waiter never waits
// for a job nobody will run.
// Thread-safe.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

class Workers {
  public:
    static void Post(std::function<void()> job);
    // How many threads run the jobs (at least one).
    static std::size_t threadCount();
};

}  // namespace engine
