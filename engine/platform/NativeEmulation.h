// NativeEmulation: the classes NativeBridge answers with on a machine without a Java VM.
//
// For an Android device profile the emulation holds:
// 1. Built-in Android classes, with the values of the profile:
//      org.engine.player.PlayerActivity   static field currentActivity: the activity
//      android.app.Activity               getWindowManager(), getApplicationContext(),
//                                         getPackageManager(), getPackageName()
//      android.app.Application            (the application context) getApplicationContext(),
//                                         getPackageManager(), getPackageName()
//      android.view.WindowManager         getDefaultDisplay()
//      android.view.Display               getMetrics(DisplayMetrics): fills the metrics
//      android.util.DisplayMetrics        new: every field 0; fields density, scaledDensity,
//                                         xdpi, ydpi (float), densityDpi, widthPixels,
//                                         heightPixels (int)
//      android.content.pm.PackageManager  getPackageInfo(String name, int flags): the app's own
//                                         package only, else it raises NameNotFoundException
//      android.content.pm.PackageInfo     fields packageName, versionName (String),
//                                         versionCode (int)
//    The display's metrics are the profile's screen: widthPixels and heightPixels its size,
//    density and scaledDensity its density, densityDpi 160 x density rounded, xdpi and ydpi
//    its dpi. The package's versionName and versionCode are the profile's; the package name
//    is kDefaultPackageName unless the profile says otherwise (below).
// 2. The classes of the profile's "native" object, any name, such as an app's plug-ins:
//
//      "native": {
//        "<Java class name>": {
//          "staticFields":  { "<name>": <value>, ... },
//          "staticMethods": { "<name>": <result>, ... },
//          "fields":        { "<name>": <value>, ... },   // of every new object
//          "methods":       { "<name>": <result>, ... }   // instance methods
//        }, ...
//      }
//
//    A <value> is a JSON string (String), true/false (boolean), an integer (int, or long when
//    it does not fit an int), another number (double) or null. A <result> is what every call
//    of the method gives, whatever its arguments: a <value> (null: the method returns nothing),
//    {"returns": <value>}, or {"throws": "<message>"} for a method that raises. All four
//    groups are optional. Constructors take any arguments.
//    An entry whose name is a built-in class adds to it and overrides members of the same
//    name: "android.app.Activity": {"methods": {"getPackageName": "com.example.game"}} sets the
//    package name (getPackageInfo then knows that name). One exception: the "fields" of
//    "android.util.DisplayMetrics" are the display's metrics, what getMetrics writes (a new
//    metrics object still starts at 0, as on a device).
// Problems in the "native" object (an entry that is not an object, an unknown group, a value
// of an unsupported kind) are reported as warnings and the faulty part is left out.
//
// For any other platform the emulation is empty: there is no Java VM.
//
// Threading: building is a pure function of the profile; the classes are then main-thread
// data of NativeBridge.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"

namespace engine {

struct EmulatedClass {
    using StaticMethod = std::function<NativeValue(const NativeArgs& args)>;
    using Method = std::function<NativeValue(const NativeObject& self, const NativeArgs& args)>;
    // Runs on a new object after its fields are set; may check the arguments and raise.
    using Constructor = std::function<void(const NativeObject& self, const NativeArgs& args)>;

    std::string name;
    std::map<std::string, NativeValue, std::less<>> staticFields;
    std::map<std::string, StaticMethod, std::less<>> staticMethods;
    std::map<std::string, NativeValue, std::less<>> fields;
    std::map<std::string, Method, std::less<>> methods;
    Constructor constructor;
};

struct NativeInstance {
    std::shared_ptr<const EmulatedClass> cls;
    std::map<std::string, NativeValue, std::less<>> fields;
};

using EmulatedClasses = std::map<std::string, std::shared_ptr<const EmulatedClass>, std::less<>>;

struct NativeEmulation {
    static constexpr std::string_view kDefaultPackageName = "org.example.app";

    // The classes emulated for the profile; warnings collects the problems of its "native"
    // object.
    static EmulatedClasses Build(const DeviceProfile& profile, std::vector<std::string>& warnings);

    // The value of a JSON scalar as the emulation reads it; false when the kind is unsupported.
    static bool ValueFromJson(const nlohmann::json& json, NativeValue& out);

    // A new object of the class with the class's field values; its constructor is not run
    // (objects that emulated methods hand out).
    static NativeObject MakeObject(const std::shared_ptr<const EmulatedClass>& cls);
};

}  // namespace engine
