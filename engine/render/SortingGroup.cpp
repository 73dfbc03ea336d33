/*
 * Counts the enabled sorting groups, so that Renderer::sortingGroup can skip its walk up the
 * parents at zero.
 */
#include "engine/render/SortingGroup.h"

namespace engine {
namespace {
std::size_t g_enabledGroups = 0;
}

std::size_t SortingGroup::enabledCount() {
    return g_enabledGroups;
}

void SortingGroup::OnEnable() {
    ++g_enabledGroups;
}

void SortingGroup::OnDisable() {
    // The count is unsigned and would wrap to a huge value below zero.
    if (g_enabledGroups > 0) --g_enabledGroups;
}

}  // namespace engine
