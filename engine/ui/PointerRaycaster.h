// PointerRaycaster: lets a canvas take pointer input.
//
// Put it on the canvas's object; while it is disabled the canvas is skipped by the pointer
// entirely (its elements neither receive nor block anything). A ray hits the front-most
// graphic that is active and enabled, has raycastTarget set, contains the point in its
// (possibly scaled or turned) rectangle, and has only canvas groups that block rays above it.
// Canvases are tried front to back (the reverse of drawing order), elements of one canvas from
// the last drawn to the first. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;
class Graphic;

class PointerRaycaster : public Cloneable<PointerRaycaster> {
  public:
    struct Hit {
        Graphic* graphic = nullptr;
        Canvas* canvas = nullptr;
        explicit operator bool() const { return graphic != nullptr; }
    };

    // The front-most graphic of this raycaster's canvas under the point (whether or not the
    // raycaster is enabled); empty without a canvas on the object.
    Hit Raycast(Vec2 screen) const;

    // The front-most graphic under the point over every canvas that takes input.
    static Hit RaycastAll(Vec2 screen);
};

}  // namespace engine
