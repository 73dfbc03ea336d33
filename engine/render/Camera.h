// Camera: an orthographic camera that maps the world onto (part of) the screen.
//
// The camera looks down -z from its object's world position (rotation ignored: a 2D game).
// `orthographicSize` is half the view's height in world units. `viewport` is the part of the
// screen it draws into, normalised (0..1, origin bottom left); its aspect decides the view's
// width. The main camera (isMain) is the first enabled, active camera marked main; world input
// and "convert with the main camera" use it. `depth` orders cameras when several draw.
//
// Screen points are pixels with the origin at the bottom left, on the screen of
// engine::Screen (the device profile's size). Main thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Cloneable<Camera> {
  public:
    float orthographicSize = 5.0f;
    Rect viewport{0, 0, 1, 1};
    bool isMain = false;
    float depth = 0;
    Color background{0, 0, 0, 1};
    bool clearBackground = true;
    // False for a camera that only serves canvases (the UI camera): it draws no renderers, so
    // the world is not drawn twice.
    bool drawsWorld = true;

    // The main camera, or null.
    static Camera* main();
    // Every enabled camera on an active object, in the order they were enabled (the draw pass
    // orders them by depth). `out` is cleared first.
    static void GetAllCameras(std::vector<Camera*>& out);

    // The viewport in screen pixels.
    Rect pixelRect() const;
    float aspect() const;
    // World units per screen pixel.
    float unitsPerPixel() const;

    // World point to screen pixels (z of the result: distance in front of the camera).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // Screen pixels to the world point on the camera's plane at distance z (z ignored: 2D).
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
