/*
 * Folds the alpha and input switches of enabled groups into one GroupState by two routes.
 * Effective starts at an object and walks up through its parents, while Combine adds one object's
 * groups to a parent state the caller already has, which suits a walk from the top down. Both go
 * through Apply.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/SceneObject.h"

namespace engine {
namespace {
void Apply(GroupState& state, const CanvasGroup& group) {
    state.alpha *= group.alpha;
    state.interactable = state.interactable && group.interactable;
    state.blocksRaycasts = state.blocksRaycasts && group.blocksRaycasts;
}
}  // namespace

GroupState CanvasGroup::Effective(const SceneObject& object) {
    GroupState state;
    for (const SceneObject* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            Apply(state, *g);
            stop = stop || g->ignoreParentGroups;
        }
        // Tested only after the object's groups have all been applied, so a group that ignores its
        // parents still combines with others on the same object.
        if (stop) break;
    }
    return state;
}

GroupState CanvasGroup::Combine(const GroupState& parent, const SceneObject& object) {
    GroupState own;
    bool ignoreParents = false;
    // Per element and frame: walk the components instead of collecting them.
    for (const auto& c : object.components()) {
        auto* g = dynamic_cast<const CanvasGroup*>(c.get());
        if (!g || !g->enabled()) continue;
        Apply(own, *g);
        ignoreParents = ignoreParents || g->ignoreParentGroups;
    }
    if (ignoreParents) return own;
    return {parent.alpha * own.alpha, parent.interactable && own.interactable,
            parent.blocksRaycasts && own.blocksRaycasts};
}

}  // namespace engine
