// Helpers of the remote-config tests: a fresh data folder per test, a local HTTP server whose
// answer a test switches, and a probe that counts a task's continuations.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "services/remoteconfig/Task.h"

namespace services_test {

// A folder of its own under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fyndle-services-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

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
    void OnFirst(std::function<void(const services::Task&)> action) { onFirst_ = std::move(action); }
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

// A server on 127.0.0.1 run on its own thread for the test's life.
class LocalServer {
public:
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes) {
        routes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    bool running() const { return port_ > 0 && server_.is_running(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace services_test
