#include "engine/core/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    std::size_t threads = 0;
};

// Never destroyed: a detached worker may still wait on it while the process exits.
Queue& TheQueue() {
    static Queue* queue = new Queue;
    return *queue;
}

std::size_t WantedThreads() {
    static const std::size_t wanted = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
    }();
    return wanted;
}

void Run(Queue& queue) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queue.mutex);
            queue.ready.wait(lock, [&] { return !queue.jobs.empty(); });
            job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        if (const auto caught = CatchAll(job)) {
            Log::Error(caught->standard
                           ? "a background job threw: " + caught->what
                           : "a background job threw an exception that is not a std::exception");
        }
    }
}

}  // namespace

void Workers::Post(std::function<void()> job) {
    Queue& queue = TheQueue();
    bool alone = false;  // no worker thread exists and none could be started
    {
        std::lock_guard lock(queue.mutex);
        // Threads start as jobs come, up to the limit; counted once started. A thread that
        // cannot be started leaves the job to the others; with no other, the caller runs it.
        if (queue.threads < WantedThreads()) {
            try {
                std::thread([&queue] { Run(queue); }).detach();
                ++queue.threads;
            } catch (const std::system_error& e) {
                Log::Warning(std::string("workers: cannot start a thread: ") + e.what());
            }
        }
        alone = queue.threads == 0;
        if (!alone) queue.jobs.push_back(std::move(job));
    }
    if (alone) {
        if (const auto caught = CatchAll(job))
            Log::Error(caught->Describe("a background job threw"));
        return;
    }
    queue.ready.notify_one();
}

std::size_t Workers::threadCount() {
    return WantedThreads();
}

}  // namespace engine
