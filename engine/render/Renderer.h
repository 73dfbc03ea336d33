// Renderer: the base of the components that draw in the world (sprite renderers, particle
// effects).
//
// A renderer takes part in the frame's draw pass while it is enabled on an active object of a
// loaded scene: OnEnable puts it in the render system's registry and OnDisable takes it out,
// so the draw pass never walks the scene tree. Its place in the drawing order is its sort key
// (see DrawList.h): the nearest enabled SortingGroup on its object or above makes it part of
// that group's unit (the group's order, then this renderer's sortingOrder inside it); without
// a group the renderer is a unit of its own, ordered by its sortingOrder. z breaks ties,
// farther first.
//
// Derived renderers get OnRendererEnable/OnRendererDisable instead of OnEnable/OnDisable
// (those are the registry's). Main thread only.
#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Camera;
class SortingGroup;

// What a renderer needs to turn world points into screen pixels for one camera.
struct DrawContext {
    const Camera* camera = nullptr;
    Rect pixelRect;  // the camera's viewport, screen pixels
    Vec3 eye;        // the camera's world position
    float pixelsPerUnit = 1;
    int pass = 0;  // rank of the camera in the frame

    static DrawContext For(const Camera& camera, int pass);
    // Same mapping as Camera::WorldToScreenPoint, without re-reading the camera.
    Vec2 ToScreen(Vec3 world) const {
        return {pixelRect.x + pixelRect.width * 0.5f + (world.x - eye.x) * pixelsPerUnit,
                pixelRect.y + pixelRect.height * 0.5f + (world.y - eye.y) * pixelsPerUnit};
    }
    // False when the screen-space box lies wholly outside the viewport.
    bool Overlaps(Vec2 min, Vec2 max) const {
        return max.x >= pixelRect.x && min.x <= pixelRect.x + pixelRect.width &&
               max.y >= pixelRect.y && min.y <= pixelRect.y + pixelRect.height;
    }
};

class Renderer : public Component {
  public:
    ~Renderer() override;

    int sortingOrder = 0;

    // The nearest enabled sorting group on this object or an ancestor, or null.
    SortingGroup* sortingGroup() const;
    // The world sort key (pass 0) the draw pass gives this renderer's quads; input uses it to
    // find the front-most world target with the same order as the picture.
    DrawKey SortKey() const;
    // In the registry: enabled on an active object of a loaded scene.
    bool isRegistered() const { return slot_ != kNoSlot; }

  protected:
    Renderer() = default;
    // A copy has the original's settings and is not registered.
    Renderer(const Renderer& other);

    void OnEnable() final;
    void OnDisable() final;
    virtual void OnRendererEnable() {}
    virtual void OnRendererDisable() {}

    // Appends this renderer's quads for one camera, with `key` as computed by SortKey plus
    // the camera's pass.
    virtual void Collect(const DrawContext& context, const DrawKey& key, DrawList& list) const = 0;

  private:
    friend class RenderSystem;
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    std::size_t slot_ = kNoSlot;
};

}  // namespace engine
