// ParentalGate: a grown-up's question in front of every way out of the app.
//
// When the build settings turn it on (BuildSettings::parentalGate), a press that would leave
// the game (the more-apps link, the six sharing buttons, the review request's yes, an
// announcement button that opens an address) first opens this canvas: a sum of two numbers
// between 3 and 9 whose answer is 10 or more, written out in words in the device's language
// (kanji numerals on a Japanese device, English words elsewhere), answered on a keypad of the
// ten digits. A child who cannot read yet has nothing to go on: the digits are the only thing
// readable on the screen, and a guess is right once in a hundred. The second digit decides:
// the right answer closes the canvas and then does what the press asked for; a wrong one, the
// close button or the back key close it and nothing else happens, so the child is back on the
// screen they were on, with that screen's dialog still up where there was one. Off, Ask runs
// the action at once, as if there were no gate; so does AskOrRun where there is no gate at all.
// Guard wraps a button's action so that every press goes through AskOrRun.
//
// The canvas's object is inactive while it is closed. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace Tavrek::Fyndle17 {

class ParentalGate : public engine::Cloneable<ParentalGate> {
  public:
    bool gateOn = false;  // the build setting, copied in by the scene builder
    engine::Ref<engine::Text> question;
    engine::Ref<engine::Text> answer;  // the digits typed so far

    // Runs `onPassed` now when the gate is off; otherwise opens the question, and runs it once
    // the right answer is typed. A second Ask while the question is open replaces the first.
    void Ask(std::function<void()> onPassed);
    // Asks `gate` when there is one; otherwise runs `onPassed` at once.
    static void AskOrRun(const engine::Ref<ParentalGate>& gate, std::function<void()> onPassed);
    // `action` behind the gate: each call of the result is an AskOrRun of `action`.
    static std::function<void()> Guard(engine::Ref<ParentalGate> gate,
                                       std::function<void()> action);
    // A digit key.
    void ActionDigit(int digit);
    // The close button (and the back key through it).
    void ActionClose();

    bool isOpen() const;
    int expectedAnswer() const { return first_ + second_; }

    // The question in words, for the two numbers, in Japanese or in English (under the canvas's
    // heading, which says it is for a grown-up).
    static std::string QuestionText(int first, int second, bool japanese);

    std::string typeName() const override { return "ParentalGate"; }

  private:
    int first_ = 0;
    int second_ = 0;
    std::string typed_;
    std::function<void()> pending_;
};

}  // namespace Tavrek::Fyndle17
