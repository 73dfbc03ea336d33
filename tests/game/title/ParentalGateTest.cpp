// The parental gate's wrapper: every press goes through the gate when there is one and it is
// on; without a gate, or with it off, the action runs at once.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/core/SceneObject.h"
#include "game/title/ParentalGate.h"

namespace {

namespace F = Tavrek::Fyndle17;

class ParentalGateTest : public testing_support::EngineTest {
  protected:
    F::ParentalGate& MakeGate(bool on) {
        engine::SceneObject& object = engine::SceneObject::Create("CanvasParentalGate");
        auto& gate = object.AddComponent<F::ParentalGate>();
        gate.gateOn = on;
        object.SetActive(false);
        return gate;
    }
    static void Type(F::ParentalGate& gate, int number) {
        gate.ActionDigit(number / 10);
        gate.ActionDigit(number % 10);
    }
    int runs = 0;
};

TEST_F(ParentalGateTest, WithoutAGateOrWithItOffTheActionRunsAtOnce) {
    const std::function<void()> unguarded = F::ParentalGate::Guard(nullptr, [this] { ++runs; });
    unguarded();
    unguarded();
    EXPECT_EQ(runs, 2);

    F::ParentalGate& off = MakeGate(false);
    F::ParentalGate::Guard(&off, [this] { ++runs; })();
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(off.isOpen());
}

TEST_F(ParentalGateTest, AGuardedPressAsksEachTimeAndRunsOnlyOnTheRightAnswer) {
    F::ParentalGate& gate = MakeGate(true);
    const std::function<void()> press = F::ParentalGate::Guard(&gate, [this] { ++runs; });

    press();
    ASSERT_TRUE(gate.isOpen());
    EXPECT_EQ(runs, 0);
    Type(gate, gate.expectedAnswer() + 1);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(runs, 0) << "a wrong answer closes the gate and does nothing";

    press();
    ASSERT_TRUE(gate.isOpen());
    Type(gate, gate.expectedAnswer());
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(runs, 1);

    F::ParentalGate::AskOrRun(&gate, [this] { ++runs; });
    EXPECT_TRUE(gate.isOpen());
    gate.ActionClose();
    EXPECT_EQ(runs, 1);
}

}  // namespace
