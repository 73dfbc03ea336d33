#include "engine/core/MainThread.h"

#include <exception>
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
Queue& TheQueue() {
    static Queue queue;
    return queue;
}
}  // namespace

void MainThread::Post(std::function<void()> work) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.work.push_back(std::move(work));
}

void MainThread::Drain() {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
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
    q.work.clear();
}

std::size_t MainThread::pendingCount() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.work.size();
}

}  // namespace engine
