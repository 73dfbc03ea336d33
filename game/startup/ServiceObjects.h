// ServiceObjects: the object templates of the long-lived services and the objects made from
// them, shared by the start-up hooks (remoteconfig/, accesslog/, ads/ RuntimeInitializer) and
// by the ads client, which makes the ads manager the same way.
//
// - RegisterTemplate<T>(name): registers with engine::Resources a template `name` that is one
//   root object of that name holding a T.
// - CreateFromTemplate(name, who): makes a root object from the template `name` at the origin
//   without rotation and gives it the template's name (not the engine's name for a copy), so
//   lookups by name find it. Instantiation runs the new components' Awake before it returns.
//   Before the first scene there is no active scene to take new roots; the copy then goes to
//   the persistent scene, where these objects end up anyway. A missing template logs the error
//   "<who>: no object template named "<name>"" and answers null; the caller stops there.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"

namespace Tavrek::Helper {

template <class T>
void RegisterTemplate(std::string_view name) {
    engine::Resources::Register(std::string(name), [object = std::string(name)] {
        auto root = engine::SceneObject::CreateDetached(object);
        root->AddComponent<T>();
        return root;
    });
}

engine::SceneObject* CreateFromTemplate(std::string_view name, std::string_view who);

}  // namespace Tavrek::Helper
