/*
 * Keeps a two-state switch, its check mark and its listeners in step by sending each change
 * through Set. A press flips the state with a sound and an event, while initialisation changes
 * state and mark only.
 */
#include "game/title/UguiCheckToggle.h"

#include "engine/automation/FieldRegistry.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

void UguiCheckToggle::Awake() {
    checkedT = sceneObject().Find("Checked");
}

void UguiCheckToggle::ToOn(bool isInit) {
    Set(true, isInit);
}
void UguiCheckToggle::ToOff(bool isInit) {
    Set(false, isInit);
}

void UguiCheckToggle::Set(bool on, bool isInit) {
    // The sound goes first: it must be requested under the sound-effect switch as it was
    // before this change.
    if (!isInit) PlayBtnSound();
    // Without a "Checked" child only the mark is skipped; the state still changes and listeners
    // are still told.
    if (engine::SceneObject* checked = checkedT.get()) checked->SetActive(on);
    // Stored before the event goes out, so a listener that reads isOn finds the new value.
    isOn = on;
    if (!isInit) onChange.Invoke(on);
}

void UguiCheckToggle::Toggle() {
    if (isOn)
        ToOff(false);
    else
        ToOn(false);
}

void UguiCheckToggle::OnPointerDown(const engine::PointerEventData& event) {
    // Reacts to the press, not the release, and ignores other buttons.
    if (event.button == engine::PointerEventData::Primary) Toggle();
}

void UguiCheckToggle::PlayBtnSound() {
    PlaySE("button_main");
}

bool UguiCheckToggle::checkedShown() const {
    const engine::SceneObject* checked = checkedT.get();
    return checked && checked->activeSelf();
}

void UguiCheckToggle::ExposeAutomationFields() {
    engine::automation::ExposeFields<UguiCheckToggle>(
        "UguiCheckToggle",
        {
            engine::automation::Member("isOn", &UguiCheckToggle::isOn),
            {"checked", [](const UguiCheckToggle& t) { return nlohmann::json(t.checkedShown()); }},
        });
}

}  // namespace Tavrek::Fyndle17
