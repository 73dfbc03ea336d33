// RenderSystem: the frame's draw pass, and the manual of the render module.
//
// Overview
//   Sprite (Sprite.h) and SpriteAtlas give images; SpriteRenderer and ParticleEffect draw in
//   the world (Renderer.h); SortingGroup and sortingOrder decide their order; Material picks
//   plain or greyscale drawing; Animator plays small code-defined clips on triggers; Camera
//   maps the world to the screen. BuildFrame turns all of that, plus what the overlay
//   producers (the UI) add, into one sorted DrawList that a backend submits (engine/backend).
//
// The draw pass (BuildFrame)
//   1. Cameras: every enabled camera on an active object, ordered by depth (ties: the order
//      they were enabled). Camera k (0-based) is pass k. A camera whose viewport has no area
//      draws nothing. A camera with clearBackground fills its viewport with its background
//      colour first (a solid quad at the front of its pass).
//   2. World: for each camera, every registered renderer (enabled, on an active object of a
//      loaded scene; kept in a registry by OnEnable/OnDisable, so nothing walks the scene
//      tree) appends its quads in screen pixels, keyed (layer 0, the camera's pass, sorting
//      group or own order, z), clipped to the camera's viewport. Quads wholly outside the
//      viewport and fully transparent ones are skipped.
//   3. Overlays: each overlay producer appends its quads (the UI module registers one; its
//      canvases use layers >= 1, so they lie over the world), in registration order.
//   4. The list is sorted (DrawList::Sort); equal keys keep their insertion order, which for
//      renderers is the order they were enabled.
//
// Ownership: renderers belong to their scene objects; the registry keeps no owning pointer
// and a renderer leaves it when disabled or destroyed. Overlay registrations are RAII handles.
// Textures are reached through the renderers' sprites during BuildFrame and the submit that
// follows it in the same frame; a DrawList is not to be kept across frames.
//
// Threading: main thread only. Misuse: BuildFrame from inside a renderer's Collect or an
// overlay producer asserts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/render/DrawList.h"

namespace engine {

class Renderer;

// Keeps an overlay producer registered while it lives; move-only.
class OverlayRegistration {
  public:
    OverlayRegistration() = default;
    ~OverlayRegistration() { Reset(); }
    OverlayRegistration(OverlayRegistration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    OverlayRegistration& operator=(OverlayRegistration&& other) noexcept;
    OverlayRegistration(const OverlayRegistration&) = delete;
    OverlayRegistration& operator=(const OverlayRegistration&) = delete;

    // Removes the producer now (no-op when empty).
    void Reset();
    explicit operator bool() const { return id_ != 0; }

  private:
    friend class RenderSystem;
    explicit OverlayRegistration(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

class RenderSystem {
  public:
    using OverlayProducer = std::function<void(DrawList&)>;

    // The producer runs in every BuildFrame after the world, until the handle goes.
    [[nodiscard]] static OverlayRegistration AddOverlayProducer(OverlayProducer producer);

    // Clears `list` and fills it with this frame's quads in drawing order.
    static void BuildFrame(DrawList& list);

    // Renderers currently in the registry.
    static std::size_t registeredCount();
    static std::size_t overlayCount();

  private:
    friend class Renderer;
    friend class OverlayRegistration;
    static void Register(Renderer& renderer);
    static void Unregister(Renderer& renderer);
    static void RemoveOverlay(uint64_t id);
};

}  // namespace engine
