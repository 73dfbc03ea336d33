/*
 * Pins down the contract between a TaskCompletion, which ends a task, and the Task handles that
 * observe it. Continuations run on the thread that ends the task, or at once on the calling thread
 * if it has already ended, while the main-thread variant waits in a queue until it is drained. A
 * task ends once, and its end state carries the error text or exception. The log sinks and the
 * main-thread queue are global, so the tests that use them clear them first.
 */
#include "services/remoteconfig/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

TEST(TaskTest, ContinuationsRunOnceInOrderOnTheFinishingThread) {
    TaskCompletion completion;
    Task task = completion.task();
    std::vector<std::string> calls;
    std::thread::id finisher;
    task.ContinueWith([&](const Task& t) {
        calls.push_back("first " + std::string(ToString(t.status())));
        finisher = std::this_thread::get_id();
    });
    task.ContinueWith([&](const Task&) { calls.push_back("second"); });
    EXPECT_EQ(task.status(), TaskStatus::Running);
    EXPECT_TRUE(calls.empty());

    std::thread worker([&] { completion.SetCompleted(); });
    // The join also orders memory: calls and finisher are written on the worker and read here
    // without a lock.
    worker.join();
    EXPECT_EQ(calls, (std::vector<std::string>{"first completed", "second"}));
    EXPECT_NE(finisher, std::this_thread::get_id());

    // Added after the end: runs at once, here.
    task.ContinueWith([&](const Task&) {
        calls.push_back("late");
        finisher = std::this_thread::get_id();
    });
    EXPECT_EQ(calls.back(), "late");
    EXPECT_EQ(finisher, std::this_thread::get_id());
}

TEST(TaskTest, EndStatesCarryWhatWentWrong) {
    const Task faulted =
        Task::FromException(std::make_exception_ptr(std::runtime_error("no network")));
    EXPECT_TRUE(faulted.IsFaulted());
    EXPECT_TRUE(faulted.IsDone());
    EXPECT_EQ(faulted.error(), "no network");
    EXPECT_THROW(std::rethrow_exception(faulted.exception()), std::runtime_error);

    const Task cancelled = Task::FromCancelled("shutting down");
    EXPECT_TRUE(cancelled.IsCancelled());
    EXPECT_EQ(cancelled.error(), "shutting down");
    // A cancelled task has a reason text but no exception, so code that rethrows must check for a
    // null pointer first.
    EXPECT_FALSE(cancelled.exception());

    const Task completed = Task::FromCompleted();
    EXPECT_TRUE(completed.IsCompleted());
    EXPECT_EQ(completed.error(), "");
    EXPECT_TRUE(completed.WaitFor(std::chrono::milliseconds(0)));
}

TEST(TaskTest, AThrowingContinuationIsLoggedAndTheOthersStillRun) {
    auto capture = std::make_shared<engine::CaptureSink>();
    engine::Log::SetEnabled(true);
    engine::Log::ClearSinks();
    engine::Log::AddSink(capture);
    TaskCompletion completion;
    bool secondRan = false;
    // The throwing continuation is attached first on purpose: only then does secondRan show that
    // the exception did not stop the rest.
    completion.task().ContinueWith([](const Task&) { throw std::runtime_error("boom"); });
    completion.task().ContinueWith([&](const Task&) { secondRan = true; });
    completion.SetCompleted();
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "boom"));
    engine::Log::ClearSinks();
    engine::Log::SetEnabled(false);
}

TEST(TaskTest, AMainThreadContinuationWaitsForTheQueue) {
    // Drops work left in the shared queue, which Drain would otherwise run along with this test's
    // continuation.
    engine::MainThread::Clear();
    TaskCompletion completion;
    int calls = 0;
    completion.task().ContinueWithOnMainThread([&](const Task& t) {
        EXPECT_TRUE(t.IsCompleted());
        ++calls;
    });
    std::thread([&] { completion.SetCompleted(); }).join();
    // The task has ended and the worker is joined, so a zero here means the call is queued, not
    // merely late.
    EXPECT_EQ(calls, 0);
    engine::MainThread::Drain();
    EXPECT_EQ(calls, 1);
}

TEST(TaskTest, EndingATaskTwiceIsACallersMistake) {
    // While this object lives, a failed engine assertion throws AssertionError, which makes the
    // misuse testable.
    engine::ThrowOnAssert throwing;
    TaskCompletion completion;
    completion.SetCompleted();
    EXPECT_THROW(completion.SetCancelled("again"), engine::AssertionError);
    // A default-constructed Task belongs to no completion, so even asking for its status is a
    // misuse.
    EXPECT_THROW((void)Task().status(), engine::AssertionError);
}

}  // namespace
}  // namespace services
