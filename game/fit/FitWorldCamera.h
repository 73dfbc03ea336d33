// FitWorldCamera: keeps the stages' board inside the game area.
//
// The stages lay their boards out in a design box centred on the world origin: designHeight
// world units tall and designHeight x baseWidth / baseHeight wide (the game manager's design
// aspect; 20 x 11.25 for 9:16). The camera on the same object draws the whole screen, so the
// stage backgrounds reach under the notch and the banner band; what this component changes is
// where the origin lands and how much is seen:
//   - the orthographic size grows (never shrinks) until the design box fits in the game area
//     (GameManager::fitRectAnchorMin .. fitRectAnchorMax) at the camera's units per pixel;
//   - the camera moves so that the game area's centre shows the world origin.
// With the game area the whole screen nothing changes (the game manager's creation already
// widened the view for narrow screens). The size the camera had before the first fit is the
// base of every later fit, so fitting twice gives the same view.
//
// On creation it listens on GameManager::FitSizeCallBack (weakly, never removed). Without a
// camera or a game manager it does nothing. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Tavrek::Fyndle17 {

class FitWorldCamera : public engine::Cloneable<FitWorldCamera> {
  public:
    float designHeight = 20;

    void FitSize();
    std::string typeName() const override { return "FitWorldCamera"; }

  protected:
    void Awake() override;

  private:
    std::optional<float> baseSize_;
    engine::Vec3 basePosition_;
};

}  // namespace Tavrek::Fyndle17
