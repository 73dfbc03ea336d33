// SdkThread: the thread an ad network delivers its events on.
//
// Jobs run one at a time, in posting order. Each job counts as background work of the main
// thread (engine::MainThread::BackgroundWork) from its post until it has run, so a headless
// frame on the manual clock waits for it and whatever it posts to the main thread lands in a
// known frame. An exception escaping a job is logged as an error; the thread goes on.
//
// Stop drops the jobs not yet run and joins the thread (from the thread itself it only marks
// the stop; the thread then ends after the current job and is detached). After Stop, Post
// drops the job. WaitIdle blocks until every job posted so far has run; on the thread itself
// it returns at once (waiting there could never end).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/MainThread.h"

namespace services::ads {

class SdkThread {
  public:
    SdkThread();
    ~SdkThread();
    SdkThread(const SdkThread&) = delete;
    SdkThread& operator=(const SdkThread&) = delete;

    void Post(std::function<void()> job);
    void WaitIdle();
    void Stop();
    bool IsCurrent() const { return std::this_thread::get_id() == id_; }

  private:
    struct Job {
        std::function<void()> run;
        std::unique_ptr<engine::MainThread::BackgroundWork> work;
    };
    // Shared with the thread, which may outlive this object when stopped from inside a job.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Job> queue;
        uint64_t posted = 0;
        uint64_t finished = 0;
        bool stopping = false;
    };
    static void Loop(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
    std::thread::id id_;
};

}  // namespace services::ads
