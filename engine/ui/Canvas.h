// UI: canvases, UI rectangles, canvas groups, pointer raycasters, images, texts and buttons.
//
// What it is for: screen-space interface drawn over the world. A Canvas component marks the
// root of a UI tree; the objects below it are laid out by their UiRect (UiRect.h) in canvas
// units, drawn by their Image or Text (Graphic.h) and hit by the pointer through the canvas's
// PointerRaycaster. Buttons (Button.h) react to the pointer through engine/input.
//
// Ownership: all of these are components owned by their scene objects. The UI keeps weak
// handles only (the list of enabled canvases); a Text owns the texture it renders into.
//
// Drawing: AppendCanvases (UiDraw.h) adds every enabled canvas's quads to the frame's draw
// list in screen pixels. A canvas draws on layer 1 + its rank among the enabled canvases by
// sort order (equal sort orders: the canvas enabled first is drawn first); inside a canvas,
// elements are drawn in hierarchy order, parent before child, siblings in order. An element's
// alpha is its colour alpha times the alpha of every canvas group above it.
//
// Canvas space: the canvas covers the whole screen (overlay), or its camera's viewport
// (camera mode with a live camera; a canvas in camera mode without one falls back to the whole
// screen). Its size in canvas units is that pixel area divided by the scale factor:
//   ConstantPixelSize:   scaleFactor as set (1: one unit per pixel);
//   ScaleWithScreenSize: 2 ^ lerp(log2(w / refW), log2(h / refH), matchWidthOrHeight), so
//                        match 0 keeps the reference width, 1 the reference height, and values
//                        between blend the two on a logarithmic scale.
// The canvas object's own UiRect, if any, is ignored: the canvas drives it. A canvas nested
// under another is a canvas of its own (own sort order, own space), not part of the outer one.
//
// Input: a canvas takes pointer input only while it has an enabled PointerRaycaster on its
// object. See PointerRaycaster.h for what a ray hits.
//
// Main thread only. Misuse (a negative reference resolution or scale factor) asserts when the
// canvas is laid out.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiFrame.h"

namespace engine {

class Canvas : public Cloneable<Canvas> {
  public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    int sortOrder = 0;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;  // camera mode

    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;               // ConstantPixelSize
    Vec2 referenceResolution{800, 600};  // ScaleWithScreenSize
    float matchWidthOrHeight = 0;        // ScaleWithScreenSize: 0 width ... 1 height

    // The screen area the canvas covers, in pixels.
    Rect pixelRect() const;
    // Screen pixels per canvas unit.
    float ComputedScaleFactor() const;
    // The canvas's size in canvas units.
    Vec2 size() const;
    // The frame of the canvas object: the canvas's rectangle in its own units.
    UiFrame rootFrame() const;

    // Enabled canvases on active objects, in drawing order (back to front).
    static std::vector<Canvas*> Sorted();

    void VisitRefs(RefVisitor& v) override { v(worldCamera); }

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
