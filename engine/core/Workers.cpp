#include "engine/core/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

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
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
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
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("a background job threw: ") + e.what());
        } catch (...) {
            Log::Error("a background job threw an exception that is not a std::exception");
        }
    }
}

}  // namespace

void Workers::Post(std::function<void()> job) {
    Queue& queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.jobs.push_back(std::move(job));
        // Threads start as jobs come, up to the limit.
        if (queue.threads < WantedThreads()) {
            ++queue.threads;
            std::thread([&queue] { Run(queue); }).detach();
        }
    }
    queue.ready.notify_one();
}

std::size_t Workers::threadCount() { return WantedThreads(); }

}  // namespace engine
