/*
 * Runs posted jobs on one thread that shares a State block with the SdkThread object. Post fills
 * the queue, Loop empties it, and the running totals posted and finished tell WaitIdle how far the
 * thread has come. State is changed under its mutex, while jobs run without it and may therefore
 * post further jobs.
 */
#include "services/ads/SdkThread.h"

#include <exception>
#include <string>

#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"

namespace services::ads {

SdkThread::SdkThread() {
    thread_ = std::thread([state = state_] { Loop(state); });
    // Kept apart from thread_, whose own id is cleared by join or detach, so IsCurrent still works
    // after Stop.
    id_ = thread_.get_id();
}

SdkThread::~SdkThread() {
    Stop();
}

void SdkThread::Post(std::function<void()> job) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (s.stopping || !job) return;
    s.queue.push_back(Job{std::move(job), std::make_unique<engine::MainThread::BackgroundWork>()});
    ++s.posted;
    s.wake.notify_one();
}

void SdkThread::WaitIdle() {
    if (IsCurrent()) return;
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    // With 7 jobs posted and 5 finished it waits for 2 more, however many arrive meanwhile.
    // Dropped jobs never reach finished, hence the check of stopping.
    const uint64_t target = s.posted;
    s.idle.wait(lock, [&] { return s.finished >= target || s.stopping; });
}

void SdkThread::Stop() {
    State& s = *state_;
    std::deque<Job> dropped;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        dropped.swap(s.queue);
    }
    s.wake.notify_all();
    s.idle.notify_all();
    dropped.clear();  // their background work ends here
    if (!thread_.joinable()) return;
    if (IsCurrent()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void SdkThread::Loop(const std::shared_ptr<State>& state) {
    State& s = *state;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
            if (s.stopping) return;
            job = std::move(s.queue.front());
            s.queue.pop_front();
        }
        if (const auto caught = engine::CatchAll(job.run)) {
            engine::Log::Error(caught->standard
                                   ? "ads: SDK thread job threw: " + caught->what
                                   : "ads: SDK thread job threw a non-standard exception");
        }
        // Before the count, so a frame waiting on either sees what the job posted.
        job.run = nullptr;
        job.work.reset();
        {
            std::lock_guard lock(s.mutex);
            ++s.finished;
        }
        s.idle.notify_all();
    }
}

}  // namespace services::ads
