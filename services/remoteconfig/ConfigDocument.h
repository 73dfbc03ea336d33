// ConfigDocument: the remote-configuration document, from its text to key -> value texts.
//
// The document (docs/remote-config.md has the full description and a sample):
//     {"parameters": {"Banner_on": true, "Interstitial_startCount": 3,
//                     "CommonDialog_contents": "{\"isDisplay\": false}"}}
// - one JSON object with a member "parameters" that is an object; other top-level members are
//   ignored (room for a comment or a version without breaking older clients);
// - each parameter is a string, a number or true/false. Strings are kept as they are; true and
//   false become "true" and "false"; numbers keep the form in which JSON writes them back
//   (3 as "3", 2.5 as "2.5", 3.0 as "3.0"), so an integer key given 3.0 fails to read as an
//   integer just as the text "3.0" would;
// - null, arrays and objects as values, an empty parameter name, a key repeated in any object, or a
// text that is not
//   JSON make the whole document invalid: nothing of it is used.
//
// Threading: pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace services::remoteconfig {

using Parameters = std::map<std::string, std::string, std::less<>>;

// A default as the app registers it; kept as the text that ConfigValue reads back.
using DefaultValue = std::variant<bool, int64_t, double, std::string>;

// "true"/"false", decimal, the shortest text that reads back as the same double, the text.
std::string DefaultText(const DefaultValue& value);

struct DocumentResult {
    std::optional<Parameters> parameters;  // empty when the document is invalid
    std::string error;                     // why, when invalid
};

DocumentResult ParseDocument(std::string_view text);

}  // namespace services::remoteconfig
