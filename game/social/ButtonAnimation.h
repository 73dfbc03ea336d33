// ButtonAnimation: the press of a sharing-canvas button: a squash of its height and a grey
// flash, the button sound, a guard against a second press, and optionally a slow pulse of
// another element while idle. The button's action is `callBack`, run at the press
// (callBackOnPush) or once the squash and a short pause are over (0.35 s of real time).
//
// The button's click is bound to pushButton. The guard (pressTwiceSaveTime, game time) and the
// animation (real time) run independently: with the game's time stopped the animation still
// plays but the guard never runs out.
//
// Needs a UiRect on its object, an Image there while chageColor is set, and a CanvasGroup on
// repeatFadeTransform while repeatFade is non-zero (scene data). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/UiRect.h"

namespace Tavrek::Helper::Line {

class ButtonAnimation : public engine::Cloneable<ButtonAnimation> {
  public:
    static constexpr double kSquashSeconds = 0.1;
    static constexpr double kPauseSeconds = 0.15;
    static constexpr float kSquash = 0.9f;
    static constexpr float kFlashGrey = 0.85f;
    static constexpr float kPulseAlpha = 0.2f;
    static constexpr double kPulseSeconds = 1.0;

    // ---- Editor values ----
    engine::Ref<engine::UiRect> repeatFadeTransform;
    engine::SimpleEvent callBack;
    bool callBackOnPush = false;
    int32_t repeatFade = 0;
    bool chageColor = true;
    bool muteBtnSE = false;
    float pressTwiceSaveTime = 0.5f;

    void pushButton();

    bool pushed() const { return buttonPushed; }

    void VisitRefs(engine::RefVisitor& v) override {
        v(rectTransform);
        v(repeatFadeTransform);
        v(callBack);
    }
    std::string typeName() const override { return "ButtonAnimation"; }

  protected:
    void Start() override;
    void Update() override;

  private:
    engine::Ref<engine::UiRect> rectTransform;
    float timer = 0;
    bool buttonPushed = false;
    float defaultScale = 1;
};

}  // namespace Tavrek::Helper::Line
