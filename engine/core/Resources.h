// Resources: the resource store of object templates.
//
// A template is a builder registered by name; Load builds it once, on first use, and keeps the
// object outside every scene (inactive in the hierarchy, no lifecycle calls). Instantiate it to
// get live copies. An unknown name logs a warning and gives null. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/SceneObject.h"

namespace engine {

using TemplateBuilder = std::function<std::unique_ptr<SceneObject>()>;

class Resources {
  public:
    static void Register(std::string name, TemplateBuilder builder);
    static const SceneObject* Load(std::string_view name);
    // Forgets built templates (builders stay registered).
    static void Unload();
    static void Clear();
};

}  // namespace engine
