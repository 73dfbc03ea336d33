// NativeBridge: calls into the platform's classes by name, as the game calls Android's Java
// classes and its plug-ins; on this machine the classes are emulated (NativeEmulation.h).
//
//     NativeObject activity = NativeBridge::CurrentActivity();
//     NativeObject metrics = NativeBridge::FindClass("android.util.DisplayMetrics").New();
//     activity.Call<NativeObject>("getWindowManager")
//         .Call<NativeObject>("getDefaultDisplay")
//         .Call<void>("getMetrics", metrics);
//     float density = metrics.Get<float>("density");
//     std::string user =
//     NativeBridge::FindClass("com.example.Plugin").CallStatic<std::string>("getUserId");
//
// Classes, objects and values:
// - NativeClass (found by its Java name) has static fields, static methods and constructors
//   (New). NativeObject is a shared handle to one object (copies refer to the same object;
//   == compares identity; a default one is the null object); it has fields and methods.
// - Arguments are C++ values mapped to Java ones: bool -> boolean, integers of up to 32 bits
//   -> int, 64-bit integers (100L) -> long, float, double, text (std::string, const char*)
//   -> String, NativeObject -> the object.
// - The type asked for a result or field must fit what the class gives: int for int; long for
//   int or long; float or double for any number; String for String; NativeObject for an object
//   or null; void takes any result and drops it. A mismatch raises.
//
// Failures raise engine::NativeException (a std::exception) with a message that names the
// class and member: a class, method or field that does not exist, a wrong type, a call on the
// null object, and an exception raised inside the class. There is no Java VM off Android:
// when the device profile's platform is not Android, FindClass (and so every call) raises.
// Callers that must work everywhere test Application::platform() first or catch.
//
// The current activity is the static field "currentActivity" of the engine's player class,
// kPlayerClass; CurrentActivity() reads it.
//
// Call log: every constructor and method call (static or instance), with its arguments and,
// when it raised, its error, is recorded in order (the last kCallLogCapacity calls) and shown
// to an optional observer (the trace). Field reads are not recorded. This is how the
// emulation's actions (share, follow, vibrate) become visible: they are calls that do nothing
// but appear here.
//
// Threading: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class NativeException : public std::exception {
  public:
    explicit NativeException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

struct EmulatedClass;
struct NativeInstance;
class NativeObject;

// A value crossing the bridge; monostate is "nothing" (a void result, a null).
using NativeValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double,
                                 std::string, NativeObject>;
using NativeArgs = std::vector<NativeValue>;

class NativeObject {
  public:
    NativeObject() = default;
    explicit NativeObject(std::shared_ptr<NativeInstance> instance)
        : instance_(std::move(instance)) {}

    bool isNull() const { return !instance_; }
    explicit operator bool() const { return !isNull(); }
    // The object's class name; empty for the null object.
    const std::string& className() const;

    template <class R = void, class... A>
    R Call(std::string_view method, const A&... args) const;
    template <class T>
    T Get(std::string_view field) const;
    template <class T>
    void Set(std::string_view field, const T& value) const;

    // Untyped forms, for code that forwards values.
    NativeValue CallValue(std::string_view method, NativeArgs args) const;
    NativeValue GetValue(std::string_view field) const;
    void SetValue(std::string_view field, NativeValue value) const;

    NativeInstance* instance() const { return instance_.get(); }
    friend bool operator==(const NativeObject& a, const NativeObject& b) {
        return a.instance_ == b.instance_;
    }

  private:
    std::shared_ptr<NativeInstance> instance_;
};

class NativeClass {
  public:
    explicit NativeClass(std::shared_ptr<const EmulatedClass> data) : data_(std::move(data)) {}

    const std::string& name() const;

    template <class R = void, class... A>
    R CallStatic(std::string_view method, const A&... args) const;
    template <class T>
    T GetStatic(std::string_view field) const;
    template <class... A>
    NativeObject New(const A&... args) const;

    NativeValue CallStaticValue(std::string_view method, NativeArgs args) const;
    NativeValue GetStaticValue(std::string_view field) const;
    NativeObject NewValue(NativeArgs args) const;

  private:
    std::shared_ptr<const EmulatedClass> data_;
};

struct NativeCall {
    enum class Kind { Construct, Static, Instance };
    Kind kind = Kind::Static;
    std::string className;
    std::string method;  // "<init>" for a constructor
    NativeArgs arguments;
    // Empty when the call returned; the exception's message when it raised.
    std::string error;
};

// "com.example.Plugin.vibrate(3)", "new android.util.DisplayMetrics()",
// "...kickShare(<android.app.Activity>) raised: ..."
std::string Describe(const NativeCall& call);
// Java-like text of a value: null, true, 3, 3L, 2.75f, 2.75, "text" (quoted), <class name>.
std::string Describe(const NativeValue& value);
// "nothing", "boolean", "int", "long", "float", "double", "String", "null", "object of <class>".
std::string TypeOf(const NativeValue& value);

class NativeBridge {
  public:
    static constexpr std::string_view kPlayerClass = "org.engine.player.PlayerActivity";
    static constexpr std::size_t kCallLogCapacity = 4096;

    // True when there is a Java VM to call: the device profile's platform is Android.
    static bool available();

    static NativeClass FindClass(std::string_view name);
    // A new object of the named class (FindClass(name).New(args...)).
    template <class... A>
    static NativeObject New(std::string_view className, const A&... args) {
        return FindClass(className).New(args...);
    }
    static NativeObject CurrentActivity();

    // Adds or replaces an emulated class, in front of the built-in and profile classes, until
    // Reset. For tests and for services that need behaviour the profile's data cannot give.
    static void RegisterEmulatedClass(EmulatedClass cls);

    static std::vector<NativeCall> calls();
    // The calls of one method of one class, in order.
    static std::vector<NativeCall> CallsTo(std::string_view className, std::string_view method);
    static void ClearCalls();
    using Observer = std::function<void(const NativeCall&)>;
    static void SetObserver(Observer observer);

    // Forgets registered classes, the call log, the observer and the emulation built from the
    // last profile. For tests.
    static void Reset();
};

// -------------------------------------------------------------------------------------------
// Conversions between C++ values and NativeValue (implementation of the templates above).
// -------------------------------------------------------------------------------------------
namespace native_detail {

[[noreturn]] void RaiseTypeMismatch(std::string_view where, const NativeValue& value,
                                    std::string_view asked);
std::int64_t CheckedLong(std::uint64_t value);

template <class T>
NativeValue ToNative(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, NativeValue> || std::is_same_v<V, NativeObject> ||
                  std::is_same_v<V, bool> || std::is_same_v<V, float> ||
                  std::is_same_v<V, double> || std::is_same_v<V, std::string>) {
        return NativeValue(value);
    } else if constexpr (std::is_integral_v<V>) {
        if constexpr (sizeof(V) < 4 || (sizeof(V) == 4 && std::is_signed_v<V>)) {
            return NativeValue(static_cast<std::int32_t>(value));
        } else if constexpr (std::is_signed_v<V>) {
            return NativeValue(static_cast<std::int64_t>(value));
        } else {
            return NativeValue(CheckedLong(static_cast<std::uint64_t>(value)));
        }
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return NativeValue(std::string(std::string_view(value)));
    } else {
        static_assert(sizeof(V) == 0, "NativeBridge: this argument type has no Java counterpart");
    }
}

template <class R>
R FromNative(NativeValue&& value, std::string_view where) {
    if constexpr (std::is_void_v<R>) {
        (void)value;
        (void)where;
    } else if constexpr (std::is_same_v<R, NativeValue>) {
        return std::move(value);
    } else if constexpr (std::is_same_v<R, bool>) {
        if (auto* b = std::get_if<bool>(&value)) return *b;
        RaiseTypeMismatch(where, value, "boolean");
    } else if constexpr (std::is_integral_v<R> && std::is_signed_v<R> && sizeof(R) == 4) {
        if (auto* i = std::get_if<std::int32_t>(&value)) return static_cast<R>(*i);
        RaiseTypeMismatch(where, value, "int");
    } else if constexpr (std::is_integral_v<R> && std::is_signed_v<R> && sizeof(R) == 8) {
        if (auto* i = std::get_if<std::int32_t>(&value)) return static_cast<R>(*i);
        if (auto* l = std::get_if<std::int64_t>(&value)) return static_cast<R>(*l);
        RaiseTypeMismatch(where, value, "long");
    } else if constexpr (std::is_floating_point_v<R>) {
        if (auto* i = std::get_if<std::int32_t>(&value)) return static_cast<R>(*i);
        if (auto* l = std::get_if<std::int64_t>(&value)) return static_cast<R>(*l);
        if (auto* f = std::get_if<float>(&value)) return static_cast<R>(*f);
        if (auto* d = std::get_if<double>(&value)) return static_cast<R>(*d);
        RaiseTypeMismatch(where, value, std::is_same_v<R, float> ? "float" : "double");
    } else if constexpr (std::is_same_v<R, std::string>) {
        if (auto* s = std::get_if<std::string>(&value)) return std::move(*s);
        RaiseTypeMismatch(where, value, "String");
    } else if constexpr (std::is_same_v<R, NativeObject>) {
        if (auto* o = std::get_if<NativeObject>(&value)) return std::move(*o);
        if (std::holds_alternative<std::monostate>(value)) return NativeObject();
        RaiseTypeMismatch(where, value, "an object");
    } else {
        static_assert(sizeof(R) == 0, "NativeBridge: this result type has no Java counterpart");
    }
}

std::string Where(std::string_view className, std::string_view member);

}  // namespace native_detail

template <class R, class... A>
R NativeObject::Call(std::string_view method, const A&... args) const {
    return native_detail::FromNative<R>(
        CallValue(method, NativeArgs{native_detail::ToNative(args)...}),
        native_detail::Where(className(), method));
}

template <class T>
T NativeObject::Get(std::string_view field) const {
    return native_detail::FromNative<T>(GetValue(field), native_detail::Where(className(), field));
}

template <class T>
void NativeObject::Set(std::string_view field, const T& value) const {
    SetValue(field, native_detail::ToNative(value));
}

template <class R, class... A>
R NativeClass::CallStatic(std::string_view method, const A&... args) const {
    return native_detail::FromNative<R>(
        CallStaticValue(method, NativeArgs{native_detail::ToNative(args)...}),
        native_detail::Where(name(), method));
}

template <class T>
T NativeClass::GetStatic(std::string_view field) const {
    return native_detail::FromNative<T>(GetStaticValue(field), native_detail::Where(name(), field));
}

template <class... A>
NativeObject NativeClass::New(const A&... args) const {
    return NewValue(NativeArgs{native_detail::ToNative(args)...});
}

}  // namespace engine
