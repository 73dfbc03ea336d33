/*
 * Draws an image as a single quad and can size its rectangle to the sprite. AppendQuads stops
 * early when the final alpha is 0, takes texture and source from the sprite if there is one, and
 * gets the area to cover from DrawRect.
 */
#include "engine/ui/Image.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiRect.h"

namespace engine {

void Image::SetNativeSize() {
    UiRect* rect = sceneObject().GetComponent<UiRect>();
    if (!rect || !sprite) return;
    rect->anchorMax = rect->anchorMin;
    rect->sizeDelta = sprite->nativeSize();
}

Rect Image::DrawRect(const UiFrame& frame) const {
    Rect r = frame.rect;
    if (!preserveAspect || !sprite || sprite->rect.width <= 0 || sprite->rect.height <= 0 ||
        r.width <= 0 || r.height <= 0)
        return r;
    Vec2 pivot{0.5f, 0.5f};
    if (const UiRect* layout = sceneObject().GetComponent<UiRect>()) pivot = layout->pivot;
    float spriteAspect = sprite->rect.width / sprite->rect.height;
    // A rectangle wider than the sprite keeps its height and loses width. For 200x100 and a square
    // sprite, w is 100, and a pivot.x of 0.5 moves x by half the spare 100, that is 50.
    if (r.width / r.height > spriteAspect) {
        float w = r.height * spriteAspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    } else {
        float h = r.width / spriteAspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    }
    return r;
}

void Image::AppendQuads(DrawList& list, const UiFrame& frame, const DrawKey& key,
                        float groupAlpha) {
    Color c = DrawColor(groupAlpha);
    if (c.a <= 0) return;
    DrawQuad quad;
    if (sprite && sprite->texture) {
        quad.texture = sprite->texture.get();
        quad.source = sprite->rect;
    }
    quad.corners = frame.CornersOf(DrawRect(frame));
    quad.color = c;
    quad.key = key;
    list.Add(quad);
}

}  // namespace engine
