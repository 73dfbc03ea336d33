/*
 * Checks that CatchAll runs a callable once, straight away, and gives an empty result on success
 * or a description of what was thrown.
 */
#include "engine/core/CatchAll.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace engine {
namespace {

TEST(CatchAll, WorkThatReturnsGivesNothingAndRunsOnce) {
    int runs = 0;
    EXPECT_FALSE(CatchAll([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
}

TEST(CatchAll, AStandardExceptionKeepsItsText) {
    const auto caught = CatchAll([] { throw std::runtime_error("disk full"); });
    ASSERT_TRUE(caught);
    EXPECT_TRUE(caught->standard);
    EXPECT_EQ(caught->what, "disk full");
    EXPECT_EQ(caught->Describe("the save failed"), "the save failed: disk full");
}

// An int carries no text, so Describe returns the bare context with no colon after it.
TEST(CatchAll, AnythingElseIsCaughtToo) {
    const auto caught = CatchAll([] { throw 42; });
    ASSERT_TRUE(caught);
    EXPECT_FALSE(caught->standard);
    EXPECT_EQ(caught->Describe("the save failed"), "the save failed");
}

}  // namespace
}  // namespace engine
