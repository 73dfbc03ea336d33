/*
 * Turns the remote document into a flat map of key to text, and registered defaults into text of
 * the same kind. ParseDocument collects repeated keys while the text is parsed, then checks the
 * document's shape, then converts the parameters one by one. The first problem found ends it with
 * a reason and no map, so a caller cannot see half a document.
 */
#include "services/remoteconfig/ConfigDocument.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <set>
#include <system_error>
#include <vector>

#include "engine/platform/JsonRecord.h"

namespace services::remoteconfig {

namespace {

// Without a precision, std::to_chars writes the fewest digits that read back as the same double,
// whatever the locale: 0.1 gives "0.1" and 3.0 gives "3". A default of 3.0 therefore also reads as
// an integer, while 3.0 in a document becomes "3.0" and does not.
std::string ShortestDouble(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

DocumentResult Invalid(std::string why) {
    return DocumentResult{std::nullopt, std::move(why)};
}

}  // namespace

std::string DefaultText(const DefaultValue& value) {
    struct Visitor {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return ShortestDouble(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

DocumentResult ParseDocument(std::string_view text) {
    // A repeated key is an error, and nlohmann would keep only one of them silently: the
    // parser's callback sees every key as it is read, one set of names per open object.
    std::string repeated;
    // A stack with the innermost open object last. A name may appear in two different objects, as
    // x does in {"a": {"x": 1}, "b": {"x": 2}}, but not twice in one.
    std::vector<std::set<std::string>> open;
    const nlohmann::json::parser_callback_t watch = [&](int, nlohmann::json::parse_event_t event,
                                                        nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            open.emplace_back();
        } else if (event == Event::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Event::key && !open.empty()) {
            std::string key = parsed.get<std::string>();
            if (!open.back().insert(key).second && repeated.empty()) repeated = std::move(key);
        }
        // True keeps the value just parsed; false would drop it from the document.
        return true;
    };

    nlohmann::json document;
    if (std::string error; !engine::json::ParseInput(text, document, error, watch))
        return Invalid("not JSON: " + error);
    if (!document.is_object()) return Invalid("the document is not a JSON object");
    const auto found = document.find("parameters");
    if (found == document.end()) return Invalid("the document has no \"parameters\" object");
    if (!found->is_object()) return Invalid("\"parameters\" is not an object");
    // Tested after the shape, so a shape error is reported first. It covers keys outside
    // "parameters" too.
    if (!repeated.empty()) return Invalid("the key \"" + repeated + "\" is given twice");

    Parameters parameters;
    for (const auto& [key, value] : found->items()) {
        if (key.empty()) return Invalid("a parameter has an empty name");
        if (value.is_string()) {
            parameters.emplace(key, value.get<std::string>());
        } else if (value.is_boolean()) {
            parameters.emplace(key, value.get<bool>() ? "true" : "false");
        } else if (value.is_number()) {
            // An exponent makes a double: 1e2 becomes "100.0", which does not read as an integer.
            parameters.emplace(key, value.dump());
        } else {
            return Invalid("the parameter \"" + key + "\" is " + std::string(value.type_name()) +
                           ", not a string, number or boolean");
        }
    }
    return DocumentResult{std::move(parameters), {}};
}

}  // namespace services::remoteconfig
