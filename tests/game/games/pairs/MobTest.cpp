// Mobs: a tap fires "Action" at once and the mob's own sound after its wait; a quick series
// sounds once, after the last tap; unknown types and switched-off sounds stay silent.
#include "PairsFixture.h"
#include "engine/render/Animator.h"
#include "game/games/pairs/Mob.h"

namespace pairs_test {
namespace {

// Taps mobs and checks the animation trigger and the delayed sound separately. MakeMob wires a mob
// to a fresh animator that knows the "Action" trigger, OnPointerClick starts the hop, and the
// recorded requests show when the sound followed. The animator member points to the latest mob's
// animator, so its start count begins anew with each mob.
class MobTest : public PairsTest {
  protected:
    F::Mob& MakeMob(int type) {
        SceneObject& o = SceneObject::Create("Mob");
        animator = &o.AddComponent<engine::Animator>();
        animator->AddTrigger("Action", engine::AnimationClip::Hop(0.5f, 0.4));
        F::Mob& mob = o.AddComponent<F::Mob>();
        mob.animator = animator;
        mob.mobType = type;
        return mob;
    }
    engine::Animator* animator = nullptr;
};

TEST_F(MobTest, EachTypePlaysItsSoundAfterItsOwnWait) {
    MakeGameManager();
    const std::vector<std::pair<double, const char*>> cases{{0.3, "game0101_mob"},
                                                            {1.2, "game0102_mob"},
                                                            {0.3, "game0103_mob"},
                                                            {0.2, "game0104_mob"},
                                                            {1.0, "game0105_mob"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [wait, id] = cases[i];
        SCOPED_TRACE(id);
        played.clear();
        // Types count from 1, so row 0 of the table belongs to type 1.
        F::Mob& mob = MakeMob(static_cast<int>(i) + 1);
        const double tapped = Now();
        mob.OnPointerClick({});
        EXPECT_EQ(animator->startedCount(), 1);
        EXPECT_TRUE(animator->isPlaying());
        EXPECT_EQ(mob.clickCount, 1);
        // Silence until 0.05 s before the sound is due; the long wait after it would also reveal a
        // second one.
        Wait(wait - 0.05);
        EXPECT_TRUE(played.empty());
        Wait(1.5);
        ASSERT_EQ(TimesOf(std::string("se:") + id).size(), 1u);
        EXPECT_NEAR(TimesOf(std::string("se:") + id)[0] - tapped, wait, 1e-6);
        EXPECT_EQ(played.size(), 1u);
    }
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "mob!"));
}

TEST_F(MobTest, TwoQuickTapsAnimateTwiceAndSoundOnceAfterTheSecond) {
    MakeGameManager();
    F::Mob& mob = MakeMob(1);
    mob.OnPointerClick({});
    Wait(0.1);
    const double second = Now();
    mob.OnPointerClick({});
    EXPECT_EQ(animator->startedCount(), 2);
    EXPECT_EQ(mob.clickCount, 2);
    Wait(2);
    ASSERT_EQ(TimesOf("se:game0101_mob").size(), 1u);
    // The first tap alone would have sounded 0.2 s after the second. The sound comes 0.3 s after
    // the second, so the second tap restarts the wait.
    EXPECT_NEAR(TimesOf("se:game0101_mob")[0] - second, 0.3, 1e-6);
}

TEST_F(MobTest, UnknownTypesAndSwitchedOffSoundsAnimateWithoutSound) {
    struct Case {
        int type;
        bool seOn;
    };
    MakeGameManager();
    // 0 and 6 lie just outside the known types 1 to 5; type 2 has a sound, so there only the
    // switch can silence it.
    for (const Case& c : {Case{0, true}, Case{6, true}, Case{2, false}}) {
        SCOPED_TRACE(c.type);
        played.clear();
        gm->setSEOn(c.seOn);
        F::Mob& mob = MakeMob(c.type);
        mob.OnPointerClick({});
        EXPECT_EQ(animator->startedCount(), 1);
        Wait(2);
        EXPECT_TRUE(played.empty());
    }
}

}  // namespace
}  // namespace pairs_test
