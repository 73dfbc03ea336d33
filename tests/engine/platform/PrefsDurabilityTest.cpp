// Kills a process that saves preferences as fast as it can, at random moments, and checks that
// what the next open finds is the last acknowledged save or the one in flight, and whole.
//
// The writer is a fork of this test process. The parent holds no SQLite connection across a
// fork (each check closes its store before the next round), as SQLite requires.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/PrefsBackendSqlite.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 200;
constexpr int kMaxKillDelayUs = 20000;

std::string Text(std::int32_t i) {
    return "v" + std::to_string(i);
}

// The child: continues from what the store holds, and after each Save that returned true
// reports the value through the pipe. Never returns.
[[noreturn]] void RunWriter(const fs::path& file, int ackFd) {
    auto store = SqlitePrefsBackend::Open(file);
    if (!store) _exit(2);
    const PrefValue* start = store->Find("n");
    std::int32_t i = start ? std::get<std::int32_t>(*start) : 0;
    for (;;) {
        ++i;
        store->Set("n", i);
        store->Set("s", Text(i));
        if (!store->Save()) _exit(3);
        if (write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

// Collects acknowledgements; the pipe's writes of one int are atomic, so reads see whole ones.
struct Acks {
    int fd = -1;
    std::int32_t last = -1;
    std::string partial = {};

    // False at end of file.
    bool ReadSome() {
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) return false;
        partial.append(buffer, static_cast<std::size_t>(got));
        std::size_t whole = partial.size() / sizeof last * sizeof last;
        if (whole > 0) std::memcpy(&last, partial.data() + whole - sizeof last, sizeof last);
        partial.erase(0, whole);
        return true;
    }
};

class PrefsDurability : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_.emplace("prefs-durability");
        dir_ = temp_->path();
        Log::SetEnabled(true);
        Log::AddSink(sink_);
    }
    void TearDown() override {
        Log::RemoveSink(sink_);
        Log::SetEnabled(logWasEnabled_);
        temp_.reset();
    }

    std::optional<testing_support::TempFolder> temp_;
    fs::path dir_;
    std::shared_ptr<CaptureSink> sink_ = std::make_shared<CaptureSink>();
    bool logWasEnabled_ = Log::enabled();
};

TEST_F(PrefsDurability, KilledWriterLeavesTheLastSaveOrTheOneInFlight) {
    const fs::path file = dir_ / "prefs.sqlite";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, kMaxKillDelayUs);

    std::int32_t stored = 0;  // what the last check found (0: nothing saved yet)
    int killedBeforeFirstAck = 0;
    int inFlightFound = 0;
    const auto started = Clock::now();
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunWriter(file, fds[1]);
        }
        close(fds[1]);

        Acks acks{.fd = fds[0]};
        const auto killAt = Clock::now() + std::chrono::microseconds(delayUs(random));
        for (bool open = true; open;) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(killAt - Clock::now());
            if (left.count() <= 0) break;
            timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                             static_cast<long>(left.count() % 1000000000)};
            pollfd poller{fds[0], POLLIN, 0};
            if (ppoll(&poller, 1, &timeout, nullptr) > 0) open = acks.ReadSome();
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        while (acks.ReadSome()) {
        }
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        // Saves acknowledged are durable; the one after them may or may not have committed.
        const std::int32_t lowest = acks.last >= 0 ? acks.last : stored;
        const std::int32_t highest = lowest + 1;
        if (acks.last < 0) ++killedBeforeFirstAck;

        sink_->Clear();
        auto store = SqlitePrefsBackend::Open(file);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(sink_->entries().empty()) << sink_->entries().front().message;
        const PrefValue* n = store->Find("n");
        const PrefValue* s = store->Find("s");
        if (!n) {
            ASSERT_EQ(lowest, 0) << "an acknowledged save was lost";
            ASSERT_EQ(s, nullptr) << "half a save is visible";
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::int32_t>(*n));
        const std::int32_t value = std::get<std::int32_t>(*n);
        ASSERT_GE(value, lowest) << "an acknowledged save was lost";
        ASSERT_LE(value, highest) << "a value that was never written";
        ASSERT_NE(s, nullptr) << "half a save is visible";
        ASSERT_EQ(*s, PrefValue(Text(value))) << "half a save is visible";
        if (value == highest) ++inFlightFound;
        stored = value;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);

    int broken = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().filename().string().find(".broken-") != std::string::npos) ++broken;
    }
    EXPECT_EQ(broken, 0);
    std::cout << "[ info     ] " << kRounds << " kills in " << took.count() << " ms; " << stored
              << " saves acknowledged or found; " << killedBeforeFirstAck
              << " kills before the first save returned; " << inFlightFound
              << " unacknowledged saves found committed\n";
}

}  // namespace
}  // namespace engine
