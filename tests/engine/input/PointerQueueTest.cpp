/*
 * Checks that a static queue of pointer events drains in push order and is empty afterwards,
 * starting from a clear because its state outlives a test.
 */
#include "engine/input/PointerEvents.h"

#include <gtest/gtest.h>

namespace {
using engine::PointerEvent;
using engine::PointerQueue;

TEST(PointerQueueTest, DrainsInPushOrderAndEmpties) {
    PointerQueue::Clear();
    PointerQueue::Push({PointerEvent::Type::Down, {1, 2}, 0});
    PointerQueue::Push({PointerEvent::Type::Move, {3, 4}, 0});
    PointerQueue::Push({PointerEvent::Type::Up, {5, 6}, 0});
    EXPECT_EQ(PointerQueue::pending(), 3u);
    auto events = PointerQueue::Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], (PointerEvent{PointerEvent::Type::Down, {1, 2}, 0}));
    EXPECT_EQ(events[2].type, PointerEvent::Type::Up);
    EXPECT_EQ(PointerQueue::pending(), 0u);
    EXPECT_TRUE(PointerQueue::Drain().empty());
    // Clear must drop an event that is still waiting, so the drain after it finds nothing.
    PointerQueue::Push({PointerEvent::Type::Down, {0, 0}, 1});
    PointerQueue::Clear();
    EXPECT_TRUE(PointerQueue::Drain().empty());
}

}  // namespace
