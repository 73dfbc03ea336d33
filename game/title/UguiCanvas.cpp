/*
 * Switches one UI canvas between shown and hidden by moving three values together: the group's
 * alpha, its interactable flag and the raycaster's enabled state. Awake looks the components up
 * and has to run before any show or hide call, since those use them unchecked; the state queries
 * and StopTakingInput test them first. The animated pair hands the alpha to a tween and finishes
 * in its completion callback.
 */
#include "game/title/UguiCanvas.h"

#include <nlohmann/json.hpp>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiTweens.h"

namespace Tavrek::Fyndle17 {

void UguiCanvas::Awake() {
    c = engine::Ref<engine::Canvas>(sceneObject().GetComponent<engine::Canvas>());
    cg = engine::Ref<engine::CanvasGroup>(sceneObject().GetComponent<engine::CanvasGroup>());
    gr = engine::Ref<engine::PointerRaycaster>(
        sceneObject().GetComponent<engine::PointerRaycaster>());
    ENGINE_ASSERT(
        c && cg && gr,
        "a UguiCanvas needs a Canvas, a CanvasGroup and a PointerRaycaster on its own object");
    if (hideOnAwake)
        Hide();
    else
        Show();
    // Enabled only after alpha and input are set, so a canvas that the scene data keeps disabled
    // is not switched on with a stale alpha.
    c->SetEnabled(true);
    cg->SetEnabled(true);
}

void UguiCanvas::SetInput(bool on) {
    cg->interactable = on;
    gr->SetEnabled(on);
}

void UguiCanvas::StopTakingInput() {
    if (cg && gr) SetInput(false);
}

void UguiCanvas::Show() {
    cg->alpha = 1;
    SetInput(true);
    EmitTrace("canvas.show", false);
}

void UguiCanvas::Hide() {
    cg->alpha = 0;
    SetInput(false);
    EmitTrace("canvas.hide", false);
}

void UguiCanvas::ShowWithAnimation(float delay, std::function<void()> completeHandler) {
    EmitTrace("canvas.show", true);
    // The callback holds a Ref instead of a bare this, so it can tell when the canvas was
    // destroyed during the fade.
    engine::Ref<UguiCanvas> self(this);
    engine::TweenAlpha(*cg, 1.0f, kFadeSeconds)
        .SetDelay(delay)
        .OnComplete([self, handler = std::move(completeHandler)] {
            if (!self) return;
            // Input goes on before the handler runs, so a handler that calls StopTakingInput has
            // the last word.
            self->SetInput(true);
            if (handler) handler();
        });
}

void UguiCanvas::HideWithAnimation(float delay, std::function<void()> completeHandler) {
    SetInput(false);
    EmitTrace("canvas.hide", true);
    engine::Ref<UguiCanvas> self(this);
    engine::TweenAlpha(*cg, 0.0f, kFadeSeconds)
        .SetDelay(delay)
        .OnComplete([self, handler = std::move(completeHandler)] {
            if (self && handler) handler();
        });
}

bool UguiCanvas::isShown() const {
    // The exact comparison works because Show writes 1 itself. Halfway through a fade, at alpha
    // 0.5, both this and isHidden return false.
    return cg && gr && cg->alpha == 1.0f && cg->interactable && gr->enabled();
}

bool UguiCanvas::isHidden() const {
    return cg && gr && cg->alpha == 0.0f && !cg->interactable && !gr->enabled();
}

void UguiCanvas::EmitTrace(const char* event, bool fade) const {
    // Leaves before the JSON object is built, so an inactive trace costs only this test.
    if (!engine::automation::Trace::active()) return;
    nlohmann::json fields = {{"name", sceneObject().name()}};
    if (fade) fields["fade"] = kFadeSeconds;
    engine::automation::Trace::Emit(event, fields);
}

void UguiCanvas::ExposeAutomationFields() {
    using engine::automation::Field;
    engine::automation::ExposeFields<UguiCanvas>(
        "UguiCanvas",
        {
            {"shown", [](const UguiCanvas& u) { return nlohmann::json(u.isShown()); }},
            {"hidden", [](const UguiCanvas& u) { return nlohmann::json(u.isHidden()); }},
            {"alpha",
             [](const UguiCanvas& u) {
                 // Null stands for a group not yet found, which a reader can tell apart from a
                 // real alpha of 0.
                 return u.cg ? nlohmann::json(u.cg->alpha) : nlohmann::json(nullptr);
             }},
            {"interactable",
             [](const UguiCanvas& u) {
                 return u.cg ? nlohmann::json(u.cg->interactable) : nlohmann::json(nullptr);
             }},
            {"raycaster",
             [](const UguiCanvas& u) {
                 return u.gr ? nlohmann::json(u.gr->enabled()) : nlohmann::json(nullptr);
             }},
            engine::automation::Member("hideOnAwake", &UguiCanvas::hideOnAwake),
        });
}

}  // namespace Tavrek::Fyndle17
