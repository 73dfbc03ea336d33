// Task: the handle of an asynchronous operation of a service, and its producer side.
//
//     Task task = config.FetchAsync();
//     task.ContinueWith([](const Task& t) {          // on the thread that finishes the task
//         if (t.IsCancelled()) ...; else if (t.IsFaulted()) Log::Info(t.error()); else ...;
//     });
//
// A task ends exactly once, in one of three states: Completed (success), Faulted (with an
// exception, readable as exception() or its text error()) or Cancelled (with a reason text).
// Until then it is Running.
//
// Continuations: each one runs exactly once. Added before the end, it runs on the thread that
// ends the task, right after the state is set, in the order continuations were added; added
// after the end, it runs at once on the adding thread. ContinueWithOnMainThread hands the call
// to engine::MainThread instead, so it runs in a later frame's main-thread phase. An exception
// escaping a continuation is logged as an error and the other continuations still run.
//
// Ownership: Task is a cheap copyable handle; copies share one state. TaskCompletion is the
// producer's side; ending a task twice is a caller's mistake and asserts. A TaskCompletion
// destroyed without ending its task leaves it Running for ever, so producers end every task
// they start (the services cancel what is left when they shut down).
//
// Threading: every call may come from any thread. Wait blocks the caller until the end; never
// wait inside a continuation for a task that the same thread has to end.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace services {

enum class TaskStatus { Running, Completed, Faulted, Cancelled };

std::string_view ToString(TaskStatus status);

class Task {
  public:
    using Continuation = std::function<void(const Task&)>;
    struct State;

    // A handle to no task: only valid() and assignment may be used.
    Task() = default;

    static Task FromCompleted();
    static Task FromException(std::exception_ptr error);
    static Task FromCancelled(std::string reason);

    bool valid() const { return static_cast<bool>(state_); }

    TaskStatus status() const;
    // True once the task has ended, whatever the way.
    bool IsDone() const;
    bool IsCompleted() const { return status() == TaskStatus::Completed; }
    bool IsFaulted() const { return status() == TaskStatus::Faulted; }
    bool IsCancelled() const { return status() == TaskStatus::Cancelled; }
    // The fault (empty unless Faulted).
    std::exception_ptr exception() const;
    // What went wrong as text: the fault's what(), or the cancellation's reason; empty
    // otherwise.
    std::string error() const;

    void ContinueWith(Continuation continuation) const;
    void ContinueWithOnMainThread(Continuation continuation) const;

    void Wait() const;
    // False when the task was still running after `timeout`.
    bool WaitFor(std::chrono::milliseconds timeout) const;

  private:
    friend class TaskCompletion;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
    const State& checked() const;

    std::shared_ptr<State> state_;
};

class TaskCompletion {
  public:
    TaskCompletion();
    Task task() const { return task_; }

    void SetCompleted();
    void SetFaulted(std::exception_ptr error);
    void SetCancelled(std::string reason);

  private:
    void Finish(TaskStatus status, std::exception_ptr error, std::string reason);

    Task task_;
};

}  // namespace services
