/*
 * Asks a sum, collects two typed digits and runs a held action if they match. Ask stores the
 * action and opens the canvas, ActionDigit settles the answer on the second digit, and ActionClose
 * drops the action.
 */
#include "game/title/ParentalGate.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameManager.h"

namespace Tavrek::Fyndle17 {
namespace {

constexpr std::array<const char*, 10> kKanji{"〇", "一", "二", "三", "四",
                                             "五", "六", "七", "八", "九"};
constexpr std::array<const char*, 10> kWords{"zero", "one", "two",   "three", "four",
                                             "five", "six", "seven", "eight", "nine"};

}  // namespace

std::string ParentalGate::QuestionText(int first, int second, bool japanese) {
    // Keeps the index inside the ten-entry tables: 12 reads as two. The numbers must not be
    // negative.
    const auto at = [](int n) { return static_cast<std::size_t>(n % 10); };
    if (japanese)
        return std::string(kKanji[at(first)]) + "足す" + kKanji[at(second)] + "は いくつ？";
    return std::string("What is ") + kWords[at(first)] + " plus " + kWords[at(second)] + "?";
}

bool ParentalGate::isOpen() const {
    return sceneObject().activeSelf();
}

void ParentalGate::Ask(std::function<void()> onPassed) {
    if (!gateOn) {
        if (onPassed) onPassed();
        return;
    }
    pending_ = std::move(onPassed);
    // Both in 3..9, the sum 10 or more.
    first_ = engine::Random::Range(3, 10);
    // The upper bound is exclusive. A first number of 3 gives a lower bound of 7 and sums of 10 to
    // 12; a first number of 9 gives a lower bound of 3 and sums of 12 to 18. ActionDigit depends
    // on the sum having two digits.
    second_ = engine::Random::Range(std::max(3, 10 - first_), 10);
    typed_.clear();
    GameManager* gm = GameManager::Instance();
    const bool japanese = !gm || gm->isJA();
    if (question) question->text = QuestionText(first_, second_, japanese);
    if (answer) answer->text = "";
    engine::Log::Info("parental gate: asked");
    sceneObject().SetActive(true);
}

void ParentalGate::AskOrRun(const engine::Ref<ParentalGate>& gate, std::function<void()> onPassed) {
    if (ParentalGate* g = gate.get())
        g->Ask(std::move(onPassed));
    else if (onPassed)
        onPassed();
}

std::function<void()> ParentalGate::Guard(engine::Ref<ParentalGate> gate,
                                          std::function<void()> action) {
    // The wrapper owns copies of both and passes a copy of the action on each call, so the same
    // button works again after a press.
    return [gate = std::move(gate), action = std::move(action)] { AskOrRun(gate, action); };
}

void ParentalGate::ActionDigit(int digit) {
    if (!isOpen() || digit < 0 || digit > 9) return;
    typed_ += static_cast<char>('0' + digit);
    if (answer) answer->text = typed_;
    if (typed_.size() < 2) return;
    const bool right = typed_ == std::to_string(expectedAnswer());
    // The action is taken out and the canvas closed before it runs, so an action that calls Ask
    // again opens a new question that nothing here clears.
    std::function<void()> passed = std::move(pending_);
    // A moved-from function has an unspecified state, hence the explicit reset.
    pending_ = nullptr;
    engine::Log::Info(right ? "parental gate: passed" : "parental gate: refused");
    sceneObject().SetActive(false);
    if (right && passed) passed();
}

void ParentalGate::ActionClose() {
    pending_ = nullptr;
    engine::Log::Info("parental gate: closed");
    sceneObject().SetActive(false);
}

}  // namespace Tavrek::Fyndle17
