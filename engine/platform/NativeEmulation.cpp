// [SECTION] Helpers
// [SECTION] The profile's "native" object
// [SECTION] Built-in Android classes
// [SECTION] Build
#include "engine/platform/NativeEmulation.h"

#include <cmath>
#include <limits>
#include <utility>

namespace engine {
namespace {

using Json = nlohmann::json;
using ClassPtr = std::shared_ptr<const EmulatedClass>;

// ---------------------------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------------------------

constexpr const char* kActivity = "android.app.Activity";
// These names are used as keys of the built map, to find a class's entry in the profile, and in
// error messages, so each must be spelled exactly as a caller passes it to look the class up.
constexpr const char* kApplication = "android.app.Application";
constexpr const char* kWindowManager = "android.view.WindowManager";
constexpr const char* kDisplay = "android.view.Display";
constexpr const char* kDisplayMetrics = "android.util.DisplayMetrics";
constexpr const char* kPackageManager = "android.content.pm.PackageManager";
constexpr const char* kPackageInfo = "android.content.pm.PackageInfo";

// Does not return, so a caller may use a checked pointer right after its check without an else.
// Messages read like "android.view.Display.getMetrics: expects one ...".
[[noreturn]] void Raise(const std::string& className, std::string_view method,
                        const std::string& what) {
    throw NativeException(className + "." + std::string(method) + ": " + what);
}

// Lists types, not values, for error messages: a string and an int give "(String, int)", an empty
// list gives "()".
std::string ArgumentTypes(const NativeArgs& args) {
    std::string text = "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) text += ", ";
        text += TypeOf(args[i]);
    }
    return text + ")";
}

// Stands in for Java's overload lookup: a method that takes nothing raises on extra arguments
// instead of ignoring them.
void ExpectNoArguments(const std::string& className, std::string_view method,
                       const NativeArgs& args) {
    if (!args.empty()) {
        Raise(
            className, method,
            "takes no arguments, given " + ArgumentTypes(args) + " (java.lang.NoSuchMethodError)");
    }
}

NativeObject MakeObject(const ClassPtr& cls) {
    return NativeEmulation::MakeObject(cls);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The profile's "native" object
// ---------------------------------------------------------------------------------------------

class EntryReader {
  public:
    // Keeps a reference to the caller's list, which must outlive the reader. Bad profile data adds
    // a warning here and is skipped, so one wrong entry does not stop the build.
    explicit EntryReader(std::vector<std::string>& warnings) : warnings_(warnings) {}

    // Adds the groups of one class entry to cls. With metrics set, "fields" go there instead.
    void Apply(const Json& entry, EmulatedClass& cls,
               std::map<std::string, NativeValue, std::less<>>* metrics) {
        const std::string where = "native." + cls.name;
        if (!entry.is_object())
            return Warn(where +
                        " must be an object of staticFields, staticMethods, fields, methods");
        // A bad group or member is skipped on its own, and the rest of the entry still applies.
        for (const auto& [group, members] : entry.items()) {
            const std::string path = where + "." + group;
            if (group != "staticFields" && group != "staticMethods" && group != "fields" &&
                group != "methods") {
                Warn(path +
                     " is not a group of an emulated class (staticFields, staticMethods, fields, "
                     "methods); left out");
                continue;
            }
            if (!members.is_object()) {
                Warn(path + " must be an object; left out");
                continue;
            }
            for (const auto& [member, value] : members.items()) {
                const std::string memberPath = path + "." + member;
                if (group == "staticFields") {
                    // The [] creates the field before its value is read, so an unreadable value
                    // leaves a field that exists and is null, not a missing one. It also replaces
                    // a built-in field of the same name.
                    Field(value, memberPath, cls.staticFields[member]);
                } else if (group == "fields") {
                    // With metrics set, the entry changes what getMetrics will later write, while
                    // a new object's own fields keep their zero defaults.
                    if (metrics != nullptr)
                        MetricsField(member, value, memberPath, *metrics);
                    else
                        Field(value, memberPath, cls.fields[member]);
                } else {
                    Result result;
                    // Skipping before anything is assigned means that an unreadable result keeps
                    // the built-in method, if there is one.
                    if (!ReadResult(value, memberPath, result)) continue;
                    const std::string method = member;
                    if (group == "staticMethods") {
                        // The lambda owns copies of the result and both names because it outlives
                        // this loop and the class being filled. It ignores its arguments, so a
                        // method from the profile accepts any number and type of them, even where
                        // it replaces a built-in that checked.
                        cls.staticMethods[method] = [result, name = cls.name,
                                                     method](const NativeArgs&) {
                            return result.Give(name, method);
                        };
                    } else {
                        cls.methods[method] = [result, name = cls.name, method](const NativeObject&,
                                                                                const NativeArgs&) {
                            return result.Give(name, method);
                        };
                    }
                }
            }
        }
    }

  private:
    // A method's fixed outcome, settled when the profile is read and replayed on each call. When
    // raises is set, value is not used.
    struct Result {
        NativeValue value;
        bool raises = false;
        std::string message;
        NativeValue Give(const std::string& className, const std::string& method) const {
            if (raises) Raise(className, method, message);
            return value;
        }
    };

    void Warn(std::string text) { warnings_.push_back(std::move(text)); }

    void Field(const Json& value, const std::string& path, NativeValue& out) {
        if (!NativeEmulation::ValueFromJson(value, out)) {
            Warn(path + ": a field's value must be a string, boolean, number or null; left null");
            // The failed conversion left out as it was, which may be a built-in value, so it has
            // to be cleared to match the warning.
            out = std::monostate{};
        }
    }

    // Accepts a bare value such as 3, {"returns": 3} or {"throws": "text"}. An object must have
    // exactly one key, so one with both "returns" and "throws" is refused, as is a "throws" that
    // is not a string.
    bool ReadResult(const Json& value, const std::string& path, Result& out) {
        if (value.is_object()) {
            if (value.size() == 1 && value.contains("throws") && value["throws"].is_string()) {
                out.raises = true;
                out.message = value["throws"].get<std::string>();
                return true;
            }
            // The conversion is part of the condition: it fills out.value when it succeeds, and a
            // nested array or object falls through to the warning.
            if (value.size() == 1 && value.contains("returns") &&
                NativeEmulation::ValueFromJson(value["returns"], out.value)) {
                return true;
            }
            Warn(path +
                 ": a method's result must be a value, {\"returns\": value} or {\"throws\": "
                 "\"message\"}; left out");
            return false;
        }
        if (!NativeEmulation::ValueFromJson(value, out.value)) {
            Warn(path + ": a method's result must be a string, boolean, number or null; left out");
            return false;
        }
        return true;
    }

    // The metrics keep the Java types of their fields, whatever number the profile wrote.
    void MetricsField(const std::string& member, const Json& value, const std::string& path,
                      std::map<std::string, NativeValue, std::less<>>& metrics) {
        // Only fields already in the map can be set, and the type held there decides what is
        // accepted.
        const auto found = metrics.find(member);
        if (found == metrics.end())
            return Warn(path + " is not a field of " + std::string(kDisplayMetrics) + "; left out");
        // A whole number is fine for a float field: a density written as 2 is stored as 2.0f, so
        // asking for a float or a double works as before.
        if (std::holds_alternative<float>(found->second)) {
            if (!value.is_number()) return Warn(path + " must be a number; left out");
            found->second = value.get<float>();
        } else {
            // An int field refuses anything written with a fraction, even 420.0, and numbers too
            // large for 32 bits, such as 3000000000.
            if (!value.is_number_integer() ||
                value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
                return Warn(path + " must be an integer; left out");
            }
            found->second = value.get<std::int32_t>();
        }
    }

    std::vector<std::string>& warnings_;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Built-in Android classes
// ---------------------------------------------------------------------------------------------

std::map<std::string, NativeValue, std::less<>> DisplayMetricsOf(const DeviceProfile& profile) {
    // densityDpi is the density times 160, rounded to the nearest integer: 2.75 gives 440, and
    // 1.33 gives 212.8, so 213. It is worked out once here, so a profile entry that overrides
    // density later does not change densityDpi or scaledDensity.
    return {
        {"density", profile.density},
        {"scaledDensity", profile.density},
        {"densityDpi",
         static_cast<std::int32_t>(std::lround(160.0 * static_cast<double>(profile.density)))},
        {"widthPixels", static_cast<std::int32_t>(profile.screenWidth)},
        {"heightPixels", static_cast<std::int32_t>(profile.screenHeight)},
        {"xdpi", profile.dpi},
        {"ydpi", profile.dpi},
    };
}

// Looks ahead into the activity's profile entry, before any class is built, so that a package name
// set there also reaches the package info and the package manager's check. Only a plain string
// counts; if a level is absent or has another form, the default name is used.
std::string PackageNameOf(const Json& native) {
    const auto activity = native.find(kActivity);
    if (activity == native.end() || !activity->is_object())
        return std::string(NativeEmulation::kDefaultPackageName);
    const auto methods = activity->find("methods");
    if (methods == activity->end() || !methods->is_object())
        return std::string(NativeEmulation::kDefaultPackageName);
    const auto name = methods->find("getPackageName");
    if (name != methods->end() && name->is_string()) return name->get<std::string>();
    return std::string(NativeEmulation::kDefaultPackageName);
}

// Builds the classes from the innermost outwards, since a method that returns an object captures
// the finished class of that object. Good for one Run, which moves the result out. The profile and
// the warnings list are held by reference and must outlive it.
class Builder {
  public:
    Builder(const DeviceProfile& profile, std::vector<std::string>& warnings)
        : profile_(profile),
          native_(profile.native.is_object() ? profile.native : Json::object()),
          reader_(warnings) {}

    EmulatedClasses Run() {
        // Read first because the package info, the package manager and both contexts each capture
        // a copy.
        const std::string packageName = PackageNameOf(native_);
        auto metricsValues = DisplayMetricsOf(profile_);

        // Each class is finished, profile entry included, before the classes that hand out its
        // objects capture it.
        EmulatedClass metrics = Start(kDisplayMetrics);
        // A new metrics object starts with zeros of the right type, as in Java, and gets real
        // values only when passed to getMetrics.
        for (const auto& [field, value] : metricsValues) {
            metrics.fields[field] = std::holds_alternative<float>(value)
                                        ? NativeValue(0.0f)
                                        : NativeValue(std::int32_t{0});
        }
        // Passing metricsValues lets the profile's entry edit it. This must come before the
        // display is set up, because getMetrics captures a copy of the map.
        ClassPtr metricsClass = Finish(std::move(metrics), &metricsValues);

        EmulatedClass display = Start(kDisplay);
        display.methods["getMetrics"] = [metricsValues](const NativeObject&,
                                                        const NativeArgs& args) {
            // Stays null for a wrong count or a non-object argument, so one test below covers
            // both. The null-object test comes before className so that only a real object's name
            // is compared.
            const NativeObject* target =
                args.size() == 1 ? std::get_if<NativeObject>(&args[0]) : nullptr;
            if (target == nullptr || target->isNull() || target->className() != kDisplayMetrics) {
                Raise(kDisplay, "getMetrics",
                      std::string("expects one ") + kDisplayMetrics + ", given " +
                          ArgumentTypes(args));
            }
            // Writes through the shared instance, so the caller's own handle sees the values:
            // density reads 0 after New() and, for a profile density of 2.75, 2.75 after this
            // call.
            for (const auto& [field, value] : metricsValues)
                target->instance()->fields[field] = value;
            return NativeValue();
        };
        ClassPtr displayClass = Finish(std::move(display));

        EmulatedClass windowManager = Start(kWindowManager);
        windowManager.methods["getDefaultDisplay"] = [displayClass](const NativeObject&,
                                                                    const NativeArgs& args) {
            ExpectNoArguments(kWindowManager, "getDefaultDisplay", args);
            // Makes a new object on each call, so two results compare unequal although they share
            // one class. The captured pointer keeps that class alive.
            return NativeValue(MakeObject(displayClass));
        };
        ClassPtr windowManagerClass = Finish(std::move(windowManager));

        EmulatedClass packageInfo = Start(kPackageInfo);
        // Set before Finish, so "fields" in the profile's entry can still override them.
        packageInfo.fields["packageName"] = packageName;
        packageInfo.fields["versionName"] = profile_.version;
        // Stored as a 32-bit int because a caller asking for an int is refused a long.
        packageInfo.fields["versionCode"] = static_cast<std::int32_t>(profile_.versionCode);
        ClassPtr packageInfoClass = Finish(std::move(packageInfo));

        EmulatedClass packageManager = Start(kPackageManager);
        packageManager.methods["getPackageInfo"] =
            [packageInfoClass, packageName](const NativeObject&, const NativeArgs& args) {
                // With a count other than two, name is null and the test below stops before it
                // touches args[1].
                const std::string* name =
                    args.size() == 2 ? std::get_if<std::string>(&args[0]) : nullptr;
                // The second argument must be an int, so a long such as 0L raises, but its value
                // has no effect on the result.
                if (name == nullptr || !std::holds_alternative<std::int32_t>(args[1])) {
                    Raise(kPackageManager, "getPackageInfo",
                          "expects (String, int), given " + ArgumentTypes(args) +
                              " (java.lang.NoSuchMethodError)");
                }
                // Only the emulated app itself counts as installed; any other name raises, as
                // Android does for an unknown package.
                if (*name != packageName) {
                    Raise(kPackageManager, "getPackageInfo",
                          "android.content.pm.PackageManager$NameNotFoundException: " + *name);
                }
                return NativeValue(MakeObject(packageInfoClass));
            };
        ClassPtr packageManagerClass = Finish(std::move(packageManager));

        // The context methods shared by the activity and the application.
        auto addContext = [&](EmulatedClass& cls) {
            // Copied because the lambdas outlive cls, which is moved into Finish. It makes an
            // error name the class that was called, activity or application.
            const std::string name = cls.name;
            cls.methods["getPackageManager"] = [packageManagerClass, name](const NativeObject&,
                                                                           const NativeArgs& args) {
                ExpectNoArguments(name, "getPackageManager", args);
                return NativeValue(MakeObject(packageManagerClass));
            };
            cls.methods["getPackageName"] = [packageName, name](const NativeObject&,
                                                                const NativeArgs& args) {
                ExpectNoArguments(name, "getPackageName", args);
                return NativeValue(packageName);
            };
        };

        EmulatedClass application = Start(kApplication);
        addContext(application);
        application.methods["getApplicationContext"] = [](const NativeObject& self,
                                                          const NativeArgs& args) {
            ExpectNoArguments(kApplication, "getApplicationContext", args);
            // Returns the same object, so the result compares equal to the one it was called on.
            return NativeValue(self);
        };
        ClassPtr applicationClass = Finish(std::move(application));

        EmulatedClass activity = Start(kActivity);
        addContext(activity);
        activity.methods["getApplicationContext"] = [applicationClass](const NativeObject&,
                                                                       const NativeArgs& args) {
            ExpectNoArguments(kActivity, "getApplicationContext", args);
            return NativeValue(MakeObject(applicationClass));
        };
        activity.methods["getWindowManager"] = [windowManagerClass](const NativeObject&,
                                                                    const NativeArgs& args) {
            ExpectNoArguments(kActivity, "getWindowManager", args);
            return NativeValue(MakeObject(windowManagerClass));
        };
        ClassPtr activityClass = Finish(std::move(activity));

        EmulatedClass player = Start(std::string(NativeBridge::kPlayerClass));
        // One activity object is made at build time and held by the field, so handles read from it
        // refer to the same object and share its fields.
        player.staticFields["currentActivity"] = MakeObject(activityClass);
        // The returned pointer is not needed, since nothing captures this class and the map
        // already holds it.
        Finish(std::move(player));

        // The rest of the profile's entries are classes of their own.
        for (const auto& [name, entry] : native_.items()) {
            // Built-in classes took in their entries in Finish. Starting one again would replace
            // it with a class holding only the profile's members.
            if (classes_.contains(name)) continue;
            EmulatedClass cls = Start(name);
            Finish(std::move(cls));
        }
        return std::move(classes_);
    }

  private:
    EmulatedClass Start(std::string name) {
        EmulatedClass cls;
        cls.name = std::move(name);
        return cls;
    }

    // Applies the profile's entry last, so it wins over built-in members, then freezes the class
    // as const and registers it. Changes have to be made before this call, as the map and the
    // capturing methods share the finished class.
    ClassPtr Finish(EmulatedClass cls,
                    std::map<std::string, NativeValue, std::less<>>* metrics = nullptr) {
        if (const auto entry = native_.find(cls.name); entry != native_.end())
            reader_.Apply(*entry, cls, metrics);
        auto finished = std::make_shared<const EmulatedClass>(std::move(cls));
        // Uses finished->name because cls has been moved from.
        classes_[finished->name] = finished;
        return finished;
    }

    const DeviceProfile& profile_;
    // Replaced by an empty object when the profile gives something else, so lookups and loops
    // simply find nothing.
    const Json native_;
    EntryReader reader_;
    EmulatedClasses classes_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Build
// ---------------------------------------------------------------------------------------------

bool NativeEmulation::ValueFromJson(const Json& json, NativeValue& out) {
    // Picks the Java type from how the number is written and its size. On failure it returns false
    // and leaves out unchanged, which callers rely on.
    if (json.is_null()) {
        out = std::monostate{};
    } else if (json.is_boolean()) {
        out = json.get<bool>();
    } else if (json.is_string()) {
        out = json.get<std::string>();
    } else if (json.is_number_unsigned()) {
        // Must be tested before is_number_integer, which is also true for unsigned numbers.
        // 2147483647 becomes an int, 2147483648 a long, and a value above the 64-bit signed
        // maximum is refused rather than wrapped.
        const auto v = json.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            out = static_cast<std::int32_t>(v);
        else if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            out = static_cast<std::int64_t>(v);
        else
            return false;
    } else if (json.is_number_integer()) {
        // Signed values, which include all negatives: -2147483648 still fits an int, -2147483649
        // becomes a long.
        const auto v = json.get<std::int64_t>();
        if (v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max()) {
            out = static_cast<std::int32_t>(v);
        } else {
            out = v;
        }
    } else if (json.is_number_float()) {
        // A fraction always gives a double, so 3.0 can be read as a float or double but not as an
        // int.
        out = json.get<double>();
    } else {
        return false;
    }
    return true;
}

// The class is shared but its default fields are copied, so setting a field on one object affects
// neither the class nor other objects. cls must not be null.
NativeObject NativeEmulation::MakeObject(const std::shared_ptr<const EmulatedClass>& cls) {
    auto instance = std::make_shared<NativeInstance>();
    instance->cls = cls;
    instance->fields = cls->fields;
    return NativeObject(std::move(instance));
}

EmulatedClasses NativeEmulation::Build(const DeviceProfile& profile,
                                       std::vector<std::string>& warnings) {
    // Off Android there are no classes at all, and the profile's native data is not read, so it
    // produces no warnings.
    if (profile.platform != RuntimePlatform::Android) return {};
    return Builder(profile, warnings).Run();
}

}  // namespace engine
