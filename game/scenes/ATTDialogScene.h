// The title's tracking-permission explanation canvas "CanvasATTDialog", drawn over every other
// dialog (sort order 60). The canvas object stays active so the ATTDialog component on it wakes
// with the scene; the dialog itself ("ATTDialog" below it) is hidden by that component.
//
// Below the canvas object:
//   ATTDialog                         full-screen dim and the three alternative frames
//   ATTDialog/Frame                   frame 1 (CanvasGroup): Title, Caption, Button/Text
//   ATTDialog/Frame2, ATTDialog/Frame3
//                                     frames 2 and 3 (CanvasGroup): Upper/Title, Upper/Fig
//                                     (a picture), Caption, Button/Text
// Texts are built in Japanese and carry the dialog's own UguiTextAdjuster with their English
// words; the figures carry its UguiImageAdjuster. Each frame's button calls
// ATTDialog::ActionButton.
//
// Main thread only; builder code.
#pragma once

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/scenes/GameArt.h"

namespace Tavrek::Fyndle17::Scenes {

engine::Canvas& BuildATTDialog(engine::Scene& scene, GameArt& art);

}  // namespace Tavrek::Fyndle17::Scenes
