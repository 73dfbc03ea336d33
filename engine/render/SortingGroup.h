// SortingGroup: makes the renderers on its object and below sort together as one unit.
//
// The unit takes the group's sortingOrder (and the group object's z against other units of
// the same order); inside it, renderers keep their own sortingOrder and z. A renderer belongs
// to the nearest enabled group on its object or above; groups inside groups do not nest
// further (the inner one wins for the renderers below it). Main thread only.
#pragma once

#include <cstddef>

#include "engine/core/Component.h"

namespace engine {

class SortingGroup final : public Cloneable<SortingGroup> {
  public:
    int sortingOrder = 0;

    // Enabled groups on active objects: the draw pass skips the group lookup while there are
    // none.
    static std::size_t enabledCount();

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
