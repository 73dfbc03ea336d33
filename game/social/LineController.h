// LineController: the component on the title's social-sharing canvas ("CanvasLine").
//
// ActionOpen shows the canvas by activating this component's own scene object, ActionClose
// hides it again (the title controller calls them from its LINE button and the canvas's close
// button). Each button handler forwards to its LinePlatformUtility call; a plug-in failure
// leaves the press without effect. The component keeps no state.
//
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Tavrek::Helper::Line {

class LineController : public engine::Cloneable<LineController> {
  public:
    void ActionOpen();
    void ActionClose();

    // Button handlers, bound to the canvas's buttons by the title scene.
    void ActionLineSend();
    void ActionCopySentence();
    void ActionLineAddFriend();
    void ActionTwitterFollow();
    void ActionFaceBookFollow();
    void ActionInstagramFollow();

    bool isLineReady();

    std::string typeName() const override { return "LineController"; }
};

}  // namespace Tavrek::Helper::Line
