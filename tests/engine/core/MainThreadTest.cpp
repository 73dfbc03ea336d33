/*
 * Drives the engine frame by frame to pin down when work posted with MainThread::Post runs and how
 * Time advances. Posted closures wait in a queue until a Step drains it, ahead of Start callbacks,
 * and the frame number they record tells which Step ran them. The containers they capture by
 * reference must outlive that Step, and a worker is joined before the test reads what it led to.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "EngineFixture.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"

using namespace engine;
using testing_support::Recorder;

namespace {

class MainThreadTest : public testing_support::EngineTest {};

TEST_F(MainThreadTest, WorkFromOtherThreadsRunsInPostingOrderBeforeStartAndUpdate) {
    std::vector<std::string> order;
    SceneObject& o = SceneObject::Create("O");
    auto& r = o.AddComponent<Recorder>();
    r.onStart = [&] { order.push_back("start"); };
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            MainThread::Post([&order, i] { order.push_back("post" + std::to_string(i)); });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    Step();
    EXPECT_EQ(order, (std::vector<std::string>{"post0", "post1", "post2", "start"}));
}

TEST_F(MainThreadTest, WorkPostedWhileDrainingWaitsForTheNextFrame) {
    std::vector<long long> frames;
    MainThread::Post([&] {
        frames.push_back(Time::frameCount());
        MainThread::Post([&] { frames.push_back(Time::frameCount()); });
        throw std::runtime_error("posted work failed");
    });
    // The negated frame number tells this item from the first one: -1 shows it still ran in frame
    // 1 although the item before it threw.
    MainThread::Post([&] { frames.push_back(-Time::frameCount()); });
    Step();
    Step();
    EXPECT_EQ(frames, (std::vector<long long>{1, -1, 2}));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "posted work failed"));
}

TEST_F(MainThreadTest, AwaitedBackgroundWorkLandsInTheNextFrameAndAHungJobLetsThemGoOn) {
    struct AwaitOff {
        // The await limit is static state, so the destructor turns it off again however the test
        // body is left.
        ~AwaitOff() { MainThread::AwaitBackgroundWork(std::nullopt); }
    } restore;
    MainThread::AwaitBackgroundWork(std::chrono::milliseconds(200));
    std::vector<std::string> landed;

    // A job slower than a frame of this machine: its result still arrives in frame 1.
    auto quick = std::make_shared<MainThread::BackgroundWork>();
    std::thread slow([&landed, quick] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        MainThread::Post(
            [&landed] { landed.push_back("quick@" + std::to_string(Time::frameCount())); });
        // Done comes after Post, so a frame released by it finds the result already queued. The
        // other way round, the frame could drain too early.
        quick->Done();
    });
    Step();
    slow.join();
    EXPECT_EQ(landed, (std::vector<std::string>{"quick@1"}));

    // A job that does not end by itself holds the frames back by the limit, then they go on;
    // its result still lands once it comes.
    std::promise<void> release;
    auto hung = std::make_shared<MainThread::BackgroundWork>();
    std::thread stuck([&landed, hung, gate = release.get_future()]() mutable {
        gate.wait();
        MainThread::Post(
            [&landed] { landed.push_back("hung@" + std::to_string(Time::frameCount())); });
        hung->Done();
    });
    // Frame 2 goes on after the 200 ms limit with the job still counted. Frame 3 follows, and the
    // result posted after the release lands in frame 4.
    Step();
    EXPECT_EQ(MainThread::outstandingWork(), 1u);
    Step();
    release.set_value();
    stuck.join();
    Step();
    EXPECT_EQ(landed.back(), "hung@4");
    EXPECT_EQ(MainThread::outstandingWork(), 0u);
}

TEST_F(MainThreadTest, TimeAdvancesWithTheScaleAndCountsFrames) {
    Time::SetTimeScale(0.5);
    Frames(4, 0.25);
    EXPECT_DOUBLE_EQ(Time::time(), 0.5);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.0);
    EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.125);
    EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), 0.25);
    EXPECT_EQ(Time::frameCount(), 4);
    Step(2.0);  // a stall: game time is clamped, real time is not
    // The 2 s step is cut to 1/3 s and then scaled by 0.5, giving 1/6 s. Unscaled time takes all
    // of it: 1.0 + 2.0 = 3.0.
    EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.5 / 3.0);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 3.0);
}

}  // namespace
