// FieldRegistry: the public fields a component type shows to automation ("get", "fields").
//
//     engine::automation::ExposeFields<Lid>("Lid", {
//         {"isOpen", [](const Lid& lid) { return nlohmann::json(lid.isOpen); }},
//         engine::automation::Member("pairId", &Lid::pairId),
//     });
//
// A registration names the type as testers write it and lists getters that turn a field's
// current value into JSON. Registering a name again replaces its fields (a scene builder may
// run more than once). A registration also covers types derived from T: a component whose
// class derives from a registered base shows the base's fields too, and answers to the base's
// name. ToJsonValue gives the JSON forms of the engine's value types (vectors, colours,
// rectangles, weak handles); Member uses it.
//
// Call ExposeFields from code the app is sure to run (a start-up hook, a scene builder), not
// from a static initialiser: the engine is a static library, and the linker drops object files
// that nothing refers to. Getters run on the main thread with a live component; they must not
// change the game.
//
// Threading: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine::automation {

// ---- JSON forms of values -------------------------------------------------------------------

inline nlohmann::json ToJsonValue(Vec2 v) {
    return {{"x", v.x}, {"y", v.y}};
}
inline nlohmann::json ToJsonValue(Vec3 v) {
    return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}
inline nlohmann::json ToJsonValue(Color c) {
    return {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
}
inline nlohmann::json ToJsonValue(Rect r) {
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}
// A weak handle: the target's name (its object's name for a component), or null when empty.
template <class T>
nlohmann::json ToJsonValue(const Ref<T>& ref) {
    T* target = ref.get();
    if (!target) return nullptr;
    if constexpr (std::is_base_of_v<SceneObject, T>)
        return target->name();
    else if constexpr (std::is_base_of_v<Component, T>)
        return target->sceneObject().name();
    else
        return true;
}
template <class T>
nlohmann::json ToJsonValue(const std::vector<T>& values) {
    nlohmann::json out = nlohmann::json::array();
    for (const T& v : values) out.push_back(ToJsonValue(v));
    return out;
}
template <class T>
requires std::is_constructible_v<nlohmann::json, const T&> nlohmann::json ToJsonValue(
    const T& value) {
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::underlying_type_t<T>>(value);
    else
        return nlohmann::json(value);
}

// ---- Registration ---------------------------------------------------------------------------

template <class T>
struct Field {
    std::string name;
    std::function<nlohmann::json(const T&)> get;
};

// A field read straight from a data member.
template <class T, class M>
Field<T> Member(std::string name, M T::*member) {
    return {std::move(name), [member](const T& object) { return ToJsonValue(object.*member); }};
}

// What the registry keeps per name, with T erased.
struct ExposedType {
    std::string name;
    // The component as the registered type, or null when it is of another type.
    std::function<const void*(const Component&)> cast;
    std::vector<std::pair<std::string, std::function<nlohmann::json(const void*)>>> fields;
};

class FieldRegistry {
  public:
    static void Register(ExposedType type);
    static void Remove(std::string_view name);
    static void Clear();
    static bool Contains(std::string_view name);

    // Registrations that cover the component, in registration order.
    static std::vector<const ExposedType*> TypesOf(const Component& component);

    // The component answers to `name`: its class's own name (with or without namespaces) or
    // the name of a registration that covers it.
    static bool Matches(const Component& component, std::string_view name);
    // The name to show for the component: its class's name without namespaces (so that it
    // can be written back as a component argument).
    static std::string DisplayName(const Component& component);

    // Every field the component shows, "enabled" first, then by registration; when two
    // registrations that cover the component name the same field, the later one's getter is
    // used. A getter that throws gives {"error": message} for that field.
    static nlohmann::json ReadAll(const Component& component);
    // One field; false when no registration of the component has it.
    static bool Read(const Component& component, std::string_view field, nlohmann::json& out);
    // The field names the component shows, for error messages.
    static std::vector<std::string> FieldNames(const Component& component);
};

template <class T>
void ExposeFields(std::string typeName, std::vector<Field<T>> fields) {
    static_assert(std::is_base_of_v<Component, T>, "ExposeFields: T must be a component type");
    ExposedType type;
    type.name = std::move(typeName);
    type.cast = [](const Component& c) -> const void* { return dynamic_cast<const T*>(&c); };
    for (Field<T>& f : fields) {
        auto get = std::move(f.get);
        type.fields.emplace_back(std::move(f.name),
                                 [get](const void* p) { return get(*static_cast<const T*>(p)); });
    }
    FieldRegistry::Register(std::move(type));
}

// Fields of the engine's own components (camera, renderers, UI, audio, colliders). The driver
// calls it; repeated calls are harmless.
void ExposeEngineFields();

// The pseudo-component "Transform" of every object: position, localPosition, eulerAngles,
// localScale, lossyScale.
nlohmann::json TransformFields(const SceneObject& object);

}  // namespace engine::automation
