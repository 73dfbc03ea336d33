// UguiCanvasSettings: the title's settings canvas, with its music and sound-effect switches,
// the credit view and the close button.
//
// The canvas holds two views, "Settings" and "Credit", each with a canvas group on the view
// and a frame "FitArea/Frame" (UI rectangle and canvas group) that slides: anchored y 8 is the
// resting place, 150 lies above it. Opening switches the whole canvas on at once and slides
// the settings frame down while it fades in; closing slides both frames up, fades them and
// switches the canvas off when the settings frame's slide ends (after the close callback).
// The credit button swaps to the credit view; there is no way back other than closing.
//
// The canvas stores nothing: the title controller listens to OnClose, OnChangeMusicMode and
// OnChangeSEMode and feeds the saved switches back through SetParameter. A close with no one
// listening to OnClose hides the canvas at once, so the close button never dead-ends.
//
// The views are found below the canvas's own object on creation; a missing view or frame is
// a scene set-up fault (asserted), since nothing of this canvas works without them.
//
// Main thread only.
#pragma once

#include <cstddef>  // engine/core/Event.h uses std::max_align_t
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRect.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCheckToggle.h"

namespace Tavrek::Fyndle17 {

class UguiCanvasSettings : public engine::Cloneable<UguiCanvasSettings, UguiCanvas> {
  public:
    engine::SimpleEvent OnClose;
    engine::BoolEvent OnChangeMusicMode;
    engine::BoolEvent OnChangeSEMode;
    engine::Ref<UguiCheckToggle> toggleMusic;
    engine::Ref<UguiCheckToggle> toggleSe;

    // Resting and raised anchored y of the frames, and the slide and fade times.
    static constexpr float kFrameRestY = 8.0f;
    static constexpr float kFrameRaisedY = 150.0f;
    static constexpr double kSlideSeconds = 0.3;
    static constexpr double kHideFadeSeconds = 0.2;

    // Sets both switches silently, raising nothing.
    void SetParameter(bool music, bool se);

    void ShowWithAnimation(float delay, std::function<void()> completeHandler) override;
    void HideWithAnimation(float delay, std::function<void()> completeHandler) override;

    void OnChangeToggleMusicButton(bool val);
    void OnChangeToggleSEButton(bool val);
    void ActionClose();
    void ActionCreditOpen();

    // "hidden", "settings" or "credit", from the canvas groups.
    std::string view() const;

    engine::Ref<engine::UiRect> settingFrameRT;
    engine::Ref<engine::UiRect> creditFrameRT;
    engine::Ref<engine::CanvasGroup> settingCG;
    engine::Ref<engine::CanvasGroup> creditCG;
    engine::Ref<engine::CanvasGroup> settingFrameCG;
    engine::Ref<engine::CanvasGroup> creditFrameCG;

    void VisitRefs(engine::RefVisitor& v) override {
        UguiCanvas::VisitRefs(v);
        v(OnClose);
        v(OnChangeMusicMode);
        v(OnChangeSEMode);
        v(toggleMusic);
        v(toggleSe);
        v(settingFrameRT);
        v(creditFrameRT);
        v(settingCG);
        v(creditCG);
        v(settingFrameCG);
        v(creditFrameCG);
    }

    std::string typeName() const override { return "UguiCanvasSettings"; }

    // Registers the fields automation reads ("view", the frames' anchored y and alpha).
    static void ExposeAutomationFields();

  protected:
    void Awake() override;
    void Start() override {}
    void Update() override {}
};

}  // namespace Tavrek::Fyndle17
