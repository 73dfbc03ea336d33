/*
 * Turns the canvases into draw-list quads: they are taken in sorted order, each is walked parent
 * before child, and every enabled graphic met appends its quads with its node's frame and combined
 * group alpha.
 */
#include "engine/ui/UiDraw.h"

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

void AppendCanvases(DrawList& list) {
    std::vector<Canvas*> canvases = Canvas::Sorted();
    for (std::size_t rank = 0; rank < canvases.size(); ++rank) {
        const Canvas& canvas = *canvases[rank];
        ForEachUiNode(canvas, [&](const UiNode& node) {
            for (const auto& c : node.object->components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (!g || !g->isActiveAndEnabled()) continue;
                // Layers start at 1, so the third canvas gets layer 3; graphics on the same object
                // share one key.
                DrawKey key{.layer = 1 + static_cast<int>(rank),
                            .group = canvas.sortOrder,
                            .order = node.order};
                g->AppendQuads(list, node.frame, key, node.group.alpha);
            }
        });
    }
}

OverlayRegistration InstallUiOverlay() {
    return RenderSystem::AddOverlayProducer(AppendCanvases);
}

}  // namespace engine
