// DrawList: what one frame draws, as textured quads in screen pixels.
//
// Producers (sprite renderers through the cameras, UI canvases) append quads; the renderer
// sorts them by (layer, order keys, insertion) and submits them. Screen coordinates have the
// origin at the bottom left; the renderer flips to the backend's row order.
//
// Ordering: `layer` 0 is the world, drawn first; canvases use layer 1 + their sort order rank
// so they lie over the world, lower sort order first. Inside a layer, items compare by `key`
// and then by insertion order, so equal keys keep the order their producer added them. The
// key compares, in this order:
//   layer      smaller first
//   pass       smaller first: the rank of the camera that drew a world quad (cameras by depth)
//   group      smaller first: sorting group order, or the renderer's own sorting order
//   unitDepth  larger (farther) first: z of the sorting group's object, or of the renderer
//   unit       smaller first: identity of the sorting group (0: not in a group), so that the
//              renderers of one group stay together as one unit
//   order      smaller first: sorting order inside the unit
//   depth      larger (farther) first: the renderer's own z
// Producers that know nothing of passes and units (the UI) leave those fields at 0 and get
// the plain (layer, group, order, depth) order.
//
// Clipping: a quad with a positive `clip` size is cut to that rectangle (screen pixels): a
// camera's viewport.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct DrawKey {
    int layer = 0;
    int group = 0;        // sorting group order (world) / canvas sort order (UI)
    int order = 0;        // sorting order (world) / hierarchy order (UI)
    float depth = 0;      // world: drawn back to front, larger depth (farther) first
    int pass = 0;         // world: rank of the camera (cameras by depth)
    float unitDepth = 0;  // world: z of the sorting unit, larger (farther) first
    uint32_t unit = 0;    // world: sorting group identity, 0 for a renderer in no group
    friend bool operator==(const DrawKey&, const DrawKey&) = default;
};

struct DrawQuad {
    const Texture* texture = nullptr;  // null: a solid quad in `color`
    Rect source;                       // texture pixels, origin bottom left
    std::array<Vec2, 4> corners;   // screen pixels: bottom-left, bottom-right, top-right, top-left
    Color color = Color::White();  // multiplies the texture
    bool greyscale = false;        // draw the texture's luminance
    DrawKey key;
    uint32_t sequence = 0;  // insertion order, set by Add
    Rect clip;              // screen pixels; zero size: not clipped
};

class DrawList {
  public:
    void Add(DrawQuad quad);
    void Clear() { quads_.clear(); }
    void Reserve(std::size_t count) { quads_.reserve(count); }
    std::size_t size() const { return quads_.size(); }
    // Sets `clip` on every quad from index `first` on (a camera's viewport for its pass).
    void ClipFrom(std::size_t first, Rect clip);
    // Sorts into drawing order (stable by insertion for equal keys).
    void Sort();
    const std::vector<DrawQuad>& quads() const { return quads_; }

  private:
    std::vector<DrawQuad> quads_;
};

// Strict drawing order of two keys: true when `a` is drawn before `b`.
bool DrawnBefore(const DrawKey& a, const DrawKey& b);

}  // namespace engine
