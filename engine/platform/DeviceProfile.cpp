/*
 * Turns JSON text into a DeviceProfile or a single error message. Loading reads the file and hands
 * its text to the parser, which starts from a default profile and lets a Reader overwrite the
 * members that are present. The Reader remembers the first failure, so the parser checks for
 * errors once, after the last read. The safe area is compared with the screen only then, because
 * the screen size may come from the file or from the defaults. Two name tables serve both
 * directions of the enum conversions and the list of known names in error messages.
 */
#include "engine/platform/DeviceProfile.h"

#include <array>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "engine/platform/JsonRecord.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Each enum value needs a row here: one without a row cannot be named in a profile, and ToString
// gives its fallback for it. The array size must match the number of rows, since surplus elements
// would be zero-initialised into pairs with an empty name.
constexpr std::array<std::pair<RuntimePlatform, std::string_view>, 5> kPlatformNames{{
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
}};

// Same rules as the platform table. Unknown has a row too, so a profile may name it explicitly.
constexpr std::array<std::pair<SystemLanguage, std::string_view>, 31> kLanguageNames{{
    {SystemLanguage::Arabic, "Arabic"},
    {SystemLanguage::Chinese, "Chinese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Czech, "Czech"},
    {SystemLanguage::Danish, "Danish"},
    {SystemLanguage::Dutch, "Dutch"},
    {SystemLanguage::English, "English"},
    {SystemLanguage::Finnish, "Finnish"},
    {SystemLanguage::French, "French"},
    {SystemLanguage::German, "German"},
    {SystemLanguage::Greek, "Greek"},
    {SystemLanguage::Hebrew, "Hebrew"},
    {SystemLanguage::Hindi, "Hindi"},
    {SystemLanguage::Hungarian, "Hungarian"},
    {SystemLanguage::Indonesian, "Indonesian"},
    {SystemLanguage::Italian, "Italian"},
    {SystemLanguage::Japanese, "Japanese"},
    {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::Norwegian, "Norwegian"},
    {SystemLanguage::Polish, "Polish"},
    {SystemLanguage::Portuguese, "Portuguese"},
    {SystemLanguage::Romanian, "Romanian"},
    {SystemLanguage::Russian, "Russian"},
    {SystemLanguage::Spanish, "Spanish"},
    {SystemLanguage::Swedish, "Swedish"},
    {SystemLanguage::Thai, "Thai"},
    {SystemLanguage::Turkish, "Turkish"},
    {SystemLanguage::Ukrainian, "Ukrainian"},
    {SystemLanguage::Vietnamese, "Vietnamese"},
    {SystemLanguage::Unknown, "Unknown"},
}};

// Joins the names in table order, such as "LinuxPlayer, WindowsPlayer, ...", so that the error for
// a misspelt name shows the accepted ones.
template <class Enum, std::size_t N>
std::string NameList(const std::array<std::pair<Enum, std::string_view>, N>& names) {
    std::string list;
    for (const auto& [value, name] : names) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

// Reads the members one by one; the first failure is kept and later reads do nothing.
class Reader {
  public:
    // Keeps only a reference, so root must outlive the Reader and stay unchanged while it is used.
    explicit Reader(const Json& root) : root_(root) {}

    const std::string& error() const { return error_; }

    // Like the other readers, leaves out untouched when the member is absent or fails, which is
    // how defaults survive. A JSON null counts as present and fails the type check.
    void String(const char* key, std::string& out) {
        const Json* value = Find(key);
        if (value == nullptr) return;
        if (!value->is_string()) return Fail(key, "must be a string");
        out = value->get<std::string>();
    }

    // Accepts integers only; 1080.0 is stored as a floating-point number and is refused.
    void Int(const char* key, int& out, int minimum) {
        const Json* value = Find(key);
        if (value == nullptr) return;
        if (!value->is_number_integer()) return Fail(key, "must be an integer");
        // The library's get<int>() narrows without a range check, so the value is compared in its
        // 64-bit type first. Otherwise 4294967297 would typically wrap to 1 and pass a minimum of
        // 1. Unsigned values have their own branch because those above the int64_t maximum would
        // turn negative in the signed one.
        if (value->is_number_unsigned()) {
            if (value->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
                return Fail(key, "is out of range");
            }
        } else {
            const auto v = value->get<int64_t>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                return Fail(key, "is out of range");
            }
        }
        const int v = value->get<int>();
        if (v < minimum) return Fail(key, "must be at least " + std::to_string(minimum));
        out = v;
    }

    void Float(const char* key, float& out) {
        const Json* value = Find(key);
        if (value == nullptr) return;
        if (!value->is_number()) return Fail(key, "must be a number");
        // Compared as a double, because converting a value beyond float's range is undefined.
        // Integers such as 96 are accepted as well.
        const auto v = value->get<double>();
        if (v < 0.0 || v > static_cast<double>(std::numeric_limits<float>::max())) {
            return Fail(key, "must be a non-negative number");
        }
        out = static_cast<float>(v);
    }

    // The match is exact and case-sensitive, so "android" fails where "Android" is found.
    template <class Enum, std::size_t N>
    void Name(const char* key, Enum& out,
              const std::array<std::pair<Enum, std::string_view>, N>& names) {
        const Json* value = Find(key);
        if (value == nullptr) return;
        if (!value->is_string()) return Fail(key, "must be a string");
        const auto& text = value->get_ref<const std::string&>();
        for (const auto& [candidate, name] : names) {
            if (name == text) {
                out = candidate;
                return;
            }
        }
        Fail(key, "has the unknown name \"" + text + "\" (known: " + NameList(names) + ")");
    }

    void Object(const char* key, Json& out) {
        const Json* value = Find(key);
        if (value == nullptr) return;
        if (!value->is_object()) return Fail(key, "must be an object");
        // A deep copy, so the profile does not depend on the parsed document after parsing ends.
        out = *value;
    }

    // Fills a local Rect and assigns it at the end, so a failure halfway never leaves a partly
    // read area in out.
    void SafeArea(const char* key, std::optional<Rect>& out) {
        const Json* value = Find(key);
        if (value == nullptr) return;
        if (!value->is_object()) return Fail(key, "must be an object with x, y, width, height");
        Rect rect;
        // Pairs each member name with the field it fills, so one loop applies the same checks to
        // all four.
        const std::pair<const char*, float*> members[] = {
            {"x", &rect.x}, {"y", &rect.y}, {"width", &rect.width}, {"height", &rect.height}};
        for (const auto& [member, target] : members) {
            // The dotted path makes the message name the inner member, for example "safeArea.width
            // is missing".
            const std::string path = std::string(key) + "." + member;
            const auto found = value->find(member);
            if (found == value->end()) return Fail(path.c_str(), "is missing");
            if (!found->is_number()) return Fail(path.c_str(), "must be a number");
            *target = found->get<float>();
        }
        out = rect;
    }

    // Only the first message is stored, as key, space, reason: "screenWidth must be at least 1".
    // Returning void lets the readers fail and leave in one statement.
    void Fail(const char* key, const std::string& what) {
        if (error_.empty()) error_ = std::string(key) + " " + what;
    }

  private:
    // The member, or null when it is absent or an earlier member already failed.
    const Json* Find(const char* key) const {
        // This check is what turns every read after a failure into a no-op; the readers need no
        // test of their own.
        if (!error_.empty()) return nullptr;
        const auto found = root_.find(key);
        return found == root_.end() ? nullptr : &*found;
    }

    const Json& root_;
    std::string error_;
};

// Leaves the profile empty whenever there is an error text, which DeviceProfileResult's bool
// conversion relies on.
DeviceProfileResult Failure(std::string message) {
    return DeviceProfileResult{std::nullopt, std::move(message)};
}

}  // namespace

// The returned view refers to a string literal, so it stays valid for the whole run. The fallback
// covers values that have no row in the table.
std::string_view ToString(RuntimePlatform platform) {
    for (const auto& [value, name] : kPlatformNames) {
        if (value == platform) return name;
    }
    return "LinuxPlayer";
}

std::string_view ToString(SystemLanguage language) {
    for (const auto& [value, name] : kLanguageNames) {
        if (value == language) return name;
    }
    return "Unknown";
}

// The inverse of ToString for names in the table; any other text, including different case, gives
// nullopt.
std::optional<RuntimePlatform> RuntimePlatformFromName(std::string_view name) {
    for (const auto& [value, candidate] : kPlatformNames) {
        if (candidate == name) return value;
    }
    return std::nullopt;
}

std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
    for (const auto& [value, candidate] : kLanguageNames) {
        if (candidate == name) return value;
    }
    return std::nullopt;
}

// Without an explicit area the result starts at the origin; the default profile gives 0, 0, 1080,
// 1920.
Rect DeviceProfile::SafeAreaOrScreen() const {
    if (safeArea) return *safeArea;
    return Rect{0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
}

DeviceProfileResult ParseDeviceProfile(std::string_view jsonText) {
    Json root;
    if (std::string error; !engine::json::ParseInput(jsonText, root, error))
        return Failure("not valid JSON: " + error);
    if (!root.is_object()) return Failure("the profile must be a JSON object");

    DeviceProfile profile;
    // The order of these calls, not the order in the file, decides which error is reported: with
    // both screenWidth and dpi wrong, the message is about screenWidth.
    Reader reader(root);
    reader.String("name", profile.name);
    reader.Int("screenWidth", profile.screenWidth, 1);
    reader.Int("screenHeight", profile.screenHeight, 1);
    reader.SafeArea("safeArea", profile.safeArea);
    reader.Float("dpi", profile.dpi);
    reader.Float("density", profile.density);
    reader.Name("platform", profile.platform, kPlatformNames);
    reader.Name("systemLanguage", profile.systemLanguage, kLanguageNames);
    reader.String("version", profile.version);
    // The lowest int as minimum means that any value fitting an int is accepted, negative ones
    // included.
    reader.Int("versionCode", profile.versionCode, std::numeric_limits<int>::min());
    reader.String("deviceModel", profile.deviceModel);
    reader.Object("native", profile.native);
    // Must come before the safe area check, which would otherwise compare against values that were
    // never read. The partly filled profile is dropped.
    if (!reader.error().empty()) return Failure(reader.error());

    if (profile.safeArea) {
        const Rect& area = *profile.safeArea;
        // Touching the edge is allowed: on a 1080 wide screen, x 80 with width 1000 ends at 1080
        // and passes, while x 100 ends at 1100 and fails. An area of zero size passes too.
        const bool inside = area.x >= 0 && area.y >= 0 && area.width >= 0 && area.height >= 0 &&
                            area.x + area.width <= static_cast<float>(profile.screenWidth) &&
                            area.y + area.height <= static_cast<float>(profile.screenHeight);
        if (!inside) return Failure("safeArea must lie inside the screen");
    }
    return DeviceProfileResult{std::move(profile), {}};
}

DeviceProfileResult LoadDeviceProfile(const std::string& path) {
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) return Failure(path + ": cannot open the device profile");
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return Failure(path + ": cannot read the device profile");
    DeviceProfileResult result = ParseDeviceProfile(text.str());
    // The parser does not know the file, so its message gets the path in front, as in "phone.json:
    // dpi must be a number".
    if (!result) result.error = path + ": " + result.error;
    return result;
}

}  // namespace engine
