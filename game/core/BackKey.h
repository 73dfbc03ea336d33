// The back key: Android's back key (Esc on the desktop) does what the shown screen's own Back
// or close button does.
//
// BackKeyTarget marks a button as its screen's way back (the menus' Back buttons, the close
// buttons of the settings, the sharing canvas and the parental question, the game screen's
// Back). BackKeyHandler, on the game manager's object, takes the key's presses once per frame
// (engine::BackKey) and presses the one marked button that a finger could press now: active,
// and the front-most thing at its centre (so a button under an open overlay, on a canvas that
// is fading or behind the loading canvas does not count). The press goes through the event
// system at the button's centre, as a tap would, so its sound, animation and action are the
// button's own. Where no marked button can be pressed (the title screen, a dialog without a
// close button, a screen change in progress), the key does nothing. A press while a finger is
// down is ignored.
//
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Tavrek::Fyndle17 {

class BackKeyTarget : public engine::Cloneable<BackKeyTarget> {
  public:
    std::string typeName() const override { return "BackKeyTarget"; }
};

class BackKeyHandler : public engine::Cloneable<BackKeyHandler> {
  public:
    // One press of the key: presses the shown screen's way back, if there is one; true then.
    static bool GoBack();

    std::string typeName() const override { return "BackKeyHandler"; }

  protected:
    void Update() override;
};

}  // namespace Tavrek::Fyndle17
