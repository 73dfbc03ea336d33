// Helpers of the remote-config tests: a fresh data folder per test and a local HTTP server (the
// shared ones, by their names here), and a probe that counts a task's continuations.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "LocalHttpServer.h"
#include "TempFolder.h"
#include "services/remoteconfig/Task.h"

namespace services_test {

using TempFolder = testing_support::TempFolder;

// Counts the continuations a task runs and remembers the thread of the first one.
class Probe {
  public:
    void Attach(const services::Task& task) {
        task.ContinueWith([this](const services::Task& finished) {
            std::lock_guard lock(mutex_);
            ++calls_;
            if (calls_ == 1) {
                thread_ = std::this_thread::get_id();
                status_ = finished.status();
                if (onFirst_) onFirst_(finished);
            }
            changed_.notify_all();
        });
    }
    // Runs inside the first continuation, on its thread.
    void OnFirst(std::function<void(const services::Task&)> action) {
        onFirst_ = std::move(action);
    }
    // Bounded: a continuation that never comes fails the test instead of hanging it.
    bool WaitForCall(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [this] { return calls_ > 0; });
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::thread::id thread() const {
        std::lock_guard lock(mutex_);
        return thread_;
    }
    services::TaskStatus status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::thread::id thread_;
    services::TaskStatus status_ = services::TaskStatus::Running;
    std::function<void(const services::Task&)> onFirst_;
};

using LocalServer = testing_support::LocalHttpServer;

}  // namespace services_test
