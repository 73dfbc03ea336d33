/*
 * Keeps a task's outcome in one mutex-guarded State shared by its handles and its TaskCompletion,
 * and moves it out of Running in a single place, TaskCompletion::Finish. ContinueWith and Finish
 * decide under that same mutex, so a continuation is either queued in time for Finish to take it,
 * or finds the task ended and runs inside ContinueWith. Blocked waiters sleep on the condition
 * variable until Finish notifies them.
 */
#include "services/remoteconfig/Task.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/CatchAll.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace services {

// status, error and reason change together under the mutex, so a reader that sees an ended status
// also sees its details.
struct Task::State {
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    TaskStatus status = TaskStatus::Running;
    std::exception_ptr error;
    std::string reason;
    // Filled only while Running. A continuation that captures its own task keeps this State alive
    // until Finish swaps the list out.
    std::vector<Continuation> continuations;
};

namespace {

std::string DescribeException(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, so a task without a fault ends here with an empty
    // text.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void RunGuarded(const Task::Continuation& continuation, const Task& task) {
    if (const auto caught = engine::CatchAll([&] { continuation(task); })) {
        engine::Log::Error(caught->standard ? "task continuation threw: " + caught->what
                                            : "task continuation threw a non-standard exception");
    }
}

}  // namespace

std::string_view ToString(TaskStatus status) {
    switch (status) {
        case TaskStatus::Running:
            return "running";
        case TaskStatus::Completed:
            return "completed";
        case TaskStatus::Faulted:
            return "faulted";
        case TaskStatus::Cancelled:
            return "cancelled";
    }
    return "running";
}

// The State outlives the local TaskCompletion through the returned handle.
Task Task::FromCompleted() {
    TaskCompletion completion;
    completion.SetCompleted();
    return completion.task();
}

Task Task::FromException(std::exception_ptr error) {
    TaskCompletion completion;
    completion.SetFaulted(std::move(error));
    return completion.task();
}

Task Task::FromCancelled(std::string reason) {
    TaskCompletion completion;
    completion.SetCancelled(std::move(reason));
    return completion.task();
}

const Task::State& Task::checked() const {
    ENGINE_ASSERT(state_, "Task used without a task: take it from a service or a TaskCompletion");
    return *state_;
}

TaskStatus Task::status() const {
    const State& s = checked();
    std::lock_guard lock(s.mutex);
    return s.status;
}

bool Task::IsDone() const {
    return status() != TaskStatus::Running;
}

std::exception_ptr Task::exception() const {
    const State& s = checked();
    std::lock_guard lock(s.mutex);
    return s.error;
}

std::string Task::error() const {
    const State& s = checked();
    std::exception_ptr error;
    {
        std::lock_guard lock(s.mutex);
        if (s.status == TaskStatus::Cancelled) return s.reason;
        // Only the pointer is copied under the lock; the rethrow and what() run after it is
        // released.
        error = s.error;
    }
    return DescribeException(error);
}

void Task::ContinueWith(Continuation continuation) const {
    ENGINE_ASSERT(static_cast<bool>(continuation),
                  "Task::ContinueWith given an empty continuation");
    // Called for its assert alone, before state_ is dereferenced below.
    checked();
    {
        // Test and push share one lock: otherwise Finish could take the list between them and this
        // continuation would never run.
        std::lock_guard lock(state_->mutex);
        if (state_->status == TaskStatus::Running) {
            state_->continuations.push_back(std::move(continuation));
            return;
        }
    }
    // Reached with the lock released, so the continuation can query the task without deadlocking.
    // It may overlap queued ones still running in Finish.
    RunGuarded(continuation, *this);
}

void Task::ContinueWithOnMainThread(Continuation continuation) const {
    ENGINE_ASSERT(static_cast<bool>(continuation),
                  "Task::ContinueWithOnMainThread given an empty continuation");
    ContinueWith([continuation = std::move(continuation)](const Task& task) {
        // The posted call holds its own copies, since both originals may be gone by the time it
        // runs.
        engine::MainThread::Post([continuation, task] { continuation(task); });
    });
}

void Task::Wait() const {
    const State& s = checked();
    std::unique_lock lock(s.mutex);
    // The predicate covers a task that ended before the wait and spurious wake-ups.
    s.ended.wait(lock, [&] { return s.status != TaskStatus::Running; });
}

bool Task::WaitFor(std::chrono::milliseconds timeout) const {
    const State& s = checked();
    std::unique_lock lock(s.mutex);
    // Returns the predicate's last value, so a zero timeout simply polls.
    return s.ended.wait_for(lock, timeout, [&] { return s.status != TaskStatus::Running; });
}

TaskCompletion::TaskCompletion() : task_(std::make_shared<Task::State>()) {}

void TaskCompletion::SetCompleted() {
    Finish(TaskStatus::Completed, nullptr, {});
}

void TaskCompletion::SetFaulted(std::exception_ptr error) {
    ENGINE_ASSERT(static_cast<bool>(error), "TaskCompletion::SetFaulted needs the exception");
    Finish(TaskStatus::Faulted, std::move(error), {});
}

void TaskCompletion::SetCancelled(std::string reason) {
    Finish(TaskStatus::Cancelled, nullptr, std::move(reason));
}

void TaskCompletion::Finish(TaskStatus status, std::exception_ptr error, std::string reason) {
    Task::State& s = *task_.state_;
    std::vector<Task::Continuation> continuations;
    {
        std::lock_guard lock(s.mutex);
        // Checked under the lock, so of two threads ending one task, the second sees the first's
        // status.
        ENGINE_ASSERT(s.status == TaskStatus::Running,
                      "a task was ended twice: each TaskCompletion ends its task once");
        s.status = status;
        s.error = std::move(error);
        s.reason = std::move(reason);
        continuations.swap(s.continuations);
    }
    // Waiters are woken before the continuations run, so Wait can return while those are still
    // running.
    s.ended.notify_all();
    // Outside the lock: a continuation may read the task or add another continuation.
    for (const auto& continuation : continuations) RunGuarded(continuation, task_);
}

}  // namespace services
