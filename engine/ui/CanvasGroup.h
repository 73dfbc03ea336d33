// CanvasGroup: alpha and input switches for a whole UI subtree.
//
// An element's group state combines every enabled group on its object and its ancestors:
// alphas multiply, and it is interactable (blocks rays) only if every one of those groups is.
// A group with ignoreParentGroups stops the walk: the groups above it have no say below it.
// A disabled group component has no effect. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/UiFrame.h"

namespace engine {

class CanvasGroup : public Cloneable<CanvasGroup> {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The combined state of the groups on `object` and above it.
    static GroupState Effective(const SceneObject& object);
    // `parent` combined with the enabled groups of `object` itself.
    static GroupState Combine(const GroupState& parent, const SceneObject& object);
};

}  // namespace engine
