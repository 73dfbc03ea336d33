// Image: a sprite (or a plain colour when it has none) stretched over its UI rectangle.
//
// preserveAspect fits the sprite inside the rectangle without distortion, placed by the
// rectangle's pivot in the spare direction. SetNativeSize makes the rectangle the sprite's
// pixel size (anchors collapsed onto anchorMin, as the size then no longer follows the parent).
// Main thread only.
#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Cloneable<Image, Graphic> {
  public:
    SpritePtr sprite;
    bool preserveAspect = false;

    // Needs a UiRect on the object and a sprite; does nothing otherwise.
    void SetNativeSize();

    // The rectangle the sprite fills inside `frame` (canvas units).
    Rect DrawRect(const UiFrame& frame) const;
    void AppendQuads(DrawList& list, const UiFrame& frame, const DrawKey& key,
                     float groupAlpha) override;
};

}  // namespace engine
