// UguiFitRectTransform and UguiBannerRectTransform: UI elements that follow the game area.
//
// The game manager computes the game area once per run (GameManager::FitSize: inside the safe
// area and above the banner band) and publishes it as normalised anchors. These components
// apply it to the UI rectangle of their own object:
//   UguiFitRectTransform     anchors = the game area (fitRectAnchorMin .. fitRectAnchorMax);
//   UguiBannerRectTransform  anchors = (0, 0) .. (1, fitRectAnchorMin.y): the whole width of
//                            the screen from the bottom edge up to the game area, the band.
// Offsets from the anchors (anchored position, size delta) are left alone, so a fit node is
// normally a full-stretch child of a canvas with zero offsets.
//
// On creation each applies the current anchors and listens on GameManager::FitSizeCallBack
// (never removed; the listener is bound weakly, so it is skipped once the element died). An
// element made before the fit starts full-screen and moves when the fit runs; one made after
// it takes the fitted anchors at once. Without a game manager or a UI rectangle they do
// nothing (a warning in the log).
//
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Tavrek::Fyndle17 {

class UguiFitRectTransform : public engine::Cloneable<UguiFitRectTransform> {
  public:
    void FitSize();
    std::string typeName() const override { return "UguiFitRectTransform"; }

  protected:
    void Awake() override;
};

class UguiBannerRectTransform : public engine::Cloneable<UguiBannerRectTransform> {
  public:
    void FitSize();
    std::string typeName() const override { return "UguiBannerRectTransform"; }

  protected:
    void Awake() override;
};

}  // namespace Tavrek::Fyndle17
