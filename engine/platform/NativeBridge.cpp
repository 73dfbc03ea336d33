// [SECTION] Bridge state: the emulation of the current profile, registered classes, call log
// [SECTION] Text forms of values and calls
// [SECTION] NativeClass and NativeObject
// [SECTION] NativeBridge
#include "engine/platform/NativeBridge.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/NativeEmulation.h"

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Bridge state
// ---------------------------------------------------------------------------------------------

// What of the profile the emulation is made from; a change rebuilds it.
struct ProfileKey {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    // The profile's JSON value as dumped text, so any change in its content makes the keys differ.
    std::string native;
    int screenWidth = 0;
    int screenHeight = 0;
    float density = 0;
    float dpi = 0;
    std::string version;
    int versionCode = 0;
    bool operator==(const ProfileKey&) const = default;
};

// The values are given by position, so their order must follow the members of ProfileKey.
ProfileKey KeyOf(const DeviceProfile& profile) {
    return ProfileKey{profile.platform,     profile.native.dump(), profile.screenWidth,
                      profile.screenHeight, profile.density,       profile.dpi,
                      profile.version,      profile.versionCode};
}

// The state behind the static functions of NativeBridge. Registered classes are kept apart from
// the built ones, so a rebuild after a profile change does not lose them.
struct BridgeState {
    // Empty until the first build, which tells "nothing built yet" from a profile that equals the
    // default key.
    std::optional<ProfileKey> key;
    EmulatedClasses built;
    EmulatedClasses registered;
    std::deque<NativeCall> calls;
    NativeBridge::Observer observer;
};

BridgeState& Bridge() {
    static BridgeState state;
    return state;
}

// Returns the classes for the profile as it is now, building them at the first lookup and again
// when the key differs. The reference points into the bridge state: a later rebuild or Reset
// replaces what it refers to, so use it at once.
const EmulatedClasses& CurrentEmulation() {
    BridgeState& bridge = Bridge();
    const DeviceProfile& profile = Application::deviceProfile();
    ProfileKey key = KeyOf(profile);
    if (!bridge.key || *bridge.key != key) {
        std::vector<std::string> warnings;
        bridge.built = NativeEmulation::Build(profile, warnings);
        for (const auto& warning : warnings) Log::Warning("Native emulation: " + warning);
        // Stored only after Build has returned: if Build throws, the old key stays and the next
        // lookup tries again.
        bridge.key = std::move(key);
    }
    return bridge.built;
}

// Appends the call, drops the oldest ones beyond the capacity, then tells the observer. The
// observer therefore runs with the call already in the log.
void Record(NativeCall call) {
    BridgeState& bridge = Bridge();
    bridge.calls.push_back(std::move(call));
    while (bridge.calls.size() > NativeBridge::kCallLogCapacity) bridge.calls.pop_front();
    // A copy: the observer may replace itself.
    if (auto observer = bridge.observer) observer(bridge.calls.back());
}

// Runs one call and records it, raised or not.
template <class F>
NativeValue RecordedCall(NativeCall::Kind kind, const std::string& className,
                         std::string_view method, const NativeArgs& args, F&& body) {
    // The arguments are copied before the body runs, so the entry shows what was passed in.
    NativeCall call{kind, className, std::string(method), args, {}};
    // The entry is written once the body has ended, since only then is the error known. When an
    // emulated method makes bridge calls itself, those inner calls come before the outer one in
    // the log. Exceptions other than NativeException pass through without an entry.
    try {
        NativeValue result = body();
        Record(std::move(call));
        return result;
    } catch (const NativeException& e) {
        call.error = e.what();
        Record(std::move(call));
        throw;
    }
}

// Gives a pointer to the value inside the map, or null when the name is absent. It is valid as
// long as that map entry is. The map must accept a string_view in find.
template <class Map>
auto FindIn(const Map& map, std::string_view name) -> decltype(&map.begin()->second) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Text forms of values and calls
// ---------------------------------------------------------------------------------------------

template <class T>
std::string Shortest(T value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    std::string out(text, end);
    // Keeps a whole number recognisable as floating point: 2.0 comes out of to_chars as "2" and
    // becomes "2.0". Text with a point or an exponent stays as it is, and the "n" leaves "inf" and
    // "nan" alone.
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

}  // namespace

// Names the type in Java's terms for error messages. An empty value is "nothing" here, while a
// null object is "null"; Describe writes "null" for both.
std::string TypeOf(const NativeValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "nothing"; }
        std::string operator()(bool) const { return "boolean"; }
        std::string operator()(std::int32_t) const { return "int"; }
        std::string operator()(std::int64_t) const { return "long"; }
        std::string operator()(float) const { return "float"; }
        std::string operator()(double) const { return "double"; }
        std::string operator()(const std::string&) const { return "String"; }
        std::string operator()(const NativeObject& o) const {
            return o.isNull() ? "null" : "object of " + o.className();
        }
    };
    return std::visit(Visitor{}, value);
}

// Writes the value much like a Java literal: a 64-bit 5 is 5L, the float 2 is 2.0f, and a string
// is quoted and escaped by the JSON library. An object shows only its class, as in <Name>.
std::string Describe(const NativeValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t l) const { return std::to_string(l) + "L"; }
        std::string operator()(float f) const { return Shortest(f) + "f"; }
        std::string operator()(double d) const { return Shortest(d); }
        std::string operator()(const std::string& s) const { return nlohmann::json(s).dump(); }
        std::string operator()(const NativeObject& o) const {
            return o.isNull() ? "null" : "<" + o.className() + ">";
        }
    };
    return std::visit(Visitor{}, value);
}

// Gives one line per call, such as Name.method(3L, true), with " raised: " and the message added
// when it failed. A construction reads "new Name(...)", so its recorded method name "<init>" does
// not appear.
std::string Describe(const NativeCall& call) {
    std::string text = call.kind == NativeCall::Kind::Construct
                           ? "new " + call.className
                           : call.className + "." + call.method;
    text += "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        if (i > 0) text += ", ";
        text += Describe(call.arguments[i]);
    }
    text += ")";
    if (!call.error.empty()) text += " raised: " + call.error;
    return text;
}

namespace native_detail {

// Does not return. With a String value and "int" asked for, the message reads "<where>: is String,
// asked for int".
void RaiseTypeMismatch(std::string_view where, const NativeValue& value, std::string_view asked) {
    throw NativeException(std::string(where) + ": is " + TypeOf(value) + ", asked for " +
                          std::string(asked));
}

// Java's long is signed, so the upper half of the unsigned range is refused: 9223372036854775807
// passes, and one more throws instead of turning negative.
std::int64_t CheckedLong(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw NativeException("the argument " + std::to_string(value) +
                              " does not fit a Java long");
    }
    return static_cast<std::int64_t>(value);
}

std::string Where(std::string_view className, std::string_view member) {
    return std::string(className) + "." + std::string(member);
}

}  // namespace native_detail

// ---------------------------------------------------------------------------------------------
// [SECTION] NativeClass and NativeObject
// ---------------------------------------------------------------------------------------------

const std::string& NativeClass::name() const {
    return data_->name;
}

NativeValue NativeClass::CallStaticValue(std::string_view method, NativeArgs args) const {
    // The method is looked up inside the recorded body, so a call to a missing method also reaches
    // the log, with its error.
    return RecordedCall(NativeCall::Kind::Static, data_->name, method, args, [&] {
        const auto* body = FindIn(data_->staticMethods, method);
        if (body == nullptr) {
            throw NativeException(data_->name + " has no static method " + std::string(method) +
                                  " (java.lang.NoSuchMethodError)");
        }
        return (*body)(args);
    });
}

// Returns a copy of the field's value. Field reads do not go through RecordedCall, so they leave
// no entry in the call log.
NativeValue NativeClass::GetStaticValue(std::string_view field) const {
    const auto* value = FindIn(data_->staticFields, field);
    if (value == nullptr) {
        throw NativeException(data_->name + " has no static field " + std::string(field) +
                              " (java.lang.NoSuchFieldError)");
    }
    return *value;
}

NativeObject NativeClass::NewValue(NativeArgs args) const {
    // Kept outside the body because RecordedCall hands back a NativeValue; the lambda fills it in
    // by reference.
    NativeObject object;
    RecordedCall(NativeCall::Kind::Construct, data_->name, "<init>", args, [&] {
        object = NativeEmulation::MakeObject(data_);
        // The object exists before its constructor runs, so the constructor can work on it. A
        // class without one accepts whatever arguments are given. If the constructor throws, the
        // call is logged and the caller gets no object.
        if (data_->constructor) data_->constructor(object, args);
        return NativeValue();
    });
    return object;
}

namespace {
// className returns a reference, so a null object needs an empty string that outlives the call.
const std::string& NoName() {
    static const std::string none;
    return none;
}

[[noreturn]] void RaiseNull(std::string_view member) {
    throw NativeException("use of " + std::string(member) +
                          " on a null object (java.lang.NullPointerException)");
}
}  // namespace

const std::string& NativeObject::className() const {
    return instance_ ? instance_->cls->name : NoName();
}

NativeValue NativeObject::CallValue(std::string_view method, NativeArgs args) const {
    // Checked before RecordedCall, so a call on a null object throws without being logged.
    if (!instance_) RaiseNull(method);
    const EmulatedClass& cls = *instance_->cls;
    return RecordedCall(NativeCall::Kind::Instance, cls.name, method, args, [&] {
        const auto* body = FindIn(cls.methods, method);
        if (body == nullptr) {
            throw NativeException(cls.name + " has no method " + std::string(method) +
                                  " (java.lang.NoSuchMethodError)");
        }
        // The body also receives the object, so one method body in the class can serve its
        // different instances.
        return (*body)(*this, args);
    });
}

// Fields are looked up in the instance, not in its class, so the result reflects earlier SetValue
// calls.
NativeValue NativeObject::GetValue(std::string_view field) const {
    if (!instance_) RaiseNull(field);
    const auto* value = FindIn(instance_->fields, field);
    if (value == nullptr) {
        throw NativeException(className() + " has no field " + std::string(field) +
                              " (java.lang.NoSuchFieldError)");
    }
    return *value;
}

// Const because it changes the instance this object points to, not the object itself. It can only
// overwrite a field that exists, and it does not compare the new value's type with the old one's.
void NativeObject::SetValue(std::string_view field, NativeValue value) const {
    if (!instance_) RaiseNull(field);
    const auto found = instance_->fields.find(field);
    if (found == instance_->fields.end()) {
        throw NativeException(className() + " has no field " + std::string(field) +
                              " (java.lang.NoSuchFieldError)");
    }
    found->second = std::move(value);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] NativeBridge
// ---------------------------------------------------------------------------------------------

bool NativeBridge::available() {
    return Application::platform() == RuntimePlatform::Android;
}

// Throws off Android before looking at any class, registered ones included. There, registered
// classes come first, so a registration can stand in for a built class of the same name, and
// finding one does not build the emulation.
NativeClass NativeBridge::FindClass(std::string_view name) {
    if (!available()) {
        throw NativeException("no Java VM on " + std::string(ToString(Application::platform())) +
                              ": cannot find class " + std::string(name));
    }
    if (const auto* registered = FindIn(Bridge().registered, name)) return NativeClass(*registered);
    if (const auto* built = FindIn(CurrentEmulation(), name)) return NativeClass(*built);
    throw NativeException("class not found: " + std::string(name) +
                          " (java.lang.ClassNotFoundException)");
}

NativeObject NativeBridge::CurrentActivity() {
    // Goes through the ordinary class lookup, so it throws wherever FindClass does. A class
    // registered under kPlayerClass must have a static field "currentActivity" of its own, or this
    // throws too.
    return FindClass(kPlayerClass).GetStatic<NativeObject>("currentActivity");
}

void NativeBridge::RegisterEmulatedClass(EmulatedClass cls) {
    auto data = std::make_shared<const EmulatedClass>(std::move(cls));
    // Registering the same name again replaces the earlier class for later lookups.
    Bridge().registered[data->name] = std::move(data);
}

// A copy, oldest call first, so calls made later do not change it. It holds at most
// kCallLogCapacity entries.
std::vector<NativeCall> NativeBridge::calls() {
    const auto& log = Bridge().calls;
    return {log.begin(), log.end()};
}

// Both names must match exactly. Constructions are found with the method "<init>", the name
// NewValue records.
std::vector<NativeCall> NativeBridge::CallsTo(std::string_view className, std::string_view method) {
    std::vector<NativeCall> matching;
    for (const auto& call : Bridge().calls) {
        if (call.className == className && call.method == method) matching.push_back(call);
    }
    return matching;
}

void NativeBridge::ClearCalls() {
    Bridge().calls.clear();
}

// Replaces the previous observer; an empty one turns the notifications off.
void NativeBridge::SetObserver(Observer observer) {
    Bridge().observer = std::move(observer);
}

void NativeBridge::Reset() {
    // Drops the registered classes, the log and the observer together. The key goes as well, so
    // the next lookup that needs the emulation builds it afresh even if the profile has not
    // changed.
    Bridge() = BridgeState();
}

}  // namespace engine
