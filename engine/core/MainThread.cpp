/*
 * Carries closures from any thread to the frame loop and can hold a frame until background jobs
 * report back. Post appends under a lock; Drain waits for outstanding jobs if a limit is set,
 * takes the whole batch and runs it unlocked. Jobs are tracked by start time in a separate
 * structure with its own lock, so posting and waiting don't block each other.
 */
#include "engine/core/MainThread.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> work;
    std::vector<std::function<void()>> draining;
};
// Neither is ever destroyed: a detached worker (a service let go of inside its own
// continuation) may still post or finish its work while the process exits.
Queue& TheQueue() {
    static Queue& queue = *new Queue;
    return queue;
}

struct Outstanding {
    std::mutex mutex;
    std::condition_variable done;
    std::map<uint64_t, std::chrono::steady_clock::time_point> started;
    uint64_t lastId = 0;
    std::optional<std::chrono::milliseconds> limit;
};
Outstanding& TheOutstanding() {
    static Outstanding& outstanding = *new Outstanding;
    return outstanding;
}

// Waits until every outstanding job is done or older than the limit.
void AwaitOutstanding() {
    Outstanding& o = TheOutstanding();
    std::unique_lock lock(o.mutex);
    if (!o.limit) return;
    for (;;) {
        // With no jobs this stays at the minimum, which has already passed, so the function
        // returns at once.
        auto latest = std::chrono::steady_clock::time_point::min();
        // With a limit of 200 ms, jobs begun at 0 and 50 ms give a wait until 250 ms at the
        // latest.
        for (const auto& [id, start] : o.started) latest = std::max(latest, start + *o.limit);
        if (latest <= std::chrono::steady_clock::now()) return;
        // Releases the lock while waiting, so jobs can finish. Each wake-up recomputes the
        // deadline from the jobs still listed.
        o.done.wait_until(lock, latest);
    }
}
}  // namespace

MainThread::BackgroundWork::BackgroundWork() {
    Outstanding& o = TheOutstanding();
    std::lock_guard lock(o.mutex);
    // Ids start at 1, leaving 0 to mean done.
    id_ = ++o.lastId;
    o.started.emplace(id_, std::chrono::steady_clock::now());
}

MainThread::BackgroundWork::~BackgroundWork() {
    Done();
}

void MainThread::BackgroundWork::Done() {
    Outstanding& o = TheOutstanding();
    {
        std::lock_guard lock(o.mutex);
        // Makes a second call harmless, such as the destructor's after an explicit Done.
        if (id_ == 0) return;
        o.started.erase(id_);
        id_ = 0;
    }
    o.done.notify_all();
}

void MainThread::AwaitBackgroundWork(std::optional<std::chrono::milliseconds> limit) {
    Outstanding& o = TheOutstanding();
    std::lock_guard lock(o.mutex);
    o.limit = limit;
}

std::size_t MainThread::outstandingWork() {
    Outstanding& o = TheOutstanding();
    std::lock_guard lock(o.mutex);
    return o.started.size();
}

void MainThread::Post(std::function<void()> work) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.work.push_back(std::move(work));
}

void MainThread::Drain() {
    // Comes before the swap, so results posted during the wait join this batch. A job must Post
    // before it calls Done, or its result may miss the frame.
    AwaitOutstanding();
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        // The draining list was emptied last time, so the swap leaves a fresh queue. Work runs
        // without the lock and may therefore call Post.
        q.draining.swap(q.work);
    }
    for (auto& work : q.draining) {
        try {
            if (work) work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Main-thread work threw: ") + e.what());
        } catch (...) {
            Log::Error("Main-thread work threw an unknown exception");
        }
    }
    q.draining.clear();
}

void MainThread::Clear() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // A batch that Drain has already taken isn't affected.
    q.work.clear();
}

std::size_t MainThread::pendingCount() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.work.size();
}

}  // namespace engine
