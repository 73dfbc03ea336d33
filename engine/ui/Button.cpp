/*
 * Pointer down sets the pressed state and its tint, pointer up and disabling clear both through
 * SetPressed, and a click invokes onClick only for the primary button while the button is
 * interactable.
 */
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Button::IsInteractable() const {
    return interactable && CanvasGroup::Effective(sceneObject()).interactable;
}

Graphic* Button::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return sceneObject().GetComponent<Graphic>();
}

void Button::SetPressed(bool pressed) {
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    if (Graphic* g = graphic()) g->tint = pressed ? pressedColor : Color::White();
}

void Button::OnPointerDown(const PointerEventData& event) {
    if (event.button != PointerEventData::Primary || !IsInteractable()) return;
    SetPressed(true);
}

void Button::OnPointerUp(const PointerEventData& event) {
    // Interactability is not checked here, so a button that was switched off while held still
    // loses its pressed tint.
    if (event.button != PointerEventData::Primary) return;
    SetPressed(false);
}

void Button::OnPointerClick(const PointerEventData& event) {
    if (event.button != PointerEventData::Primary || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnDisable() {
    SetPressed(false);
}

}  // namespace engine
