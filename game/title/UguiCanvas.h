// UguiCanvas: shows and hides one UI canvas, at once or with a short fade.
//
// Every screen change of the app goes through the four operations below; the canvas takes
// pointer input only while it is fully shown, so a screen that starts to leave can no longer
// be tapped (this is what keeps a second transition from starting while one runs).
//
// - Needs a Canvas, a CanvasGroup and a PointerRaycaster on its own scene object (taken in
//   Awake). Shown: group alpha 1, group interactable, raycaster on. Hidden: alpha 0, not
//   interactable, raycaster off. The group's blocksRaycasts flag is left to the scene data.
// - Awake shows or hides through the virtual Show/Hide (hideOnAwake), so a subclass's own
//   Show/Hide runs there too, then enables the canvas and the group.
// - ShowWithAnimation: alpha to 1 in 0.3 s after `delay`; input comes on only when the fade
//   ends, then completeHandler runs. HideWithAnimation: input off at once, alpha to 0 in 0.3 s
//   after `delay`, then completeHandler. The fades run on game time with the tween library's
//   default ease; a fade whose canvas dies is dropped with it (its handler never runs). A
//   second fade started while one runs is not cancelled: both keep writing the alpha.
// - Trace: "canvas.show" / "canvas.hide" with the object's name (and "fade" for the animated
//   ones) at the moment of the call.
//
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class Canvas;
class CanvasGroup;
class PointerRaycaster;
}  // namespace engine

namespace Tavrek::Fyndle17 {

class UguiCanvas : public engine::Cloneable<UguiCanvas> {
  public:
    static constexpr double kFadeSeconds = 0.3;

    // Editor value: start hidden instead of shown.
    bool hideOnAwake = false;

    virtual void ShowWithAnimation(float delay, std::function<void()> completeHandler);
    virtual void HideWithAnimation(float delay, std::function<void()> completeHandler);
    virtual void Show();
    virtual void Hide();

    // Input off at once (not interactable, raycaster off), the picture left as it is.
    void StopTakingInput();

    // Fully shown: alpha 1, interactable and raycaster on (false before Awake).
    bool isShown() const;
    // Fully hidden: alpha 0, not interactable and raycaster off.
    bool isHidden() const;

    engine::CanvasGroup* canvasGroup() const { return cg.get(); }
    engine::PointerRaycaster* raycaster() const { return gr.get(); }
    engine::Canvas* canvas() const { return c.get(); }

    std::string typeName() const override { return "UguiCanvas"; }

    // Registers the fields automation reads ("shown", "hidden", "alpha", "interactable",
    // "raycaster", "hideOnAwake"); covers every subclass. Repeated calls are harmless.
    static void ExposeAutomationFields();

  protected:
    void Awake() override;
    void Start() override {}
    void Update() override {}

    engine::Ref<engine::Canvas> c;
    engine::Ref<engine::CanvasGroup> cg;
    engine::Ref<engine::PointerRaycaster> gr;

  private:
    void SetInput(bool on);
    void EmitTrace(const char* event, bool fade) const;
};

// The canvas shown over a running game.
class UguiCanvasGame : public engine::Cloneable<UguiCanvasGame, UguiCanvas> {
  public:
    std::string typeName() const override { return "UguiCanvasGame"; }

  protected:
    void Awake() override { UguiCanvas::Awake(); }
    void Start() override {}
    void Update() override {}
};

// The stage-select screens of the title scene.
class UguiCanvasStageSelect : public engine::Cloneable<UguiCanvasStageSelect, UguiCanvas> {
  public:
    std::string typeName() const override { return "UguiCanvasStageSelect"; }

  protected:
    void Awake() override { UguiCanvas::Awake(); }
    void Start() override {}
    void Update() override {}
};

// The title screen.
class UguiCanvasTitle : public engine::Cloneable<UguiCanvasTitle, UguiCanvas> {
  public:
    std::string typeName() const override { return "UguiCanvasTitle"; }

  protected:
    void Awake() override { UguiCanvas::Awake(); }
    void Start() override {}
    void Update() override {}
};

}  // namespace Tavrek::Fyndle17
