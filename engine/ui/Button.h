// Button: raises onClick when the primary pointer button clicks it.
//
// A click is a press and a release over the button without a drag in between (see
// engine/input/EventSystem.h). The button reacts only while interactable: its own flag and
// every canvas group above it interactable. A button that does not react still receives the
// pointer, so it keeps blocking what lies beneath it.
//
// While pressed, the target graphic (the Graphic on the button's object when none is set) is
// tinted with pressedColor; the tint is a multiplier, so the graphic's own colour and its
// tweens are left alone. Secondary and middle buttons do nothing. Main thread only.
#pragma once

#include <cstddef>  // engine/core/Event.h uses std::max_align_t without including it

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/input/PointerHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Button : public Cloneable<Button>,
               public IPointerDown,
               public IPointerUp,
               public IPointerClick {
  public:
    SimpleEvent onClick;
    bool interactable = true;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Ref<Graphic> targetGraphic;

    // Its own flag and every canvas group above it.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    // The graphic that shows the pressed state, or null.
    Graphic* graphic() const;

    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void OnPointerClick(const PointerEventData& event) override;

    void VisitRefs(RefVisitor& v) override {
        v(targetGraphic);
        v(onClick);
    }

  protected:
    void OnDisable() override;

  private:
    void SetPressed(bool pressed);

    bool pressed_ = false;
};

}  // namespace engine
