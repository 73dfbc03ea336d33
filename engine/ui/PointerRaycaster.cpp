/*
 * Finds the graphic under a screen point. RaycastAll takes the sorted canvases in reverse and
 * returns the first hit, while Raycast walks all nodes of one canvas and keeps the last match.
 */
#include "engine/ui/PointerRaycaster.h"

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

PointerRaycaster::Hit PointerRaycaster::Raycast(Vec2 screen) const {
    Canvas* canvas = sceneObject().GetComponent<Canvas>();
    if (!canvas) return {};
    Hit hit;
    // Later nodes are drawn on top, so the last match of the walk is the front-most.
    ForEachUiNode(*canvas, [&](const UiNode& node) {
        // Skips this node alone: the walk still reaches its children, where a group with
        // ignoreParentGroups may let rays hit again.
        if (!node.group.blocksRaycasts) return;
        for (const auto& c : node.object->components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
            if (node.frame.ContainsScreenPoint(screen)) hit = {g, canvas};
        }
    });
    return hit;
}

PointerRaycaster::Hit PointerRaycaster::RaycastAll(Vec2 screen) {
    std::vector<Canvas*> canvases = Canvas::Sorted();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        PointerRaycaster* raycaster = (*it)->sceneObject().GetComponent<PointerRaycaster>();
        if (!raycaster || !raycaster->isActiveAndEnabled()) continue;
        if (Hit hit = raycaster->Raycast(screen)) return hit;
    }
    return {};
}

}  // namespace engine
