/*
 * Keeps a renderer's registration in step with its enabled state and works out its place in the
 * drawing order. Enabling registers it before the derived hook runs; disabling and destruction
 * both unregister it. SortKey relies on sortingGroup to find the unit the renderer belongs to, and
 * DrawContext::For copies a camera's values once per pass.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SortingGroup.h"

namespace engine {

DrawContext DrawContext::For(const Camera& camera, int pass) {
    DrawContext context;
    context.camera = &camera;
    context.pixelRect = camera.pixelRect();
    context.eye = camera.transform().position();
    float upp = camera.unitsPerPixel();
    // Zero units per pixel gives scale 0, which maps world points to the viewport's centre instead
    // of dividing by zero; 0.01 gives 100.
    context.pixelsPerUnit = upp > 0 ? 1.0f / upp : 0.0f;
    context.pass = pass;
    return context;
}

// slot_ is left out on purpose: a copied slot would make two renderers claim one registry entry.
Renderer::Renderer(const Renderer& other) : Component(other), sortingOrder(other.sortingOrder) {}

Renderer::~Renderer() {
    // Also runs for renderers that never registered or that OnDisable already took out, so
    // Unregister must accept both.
    RenderSystem::Unregister(*this);
}

void Renderer::OnEnable() {
    RenderSystem::Register(*this);
    OnRendererEnable();
}

void Renderer::OnDisable() {
    RenderSystem::Unregister(*this);
    OnRendererDisable();
}

SortingGroup* Renderer::sortingGroup() const {
    if (SortingGroup::enabledCount() == 0) return nullptr;
    // Starts at the renderer's own object, so the nearest group wins; disabled groups are passed
    // over.
    for (const SceneObject* o = &sceneObject(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* group = dynamic_cast<SortingGroup*>(c.get());
                group && group->isActiveAndEnabled())
                return group;
    return nullptr;
}

DrawKey Renderer::SortKey() const {
    DrawKey key;
    const float z = transform().position().z;
    key.depth = z;
    key.order = sortingOrder;
    if (const SortingGroup* group = sortingGroup()) {
        key.group = group->sortingOrder;
        key.unitDepth = group->transform().position().z;
        key.unit = group->id().index;
    } else {
        // Without a group, sortingOrder also serves as the group order, so a lone renderer of
        // order 3 ranks level with a group of order 3 and z decides next.
        key.group = sortingOrder;
        key.unitDepth = z;
    }
    return key;
}

}  // namespace engine
