// The back key's presses: taken once, and dropped when nobody takes them by the next input
// phase, so an old press never fires on a later screen.
#include <gtest/gtest.h>

#include "engine/input/BackKey.h"

namespace {

TEST(BackKey, PressesAreTakenOnceAndUntakenOnesLastOneFrame) {
    engine::BackKey::Clear();
    const struct {
        const char* what;
        int pushes;
        int phasesBeforeTake;
        int taken;
    } cases[] = {
        {"taken in the frame it came", 1, 1, 1},
        {"two presses in one frame", 2, 1, 2},
        {"taken before any phase", 1, 0, 1},
        {"left for a whole frame", 1, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.pushes; ++i) engine::BackKey::Push();
        for (int i = 0; i < c.phasesBeforeTake; ++i) engine::BackKey::BeginFrame();
        EXPECT_EQ(engine::BackKey::Take(), c.taken);
        EXPECT_EQ(engine::BackKey::Take(), 0);
        EXPECT_EQ(engine::BackKey::pending(), 0);
    }
}

}  // namespace
