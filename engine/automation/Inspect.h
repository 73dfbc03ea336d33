// Inspect: how automation finds scene objects and sees where they are on the screen.
//
// Lookup by name or by path ("Canvas/Panel/Button", from a root), over the loaded scenes in
// scene order and then the persistent scene, depth first. An active object is preferred; when
// none is active, the first inactive match is returned (tests ask about hidden panels too).
// Many objects may share a name or even a path (the clones of one template under one parent):
// FindAllObjects lists every one, and a protocol "index" counts in that list.
// Templates of the resource store and detached objects are not in any scene and are not found.
//
// Screen bounds, in screen pixels with the origin at the bottom left, from the first of: the
// object's UiRect (its laid-out rectangle), an enabled 2D collider, a sprite renderer with a
// sprite; world shapes are mapped through the main camera (no main camera: no world bounds).
// Rotated shapes give their axis-aligned bounds. The centre of these bounds is where a tap on
// the object lands.
//
// Main thread only; nothing here changes the game.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Component;
class SceneObject;
}  // namespace engine

namespace engine::automation {

SceneObject* FindObject(std::string_view nameOrPath);
// Every match, active or not, in search order (for a path: every object along every branch
// whose names spell it, not only the first branch).
std::vector<SceneObject*> FindAllObjects(std::string_view nameOrPath);
// "Root/Child/Leaf" from the object's root.
std::string PathOf(const SceneObject& object);

struct ScreenBounds {
    Rect rect;
    std::string source;  // "ui", "collider" or "sprite"
    Vec2 center() const { return {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f}; }
};
std::optional<ScreenBounds> ScreenBoundsOf(const SceneObject& object);

// The members of a "find" answer for one object: name, path, scene, active, activeSelf,
// components, children, and bounds/center when it has screen bounds.
nlohmann::json DescribeObject(const SceneObject& object);
// The object and its descendants to `depth` levels (0: the object only).
nlohmann::json DescribeTree(const SceneObject& object, int depth);

// The `index`-th component of the object that answers to `name` (see FieldRegistry::Matches),
// or null.
Component* FindComponent(const SceneObject& object, std::string_view name, std::size_t index = 0);

}  // namespace engine::automation
