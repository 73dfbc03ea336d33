/*
 * Keeps one list of registered types for the whole process and answers questions about a component
 * from it. Each entry's cast gives null for a component of another type; TypesOf runs the casts,
 * and the matching and reading functions build on its result. The readers hand the cast pointer to
 * the entry's getters and turn exceptions into JSON. TypesOf returns pointers into the shared
 * list, so nothing may register, remove or clear types while they are in use.
 */
#include "engine/automation/FieldRegistry.h"

#include <algorithm>
#include <exception>

#include "engine/core/Transform.h"

namespace engine::automation {
namespace {

std::vector<ExposedType>& Types() {
    static std::vector<ExposedType> types;
    return types;
}

// "game::Lid" -> "Lid"; a "::" inside template arguments is left alone.
std::string Unqualified(const std::string& name) {
    // The last "::" outside angle brackets sets the start: for "game::Box<ui::Lid>" it becomes 6,
    // the inner "::" is skipped at depth 1, and "Box<ui::Lid>" is returned.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

// A getter that throws costs only its own field: ReadAll carries on with the rest, and Read still
// reports the field as found.
nlohmann::json Guarded(const std::function<nlohmann::json(const void*)>& get, const void* p) {
    try {
        return get(p);
    } catch (const std::exception& e) {
        return {{"error", e.what()}};
    } catch (...) {
        return {{"error", "the getter threw"}};
    }
}

}  // namespace

void FieldRegistry::Register(ExposedType type) {
    auto& types = Types();
    auto it = std::find_if(types.begin(), types.end(),
                           [&](const ExposedType& t) { return t.name == type.name; });
    // A replaced entry keeps its old place in the list, so registering a name again does not raise
    // its precedence in a clash.
    if (it != types.end())
        *it = std::move(type);
    else
        types.push_back(std::move(type));
}

void FieldRegistry::Remove(std::string_view name) {
    std::erase_if(Types(), [&](const ExposedType& t) { return t.name == name; });
}

void FieldRegistry::Clear() {
    Types().clear();
}

bool FieldRegistry::Contains(std::string_view name) {
    const auto& types = Types();
    return std::any_of(types.begin(), types.end(),
                       [&](const ExposedType& t) { return t.name == name; });
}

std::vector<const ExposedType*> FieldRegistry::TypesOf(const Component& component) {
    std::vector<const ExposedType*> out;
    for (const ExposedType& t : Types())
        if (t.cast(component)) out.push_back(&t);
    return out;
}

bool FieldRegistry::Matches(const Component& component, std::string_view name) {
    std::string full = component.typeName();
    if (full == name || Unqualified(full) == name) return true;
    for (const ExposedType* t : TypesOf(component))
        if (t->name == name) return true;
    return false;
}

std::string FieldRegistry::DisplayName(const Component& component) {
    return Unqualified(component.typeName());
}

nlohmann::json FieldRegistry::ReadAll(const Component& component) {
    nlohmann::json out = nlohmann::json::object();
    out["enabled"] = component.enabled();
    // Later registrations are the more derived ones as often as not; the one that covers the
    // component most closely cannot be told from here, so the latest registration wins a clash.
    for (const ExposedType* t : TypesOf(component)) {
        // The getters cast this pointer back to the entry's own T, so it must come from the same
        // entry's cast.
        const void* p = t->cast(component);
        for (const auto& [name, get] : t->fields) out[name] = Guarded(get, p);
    }
    return out;
}

bool FieldRegistry::Read(const Component& component, std::string_view field, nlohmann::json& out) {
    if (field == "enabled") {
        out = component.enabled();
        return true;
    }
    // No early exit: a later match overwrites an earlier one, as in ReadAll. When nothing matches,
    // out is left untouched.
    bool found = false;
    for (const ExposedType* t : TypesOf(component)) {
        const void* p = t->cast(component);
        for (const auto& [name, get] : t->fields) {
            if (name != field) continue;
            out = Guarded(get, p);
            found = true;
        }
    }
    return found;
}

std::vector<std::string> FieldRegistry::FieldNames(const Component& component) {
    std::vector<std::string> names{"enabled"};
    for (const ExposedType* t : TypesOf(component))
        for (const auto& field : t->fields)
            if (std::find(names.begin(), names.end(), field.first) == names.end())
                names.push_back(field.first);
    return names;
}

// Read straight from the object's transform, without the registry.
nlohmann::json TransformFields(const SceneObject& object) {
    const Transform& t = object.transform();
    return {
        {"position", ToJsonValue(t.position())},
        {"localPosition", ToJsonValue(t.localPosition())},
        {"eulerAngles", ToJsonValue(t.eulerAngles())},
        {"localEulerAngles", ToJsonValue(t.localEulerAngles())},
        {"localScale", ToJsonValue(t.localScale())},
        {"lossyScale", ToJsonValue(t.lossyScale())},
    };
}

}  // namespace engine::automation
