// Graphic: the base of the UI elements that draw (Image, Text) and that the pointer can hit.
//
// A graphic draws itself into the rectangle of its object's frame (UiFrame.h): laid out by the
// object's UiRect, or filling its parent when the object has none. Its drawn colour is
// `color` times `tint` (set by a Button while pressed) with the alpha also multiplied by the
// canvas groups above. A graphic whose final alpha is 0 adds no quads (there is nothing to
// see), yet it is still hit by the pointer: invisible hit areas are a common tool.
//
// Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/ui/UiFrame.h"

namespace engine {

class Graphic : public Component {
  public:
    Color color = Color::White();
    // Hit by the pointer (and so blocks what lies beneath).
    bool raycastTarget = true;
    // Multiplies `color` when drawn; white when nothing tints the graphic.
    Color tint = Color::White();

    // `color` times `tint`, alpha times `groupAlpha`.
    Color DrawColor(float groupAlpha) const;

    // Adds the graphic's quads in screen pixels with the given key.
    virtual void AppendQuads(DrawList& list, const UiFrame& frame, const DrawKey& key,
                             float groupAlpha) = 0;

  protected:
    Graphic() = default;
    // A copy starts untinted: a tint belongs to the original's pointer state.
    Graphic(const Graphic& other)
        : Component(other), color(other.color), raycastTarget(other.raycastTarget) {}
};

}  // namespace engine
