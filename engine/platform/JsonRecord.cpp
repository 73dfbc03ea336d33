/*
 * Words the type found in a failed read, and widens floats so that they are written short.
 */
#include "engine/platform/JsonRecord.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine::json::detail {

std::string TypeName(const nlohmann::json& value) {
    // Both number checks come before the switch, because type_name() would say "number" for
    // either.
    if (value.is_number_integer()) return "an integer";
    if (value.is_number_float()) return "a number with a fraction or exponent";
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        default:
            return std::string(value.type_name());
    }
}

double WidenFloat(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char text[32];
    // to_chars writes no terminator, which strtod needs. 0.1f becomes "0.1" and then the double
    // 0.1, where a plain cast would give 0.10000000149011612.
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

}  // namespace engine::json::detail
