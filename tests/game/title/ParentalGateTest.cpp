// The parental gate's wrapper: every press goes through the gate when there is one and it is
// on; without a gate, or with it off, the action runs at once.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/title/ParentalGate.h"

namespace {

namespace F = Tavrek::Fyndle17;

class ParentalGateTest : public testing_support::EngineTest {
  protected:
    // The object is switched off once the gate is set up, so a test begins with the gate closed
    // and a guarded press has to open it.
    F::ParentalGate& MakeGate(bool on) {
        engine::SceneObject& object = engine::SceneObject::Create("CanvasParentalGate");
        auto& gate = object.AddComponent<F::ParentalGate>();
        gate.gateOn = on;
        object.SetActive(false);
        return gate;
    }
    // Enters a two-digit number as a player would, tens first: 12 becomes 1, then 2. It fits the
    // gate because the answers run from 10 to 18.
    static void Type(F::ParentalGate& gate, int number) {
        gate.ActionDigit(number / 10);
        gate.ActionDigit(number % 10);
    }
    int runs = 0;
};

TEST_F(ParentalGateTest, WithoutAGateOrWithItOffTheActionRunsAtOnce) {
    // Guard returns a function that can be kept and pressed repeatedly; making it runs nothing by
    // itself.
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
    // One too many is at most 19, so it still has two digits and is wrong in value only. The
    // second digit settles the answer; there is no separate confirm step.
    Type(gate, gate.expectedAnswer() + 1);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(runs, 0) << "a wrong answer closes the gate and does nothing";

    press();
    ASSERT_TRUE(gate.isOpen());
    // The expected answer is read after the press, since each press asks a new question.
    Type(gate, gate.expectedAnswer());
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(runs, 1);

    F::ParentalGate::AskOrRun(&gate, [this] { ++runs; });
    EXPECT_TRUE(gate.isOpen());
    // Closing without an answer drops the waiting action, so the count stays at 1.
    gate.ActionClose();
    EXPECT_EQ(runs, 1);
}

// The question's two numbers, read back from its Japanese text: both from 3 to 9, and the
// answer the gate expects is their sum, 10 or more.
TEST_F(ParentalGateTest, TheQuestionAddsTwoNumbersFromThreeToNineToTenOrMore) {
    F::ParentalGate& gate = MakeGate(true);
    engine::SceneObject& label = engine::SceneObject::Create("Question");
    gate.question = &label.AddComponent<engine::Text>();
    const std::string kanji[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // Matches a numeral at a byte offset and returns its index in the table, which is its value.
    // Text that is no numeral gives -1, which then fails the lower bound of 3.
    const auto numberAt = [&](const std::string& text, std::size_t at) {
        for (int n = 0; n < 10; ++n)
            if (text.compare(at, kanji[n].size(), kanji[n]) == 0) return n;
        return -1;
    };
    // One question says little about a range, so many are asked, each closed before the next. For
    // a first number of 3 the second must be at least 7, because 3 + 6 = 9 is too small.
    for (int ask = 0; ask < 400; ++ask) {
        gate.Ask([] {});
        const std::string text = gate.question->text;
        const std::size_t plus = text.find("足す");
        ASSERT_NE(plus, std::string::npos) << text;
        const int first = numberAt(text, 0);
        const int second = numberAt(text, plus + std::string("足す").size());
        SCOPED_TRACE(text);
        EXPECT_GE(first, 3);
        EXPECT_GE(second, 3);
        EXPECT_EQ(gate.expectedAnswer(), first + second);
        EXPECT_GE(gate.expectedAnswer(), 10);
        gate.ActionClose();
    }
}

}  // namespace
