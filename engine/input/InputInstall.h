// InstallInput: wires the presentation layer's per-frame work into an Engine.
//
// Call once per Engine, before the first frame:
//   - input phase (frame step 2): the queued pointer events are delivered
//     (EventSystem::ProcessPending), back-key presses of the frame before that nobody took
//     are dropped (BackKey::BeginFrame), then trigger contacts are stepped
//     (Physics2D::StepTriggerContacts), so a drag that moves a piece is seen by the contacts in
//     the same frame;
//   - draw: the UI canvases are registered as an overlay producer of the render system.
// Everything installed lives as long as the Engine. Installing resets the event system, the
// back key and the trigger contacts, so a new Engine starts from a clean pointer state. Main thread
// only.
#pragma once

namespace engine {

class Engine;

void InstallInput(Engine& engine);

}  // namespace engine
