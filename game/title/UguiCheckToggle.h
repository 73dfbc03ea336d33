// UguiCheckToggle: an on/off switch of the settings canvas that flips when pressed.
//
// The state is shown by the child object "Checked" (the tick mark), active while on. A press
// with the primary pointer button (left mouse button or a touch) toggles; other buttons are
// ignored. A change by the player, or by ChangeToOn / ChangeToOff / Toggle, first requests the
// button sound, then changes the state and finally raises onChange with the new state, so a
// listener that switches sound effects off still hears the sound of its own press. An
// initialising change (ToOn(true) / ToOff(true)) is silent and raises nothing.
//
// Until the first change the tick keeps the visibility the scene gave it, whatever isOn says.
// A toggle without a "Checked" child still keeps its state and raises its event.
//
// Main thread only.
#pragma once

#include <cstddef>  // engine/core/Event.h uses std::max_align_t
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"

namespace Tavrek::Fyndle17 {

class UguiCheckToggle : public engine::Cloneable<UguiCheckToggle>, public engine::IPointerDown {
  public:
    engine::Ref<engine::SceneObject> checkedT;  // found on creation
    engine::BoolEvent onChange;                 // scene wiring
    bool isOn = true;

    void ToOn(bool isInit);
    void ToOff(bool isInit);
    void ChangeToOn() { ToOn(false); }
    void ChangeToOff() { ToOff(false); }
    void Toggle();
    void OnPointerDown(const engine::PointerEventData& event) override;
    void PlayBtnSound();

    // Whether the tick mark is shown (false without one).
    bool checkedShown() const;

    void VisitRefs(engine::RefVisitor& v) override {
        v(checkedT);
        v(onChange);
    }

    std::string typeName() const override { return "UguiCheckToggle"; }

    // Registers the fields automation reads ("isOn", "checked").
    static void ExposeAutomationFields();

  protected:
    void Awake() override;

  private:
    void Set(bool on, bool isInit);
};

}  // namespace Tavrek::Fyndle17
