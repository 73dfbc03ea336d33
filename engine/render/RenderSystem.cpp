/*
 * Holds the registry of renderers and overlay producers and builds each frame's draw list from
 * them. Renderers enter and leave through Register and Unregister, which use the slot stored in
 * the renderer as its index into the registry. BuildFrame first closes the holes, then lets each
 * camera collect from the renderers, runs the overlay producers and sorts. The state is shared and
 * static, and callbacks may change it during a frame, so the loops are written to tolerate
 * additions and removals.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
struct Overlay {
    uint64_t id;
    RenderSystem::OverlayProducer producer;
};

struct State {
    // Registered renderers in the order they were enabled; a renderer that leaves becomes a
    // hole, closed up at the start of the next BuildFrame (so leaving is O(1) and the order of
    // the others never changes).
    std::vector<Renderer*> renderers;
    std::size_t holes = 0;
    std::vector<Overlay> overlays;
    uint64_t nextOverlayId = 1;
    bool building = false;
    std::vector<Camera*> cameras;
    std::vector<Overlay> overlayScratch;
};

State& S() {
    static State state;
    return state;
}
}  // namespace

OverlayRegistration& OverlayRegistration::operator=(OverlayRegistration&& other) noexcept {
    if (this != &other) {
        // The producer held so far is removed first; overwriting the id would leave it registered
        // with no handle to remove it.
        Reset();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void OverlayRegistration::Reset() {
    if (id_ != 0) RenderSystem::RemoveOverlay(id_);
    id_ = 0;
}

OverlayRegistration RenderSystem::AddOverlayProducer(OverlayProducer producer) {
    ENGINE_ASSERT(static_cast<bool>(producer),
                  "RenderSystem::AddOverlayProducer needs a callable producer");
    State& s = S();
    // Ids start at 1 because a handle uses 0 to mean that it holds nothing.
    uint64_t id = s.nextOverlayId++;
    s.overlays.push_back({id, std::move(producer)});
    return OverlayRegistration(id);
}

void RenderSystem::RemoveOverlay(uint64_t id) {
    std::erase_if(S().overlays, [id](const Overlay& o) { return o.id == id; });
}

std::size_t RenderSystem::overlayCount() {
    return S().overlays.size();
}

std::size_t RenderSystem::registeredCount() {
    const State& s = S();
    return s.renderers.size() - s.holes;
}

void RenderSystem::Register(Renderer& renderer) {
    // A renderer that already has a slot is left alone, so registering twice cannot make it draw
    // twice.
    if (renderer.slot_ != Renderer::kNoSlot) return;
    State& s = S();
    renderer.slot_ = s.renderers.size();
    s.renderers.push_back(&renderer);
}

void RenderSystem::Unregister(Renderer& renderer) {
    if (renderer.slot_ == Renderer::kNoSlot) return;
    State& s = S();
    // Only the entry is blanked; erasing it would shift later renderers away from the slots they
    // have stored, and would disturb a BuildFrame loop in progress.
    s.renderers[renderer.slot_] = nullptr;
    ++s.holes;
    renderer.slot_ = Renderer::kNoSlot;
}

void RenderSystem::BuildFrame(DrawList& list) {
    State& s = S();
    ENGINE_ASSERT(!s.building,
                  "RenderSystem::BuildFrame called from inside a renderer or an overlay producer");
    s.building = true;
    // Clears the flag on every way out, including an exception from a renderer or producer;
    // otherwise the next frame would assert.
    struct Scope {
        bool& flag;
        ~Scope() { flag = false; }
    } scope{s.building};

    if (s.holes > 0) {
        std::erase(s.renderers, nullptr);
        // Closing up moves entries, so the slots are renumbered: with A, a hole and C, C goes from
        // slot 2 to slot 1.
        for (std::size_t i = 0; i < s.renderers.size(); ++i) s.renderers[i]->slot_ = i;
        s.holes = 0;
    }

    list.Clear();
    Camera::GetAllCameras(s.cameras);
    std::stable_sort(s.cameras.begin(), s.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    for (std::size_t pass = 0; pass < s.cameras.size(); ++pass) {
        const Camera& camera = *s.cameras[pass];
        DrawContext context = DrawContext::For(camera, static_cast<int>(pass));
        if (context.pixelRect.width <= 0 || context.pixelRect.height <= 0) continue;
        // Marks where this camera's quads begin, so that ClipFrom below leaves earlier cameras'
        // clips untouched.
        const std::size_t first = list.size();
        if (camera.clearBackground) {
            const Rect& r = context.pixelRect;
            DrawQuad fill;
            fill.corners = {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y},
                            Vec2{r.x + r.width, r.y + r.height}, Vec2{r.x, r.y + r.height}};
            fill.color = camera.background;
            // The extreme values put the fill ahead of the rest of its own pass, while pass is
            // compared before group, so it still covers what earlier cameras drew.
            fill.key = {.layer = 0,
                        .group = std::numeric_limits<int>::min(),
                        .order = std::numeric_limits<int>::min(),
                        .depth = std::numeric_limits<float>::max(),
                        .pass = context.pass,
                        .unitDepth = std::numeric_limits<float>::max()};
            list.Add(fill);
        }
        // Index loop: a renderer enabled meanwhile is appended and drawn by the next pass.
        const std::size_t count = camera.drawsWorld ? s.renderers.size() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Renderer* renderer = s.renderers[i];
            // A renderer disabled during this frame leaves a null entry until the next BuildFrame.
            if (!renderer) continue;
            DrawKey key = renderer->SortKey();
            key.pass = context.pass;
            renderer->Collect(context, key, list);
        }
        list.ClipFrom(first, context.pixelRect);
    }

    // Snapshot: a producer may remove itself or add another (which then runs next frame).
    s.overlayScratch = s.overlays;
    for (const Overlay& overlay : s.overlayScratch) {
        // The snapshot still holds producers that an earlier one removed this frame, so each id is
        // looked up in the live list before its call.
        bool stillThere = std::any_of(s.overlays.begin(), s.overlays.end(),
                                      [&](const Overlay& o) { return o.id == overlay.id; });
        if (stillThere) overlay.producer(list);
    }
    s.overlayScratch.clear();

    list.Sort();
}

}  // namespace engine
