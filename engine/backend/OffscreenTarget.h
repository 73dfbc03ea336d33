// OffscreenTarget: an SDL software renderer drawing into a memory surface.
//
// Needs no display and no SDL video initialisation, so tests, the headless backend and
// screenshots of a windowed run all draw here. The target is the profile's screen at scale 1:
// one surface pixel per screen pixel, no letterbox. Pixels read back with the engine's
// bottom-left origin. A surface or renderer that SDL cannot make is logged as an error and
// leaves the target !ok(): Render and reads then do nothing (reads give transparent black).
// Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backend/SdlRenderer.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba8, Rgba8) = default;
};

class OffscreenTarget {
  public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    void Render(const DrawList& list, Color clear = Color::Black());
    // The current frame of the render system (RenderSystem::BuildFrame), drawn here.
    void RenderCurrentFrame(Color clear = Color::Black());
    // Screen pixel (x, y), origin bottom left.
    Rgba8 ReadPixel(int x, int y) const;
    // PNG through SDL2_image; false and a warning on failure.
    bool SavePng(const std::string& path) const;

    SDL_Surface* surface() const { return surface_; }
    SdlRenderer* renderer() const { return renderer_.get(); }

  private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    DrawList list_;
};

// Renders the current frame off screen at engine::Screen's size and writes it as a PNG.
bool SaveScreenshot(const std::string& path);

}  // namespace engine
