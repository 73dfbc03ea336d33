/*
 * Shows one of two views, settings or credit, inside a single canvas and passes the user's choices
 * on as events. Visibility is layered: the canvas's own group gates everything, each view's group
 * selects the view, and each frame's group carries the fade. Awake has to resolve the views and
 * frames before any opening or closing, because the slides use them unchecked. Closing is split in
 * two: the button raises an event, and a listener decides when the hiding starts.
 */
#include "game/title/UguiCanvasSettings.h"

#include <utility>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Assert.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTweens.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

namespace {

// Changes all three flags together, so the view that is out of sight neither draws nor catches
// taps meant for the other one. An empty group is skipped.
void SetView(engine::CanvasGroup* group, bool on) {
    if (!group) return;
    group->alpha = on ? 1.0f : 0.0f;
    group->interactable = on;
    group->blocksRaycasts = on;
}

// A sequence that starts with the frame raised and invisible, waits `delay`, then slides it to
// its resting place while it fades in.
engine::Sequence SlideIn(engine::UiRect& frame, engine::CanvasGroup& group, double delay) {
    engine::Sequence s = engine::Sequence::Create();
    // The zero-length tweens make the starting pose part of the sequence. With a delay of 0.1 the
    // frame is put at 150 with alpha 0, waits until 0.1 s, and reaches y 8 and alpha 1 at 0.4 s.
    s.Append(engine::TweenAnchorPosY(frame, UguiCanvasSettings::kFrameRaisedY, 0));
    s.Join(engine::TweenAlpha(group, 0, 0));
    if (delay > 0) s.AppendInterval(delay);
    s.Append(engine::TweenAnchorPosY(frame, UguiCanvasSettings::kFrameRestY,
                                     UguiCanvasSettings::kSlideSeconds));
    s.Join(engine::TweenAlpha(group, 1, UguiCanvasSettings::kSlideSeconds));
    return s;
}

engine::Sequence SlideOut(engine::UiRect& frame, engine::CanvasGroup& group, double delay) {
    engine::Sequence s = engine::Sequence::Create();
    if (delay > 0) s.AppendInterval(delay);
    s.Append(engine::TweenAnchorPosY(frame, UguiCanvasSettings::kFrameRaisedY,
                                     UguiCanvasSettings::kSlideSeconds));
    // The fade is shorter than the slide: 0.2 s against 0.3 s. The frame is therefore invisible
    // for the last 0.1 s, and the sequence completes only when the slide does, at delay + 0.3 s.
    s.Join(engine::TweenAlpha(group, 0, UguiCanvasSettings::kHideFadeSeconds));
    return s;
}

}  // namespace

void UguiCanvasSettings::Awake() {
    // The base class may call Show or Hide here, before the views below are found. That works
    // because this class overrides only the animated pair, and the plain ones touch just the
    // canvas's own components.
    UguiCanvas::Awake();
    engine::SceneObject& self = sceneObject();
    engine::SceneObject* settings = self.Find("Settings");
    engine::SceneObject* credit = self.Find("Credit");
    engine::SceneObject* settingFrame = self.Find("Settings/FitArea/Frame");
    engine::SceneObject* creditFrame = self.Find("Credit/FitArea/Frame");
    ENGINE_ASSERT(
        settings && credit && settingFrame && creditFrame,
        "settings canvas needs the children Settings and Credit, each with FitArea/Frame");
    settingCG = settings->GetComponent<engine::CanvasGroup>();
    creditCG = credit->GetComponent<engine::CanvasGroup>();
    settingFrameRT = settingFrame->GetComponent<engine::UiRect>();
    settingFrameCG = settingFrame->GetComponent<engine::CanvasGroup>();
    creditFrameRT = creditFrame->GetComponent<engine::UiRect>();
    creditFrameCG = creditFrame->GetComponent<engine::CanvasGroup>();
    ENGINE_ASSERT(
        settingCG && creditCG && settingFrameRT && settingFrameCG && creditFrameRT && creditFrameCG,
        "settings canvas views need a canvas group, their frames a UI rectangle and a canvas "
        "group");
}

void UguiCanvasSettings::SetParameter(bool music, bool se) {
    // Passing true marks this as initialisation, so feeding a saved value back does not play a
    // sound or reach the change listeners again.
    if (UguiCheckToggle* t = toggleMusic.get()) music ? t->ToOn(true) : t->ToOff(true);
    if (UguiCheckToggle* t = toggleSe.get()) se ? t->ToOn(true) : t->ToOff(true);
}

void UguiCanvasSettings::ShowWithAnimation(float delay, std::function<void()> completeHandler) {
    // The canvas itself appears at once; only the frame animates.
    Show();
    SetView(settingCG.get(), true);
    SetView(creditCG.get(), false);
    // Show has already made the canvas visible, so the frames are cleared here directly; otherwise
    // a frame with alpha left at 1 could be seen at its old place before the sequence takes its
    // first step.
    settingFrameCG->alpha = 0;
    creditFrameCG->alpha = 0;

    engine::Sequence s = SlideIn(*settingFrameRT, *settingFrameCG, delay);
    if (completeHandler) s.OnComplete(std::move(completeHandler));
    s.Play();
}

void UguiCanvasSettings::HideWithAnimation(float delay, std::function<void()> completeHandler) {
    // Both frames go up whichever view is open; the invisible one moves unseen.
    SlideOut(*creditFrameRT, *creditFrameCG, delay).Play();

    engine::Sequence b = SlideOut(*settingFrameRT, *settingFrameCG, delay);
    engine::Ref<UguiCanvasSettings> self(this);
    b.OnComplete([self, handler = std::move(completeHandler)] {
        // The handler runs first and may destroy this canvas, so the Ref is resolved only
        // afterwards.
        if (handler) handler();
        if (UguiCanvasSettings* canvas = self.get()) canvas->Hide();
    });
    b.Play();
}

void UguiCanvasSettings::ActionCreditOpen() {
    PlaySE("button_main");
    SetView(settingCG.get(), false);
    SetView(creditCG.get(), true);
    // With the frame's own alpha at 0 as well, a close from the credit view fades the settings
    // frame from 0 to 0, and only the credit frame is seen leaving.
    settingFrameCG->alpha = 0;
    SlideIn(*creditFrameRT, *creditFrameCG, 0).Play();
}

void UguiCanvasSettings::ActionClose() {
    PlaySE("button_cancel");
    // When someone listens, the canvas stays open until that listener hides it; nothing more
    // happens here.
    if (OnClose.listenerCount() > 0)
        OnClose.Invoke();
    else
        Hide();
}

void UguiCanvasSettings::OnChangeToggleMusicButton(bool val) {
    OnChangeMusicMode.Invoke(val);
}
void UguiCanvasSettings::OnChangeToggleSEButton(bool val) {
    OnChangeSEMode.Invoke(val);
}

std::string UguiCanvasSettings::view() const {
    // Tested first because Hide leaves the view groups as they were: after a close from the credit
    // view, the credit group still has alpha 1 and is interactable.
    if (!isShown()) return "hidden";
    if (creditCG && creditCG->interactable && creditCG->alpha > 0) return "credit";
    return "settings";
}

void UguiCanvasSettings::ExposeAutomationFields() {
    using engine::automation::ExposeFields;
    using Self = UguiCanvasSettings;
    // The field lambdas below capture these two helpers by value, since they are called after this
    // function has returned. Null reports a frame not yet found.
    auto y = [](const engine::Ref<engine::UiRect>& r) {
        return r ? nlohmann::json(r->anchoredPosition.y) : nlohmann::json(nullptr);
    };
    auto a = [](const engine::Ref<engine::CanvasGroup>& g) {
        return g ? nlohmann::json(g->alpha) : nlohmann::json(nullptr);
    };
    ExposeFields<Self>(
        "UguiCanvasSettings",
        {
            {"view", [](const Self& s) { return nlohmann::json(s.view()); }},
            {"settingFrameY", [y](const Self& s) { return y(s.settingFrameRT); }},
            {"creditFrameY", [y](const Self& s) { return y(s.creditFrameRT); }},
            {"settingFrameAlpha", [a](const Self& s) { return a(s.settingFrameCG); }},
            {"creditFrameAlpha", [a](const Self& s) { return a(s.creditFrameCG); }},
        });
}

}  // namespace Tavrek::Fyndle17
