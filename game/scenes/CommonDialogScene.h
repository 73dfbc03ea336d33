// The title's announcement dialog canvas "CanvasCommonDialog", drawn over the other dialogs
// (sort order 50) and inactive as built; the title controller shows it by activating it.
//
// It carries the CommonDialog component and the objects it fills:
//   CommonDialog/Frame/Caption                   message text
//   CommonDialog/Frame/1Button/Button/Text       one centred button (ActionButton1)
//   CommonDialog/Frame/2Button/Button1/Text      two buttons side by side
//   CommonDialog/Frame/2Button/Button2/Text      (ActionButton1, ActionButton2)
// The texts start empty: the words come with the remote record. With a parental gate, a button
// whose action opens an address (every type but close and quit) asks the gate first.
//
// Main thread only; builder code.
#pragma once

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/scenes/GameArt.h"

namespace Tavrek::Fyndle17 {
class ParentalGate;
}

namespace Tavrek::Fyndle17::Scenes {

engine::Canvas& BuildCommonDialog(engine::Scene& scene, GameArt& art, ParentalGate* gate = nullptr);

}  // namespace Tavrek::Fyndle17::Scenes
