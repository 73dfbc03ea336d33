// UiDraw: the UI's part of the frame's draw list.
//
// AppendCanvases adds the quads of every enabled canvas (see Canvas.h for the order and the
// keys). The render system calls it as an overlay producer after the world; InstallUiOverlay
// registers it and returns the registration (keep it alive as long as the UI should draw).
// engine::InstallInput (engine/input/InputInstall.h) does this for the app. Main thread only.
#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void AppendCanvases(DrawList& list);

[[nodiscard]] OverlayRegistration InstallUiOverlay();

}  // namespace engine
