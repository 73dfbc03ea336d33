/*
 * Collects quads in insertion order, stamps clips on a tail range of them, then sorts them by key
 * for drawing.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

namespace engine {

bool DrawnBefore(const DrawKey& a, const DrawKey& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.pass != b.pass) return a.pass < b.pass;
    if (a.group != b.group) return a.group < b.group;
    // Depths 5 and 2 put 5 first, so nearer things paint over it.
    if (a.unitDepth != b.unitDepth) return a.unitDepth > b.unitDepth;  // farther first
    if (a.unit != b.unit) return a.unit < b.unit;
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;  // farther first
}

void DrawList::Add(DrawQuad quad) {
    quad.sequence = static_cast<uint32_t>(quads_.size());
    quads_.push_back(quad);
}

void DrawList::ClipFrom(std::size_t first, Rect clip) {
    for (std::size_t i = first; i < quads_.size(); ++i) quads_[i].clip = clip;
}

void DrawList::Sort() {
    // DrawnBefore is false both ways for equal keys; only a stable sort then keeps insertion
    // order.
    std::stable_sort(quads_.begin(), quads_.end(), [](const DrawQuad& a, const DrawQuad& b) {
        return DrawnBefore(a.key, b.key);
    });
}

}  // namespace engine
