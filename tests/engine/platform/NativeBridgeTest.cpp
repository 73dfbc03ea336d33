/*
 * Exercises the bridge through which game code calls Java classes, here answered by an emulation
 * instead of a device. The applied DeviceProfile supplies the classes and values that FindClass(),
 * New() and CurrentActivity() lead to; a class registered by code goes before one from the
 * profile. Calls on those handles return typed values, are recorded for the log and the observer,
 * and raise NativeException when something is missing or of the wrong type. Bridge, application
 * and log are process-wide, so the fixture resets them around each test. The last test reads the
 * device profiles on disk.
 */
#include "engine/platform/NativeBridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/NativeEmulation.h"

namespace engine {
namespace {

// These names must equal the class keys in the profile text below, since FindClass() looks a class
// up by its full name.
constexpr const char* kAccessLog = "com.tavrek.util.TavrekAccessLogUtility";
constexpr const char* kShare = "com.tavrek.helper.LinePlatformUtility";
constexpr const char* kVibrator = "com.example.vibration.Vibrator";

// The three dpi values differ, 440 here and 438 and 437.5 in the native entries, so that a test
// can tell the profile's own value from its overrides.
DeviceProfile AndroidPhone() {
    DeviceProfile profile{.name = "phone",
                          .screenWidth = 1080,
                          .screenHeight = 2340,
                          .dpi = 440,
                          .density = 2.75f,
                          .platform = RuntimePlatform::Android,
                          .version = "1.0.3",
                          .versionCode = 12};
    // Each class entry groups its members by kind. A method's value is what it returns: null
    // stands for nothing, and an object with "throws" makes the call raise with that text.
    profile.native = nlohmann::json::parse(R"({
        "com.tavrek.util.TavrekAccessLogUtility": {
            "staticMethods": {"getUserId": "user-a", "getCountry": "JP"}
        },
        "com.tavrek.helper.LinePlatformUtility": {
            "methods": {"kickLineSend": null, "isLineReady": 1,
                        "kickTwitterFollow": {"throws": "no app to share to"}}
        },
        "com.example.vibration.Vibrator": {
            "staticFields": {"MAXIMUM": 500, "NAME": "buzz"},
            "staticMethods": {"vibrate": null}
        },
        "android.util.DisplayMetrics": {"fields": {"xdpi": 438, "ydpi": 437.5}},
        "android.app.Activity": {"methods": {"getPackageName": "com.example.game"}}
    })");
    return profile;
}

class NativeBridgeTest : public ::testing::Test {
  protected:
    // The profile goes in last, after the resets, and with the sink in place to catch any warnings
    // about it.
    void SetUp() override {
        Application::ResetToDefaults();
        NativeBridge::Reset();
        Log::SetEnabled(true);
        Log::ClearSinks();
        Log::AddSink(log_);
        Application::ApplyDeviceProfile(AndroidPhone());
    }
    void TearDown() override {
        NativeBridge::Reset();
        Application::ResetToDefaults();
        Log::ClearSinks();
        Log::SetEnabled(false);
    }

    // The message of the NativeException the call raises; fails the test when it raises none.
    static std::string Raised(const std::function<void()>& call) {
        // Only NativeException is caught here; any other exception leaves the function and fails
        // the test through the framework.
        try {
            call();
        } catch (const NativeException& e) {
            // A plain std::exception to whoever catches those.
            const std::exception& plain = e;
            return plain.what();
        }
        // Does not stop the test, but marks it as failed; the empty text returned next will not
        // contain what the caller looks for either.
        ADD_FAILURE() << "no NativeException";
        return {};
    }

    std::shared_ptr<CaptureSink> log_ = std::make_shared<CaptureSink>();
};

TEST_F(NativeBridgeTest, DisplayMetricsComeFromTheProfile) {
    NativeObject metrics = NativeBridge::New("android.util.DisplayMetrics");
    // As on a device, a new metrics object knows nothing until the display fills it.
    EXPECT_EQ(metrics.Get<float>("density"), 0.0f);
    EXPECT_EQ(metrics.Get<int>("widthPixels"), 0);

    NativeObject activity = NativeBridge::CurrentActivity();
    // getMetrics() returns nothing and writes into the object passed to it, so the values read
    // below come through the same handle as the zeros above.
    activity.Call<NativeObject>("getWindowManager")
        .Call<NativeObject>("getDefaultDisplay")
        .Call<void>("getMetrics", metrics);

    EXPECT_EQ(metrics.Get<float>("density"), 2.75f);
    EXPECT_EQ(metrics.Get<float>("scaledDensity"), 2.75f);
    EXPECT_EQ(metrics.Get<int>("densityDpi"), 440);
    EXPECT_EQ(metrics.Get<int>("widthPixels"), 1080);
    EXPECT_EQ(metrics.Get<int>("heightPixels"), 2340);
    // Overridden by the profile's entry; the integer 438 still reads as the float field it is.
    EXPECT_EQ(metrics.Get<float>("xdpi"), 438.0f);
    EXPECT_EQ(metrics.Get<float>("ydpi"), 437.5f);
}

TEST_F(NativeBridgeTest, PlugInValuesComeFromTheProfile) {
    NativeClass plugin = NativeBridge::FindClass(kAccessLog);
    EXPECT_EQ(plugin.name(), kAccessLog);
    EXPECT_EQ(plugin.CallStatic<std::string>("getUserId"), "user-a");
    EXPECT_EQ(plugin.CallStatic<std::string>("getCountry"), "JP");

    NativeClass vibrator = NativeBridge::FindClass(kVibrator);
    EXPECT_EQ(vibrator.GetStatic<int>("MAXIMUM"), 500);
    EXPECT_EQ(vibrator.GetStatic<std::string>("NAME"), "buzz");
    // The profile gives no parameter list, so isLineReady takes the activity without complaint and
    // still returns 1.
    EXPECT_EQ(NativeBridge::New(kShare).Call<int>("isLineReady", NativeBridge::CurrentActivity()),
              1);
}

TEST_F(NativeBridgeTest, TheVersionCodeComesThroughThePackageManager) {
    NativeObject context =
        NativeBridge::CurrentActivity().Call<NativeObject>("getApplicationContext");
    const auto packageName = context.Call<std::string>("getPackageName");
    EXPECT_EQ(packageName, "com.example.game");
    // The name must be that of the profile's own package; another one, such as com.other below,
    // raises NameNotFoundException.
    NativeObject info = context.Call<NativeObject>("getPackageManager")
                            .Call<NativeObject>("getPackageInfo", packageName, 0);
    EXPECT_EQ(info.Get<int>("versionCode"), 12);
    EXPECT_EQ(info.Get<std::string>("versionName"), "1.0.3");

    NativeObject manager = context.Call<NativeObject>("getPackageManager");
    EXPECT_NE(Raised([&] {
                  manager.Call<NativeObject>("getPackageInfo", std::string("com.other"), 0);
              }).find("NameNotFoundException: com.other"),
              std::string::npos);
}

TEST_F(NativeBridgeTest, ActionsAreRecordedInOrder) {
    std::vector<std::string> observed;
    NativeBridge::SetObserver([&](const NativeCall& call) { observed.push_back(Describe(call)); });
    // The observer is already in place, yet its list below begins with the new object: fetching
    // the activity is not recorded as a call, and neither is finding a class.
    NativeObject activity = NativeBridge::CurrentActivity();
    NativeBridge::ClearCalls();

    NativeBridge::New(kShare).Call<void>("kickLineSend", activity);
    NativeBridge::FindClass(kVibrator).CallStatic<void>("vibrate", 3);
    // 100L is kept as a 64-bit value and the 3 above as a 32-bit one, a difference that Describe()
    // shows by the L.
    NativeBridge::FindClass(kVibrator).CallStatic("vibrate", 100L);

    const std::vector<std::string> expected = {
        "new com.tavrek.helper.LinePlatformUtility()",
        "com.tavrek.helper.LinePlatformUtility.kickLineSend(<android.app.Activity>)",
        "com.example.vibration.Vibrator.vibrate(3)",
        "com.example.vibration.Vibrator.vibrate(100L)",
    };
    EXPECT_EQ(observed, expected);
    std::vector<std::string> logged;
    for (const NativeCall& call : NativeBridge::calls()) logged.push_back(Describe(call));
    EXPECT_EQ(logged, expected);

    const auto sends = NativeBridge::CallsTo(kShare, "kickLineSend");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].kind, NativeCall::Kind::Instance);
    ASSERT_EQ(sends[0].arguments.size(), 1u);
    // The argument is recorded as the object itself, not as text, so it can be compared by
    // identity.
    EXPECT_EQ(std::get<NativeObject>(sends[0].arguments[0]), activity);
    const auto vibrations = NativeBridge::CallsTo(kVibrator, "vibrate");
    ASSERT_EQ(vibrations.size(), 2u);
    EXPECT_EQ(vibrations[0].kind, NativeCall::Kind::Static);
    EXPECT_EQ(std::get<std::int32_t>(vibrations[0].arguments[0]), 3);
    EXPECT_EQ(std::get<std::int64_t>(vibrations[1].arguments[0]), 100);
}

TEST_F(NativeBridgeTest, FailuresRaiseAndNameWhatIsMissing) {
    // Made before the cases, so that a case using these objects raises through the call it names
    // and not while setting them up.
    NativeObject share = NativeBridge::New(kShare);
    NativeObject metrics = NativeBridge::New("android.util.DisplayMetrics");
    NativeObject display = NativeBridge::CurrentActivity()
                               .Call<NativeObject>("getWindowManager")
                               .Call<NativeObject>("getDefaultDisplay");
    // Each text in inMessage has to occur somewhere in the message, so the wording may change as
    // long as the names and types stay.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> inMessage;
    };
    // Conversions fail as well as lookups: kickLineSend returns nothing, which void accepts but a
    // String does not, and a float field is not cut down to an int. The null object raises too
    // instead of ignoring the call.
    const std::vector<Case> cases = {
        {"missing class",
         [] { NativeBridge::FindClass("com.example.Missing"); },
         {"com.example.Missing", "ClassNotFound"}},
        {"missing static method",
         [] { NativeBridge::FindClass(kAccessLog).CallStatic<std::string>("getName"); },
         {kAccessLog, "getName", "static method"}},
        {"an instance method called as static",
         [] { NativeBridge::FindClass(kShare).CallStatic<void>("kickLineSend"); },
         {kShare, "kickLineSend"}},
        {"missing method", [&] { share.Call<void>("kickFaxSend"); }, {kShare, "kickFaxSend"}},
        {"missing static field",
         [] { NativeBridge::FindClass(kVibrator).GetStatic<int>("MINIMUM"); },
         {kVibrator, "MINIMUM"}},
        {"missing field",
         [&] { metrics.Get<int>("depth"); },
         {"android.util.DisplayMetrics", "depth"}},
        {"missing field set",
         [&] { metrics.Set("depth", 1); },
         {"android.util.DisplayMetrics", "depth"}},
        {"a method that raises",
         [&] { share.Call<void>("kickTwitterFollow", NativeBridge::CurrentActivity()); },
         {kShare, "kickTwitterFollow", "no app to share to"}},
        {"a String asked for as an int",
         [] { NativeBridge::FindClass(kAccessLog).CallStatic<int>("getUserId"); },
         {kAccessLog, "getUserId", "String", "int"}},
        {"a float field asked for as an int",
         [&] { metrics.Get<int>("density"); },
         {"density", "float", "int"}},
        {"nothing asked for as a String",
         [&] { share.Call<std::string>("kickLineSend"); },
         {"kickLineSend", "nothing", "String"}},
        {"a call on the null object", [] { NativeObject().Call<void>("run"); }, {"run", "null"}},
        {"getMetrics without metrics",
         [&] { display.Call<void>("getMetrics", 5); },
         {"getMetrics", "DisplayMetrics", "int"}},
        {"an argument to a method that takes none",
         [] { NativeBridge::CurrentActivity().Call<NativeObject>("getWindowManager", 1); },
         {"getWindowManager", "no arguments"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = Raised(c.call);
        for (const std::string& part : c.inMessage)
            EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST_F(NativeBridgeTest, ACallThatRaisedIsRecordedWithItsError) {
    NativeObject share = NativeBridge::New(kShare);
    // Drops the record of New() above, so that the two failing calls are the only ones counted.
    NativeBridge::ClearCalls();
    EXPECT_THROW(share.Call<void>("kickTwitterFollow"), NativeException);
    // The class has no such method; a lookup that fails is recorded just like a method that
    // raises.
    EXPECT_THROW(share.Call<void>("kickFaxSend"), NativeException);
    const auto calls = NativeBridge::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].error.find("no app to share to"), std::string::npos);
    EXPECT_NE(calls[1].error.find("kickFaxSend"), std::string::npos);
    EXPECT_NE(Describe(calls[0]).find(" raised: "), std::string::npos);
}

TEST_F(NativeBridgeTest, ThereIsNoJavaOffAndroid) {
    for (RuntimePlatform platform : {RuntimePlatform::LinuxPlayer, RuntimePlatform::IPhonePlayer,
                                     RuntimePlatform::WindowsPlayer}) {
        SCOPED_TRACE(std::string(ToString(platform)));
        DeviceProfile profile = AndroidPhone();  // even with native values in it
        profile.platform = platform;
        Application::ApplyDeviceProfile(profile);
        // Availability follows the platform of the applied profile; its native entries make no
        // difference.
        EXPECT_FALSE(NativeBridge::available());
        EXPECT_NE(Raised([] { NativeBridge::FindClass(kAccessLog); }).find("no Java VM"),
                  std::string::npos);
        EXPECT_NE(Raised([] { NativeBridge::CurrentActivity(); }).find("no Java VM"),
                  std::string::npos);
        EXPECT_NE(
            Raised([] { NativeBridge::New("android.util.DisplayMetrics"); }).find("no Java VM"),
            std::string::npos);
    }
    // Nine attempts failed, three on each platform, and none is recorded, unlike a call that fails
    // on an existing object.
    EXPECT_TRUE(NativeBridge::calls().empty());
}

TEST_F(NativeBridgeTest, AChangedProfileChangesTheEmulation) {
    // Uses the first profile's emulation once, so that the second profile has to replace one
    // already in use.
    EXPECT_EQ(NativeBridge::FindClass(kAccessLog).CallStatic<std::string>("getCountry"), "JP");
    DeviceProfile other = AndroidPhone();
    other.native[kAccessLog]["staticMethods"]["getCountry"] = "US";
    other.versionCode = 13;
    Application::ApplyDeviceProfile(other);
    EXPECT_EQ(NativeBridge::FindClass(kAccessLog).CallStatic<std::string>("getCountry"), "US");
    NativeObject context = NativeBridge::CurrentActivity();
    // The package info follows too: 13 comes from the new versionCode, not from a native entry.
    EXPECT_EQ(
        context.Call<NativeObject>("getPackageManager")
            .Call<NativeObject>("getPackageInfo", context.Call<std::string>("getPackageName"), 0)
            .Get<int>("versionCode"),
        13);
}

TEST_F(NativeBridgeTest, TheDefaultsNeedNoNativeEntries) {
    DeviceProfile bare = AndroidPhone();
    // With no class entries the Android classes are still there; the plug-in class is gone, as the
    // last check shows.
    bare.native = nlohmann::json::object();
    Application::ApplyDeviceProfile(bare);
    NativeObject metrics = NativeBridge::New("android.util.DisplayMetrics");
    NativeObject activity = NativeBridge::CurrentActivity();
    activity.Call<NativeObject>("getWindowManager")
        .Call<NativeObject>("getDefaultDisplay")
        .Call<void>("getMetrics", metrics);
    // Falls back on the profile's dpi of 440, where the full profile overrides it with 438.
    EXPECT_EQ(metrics.Get<float>("xdpi"), 440.0f);
    EXPECT_EQ(activity.Call<std::string>("getPackageName"), NativeEmulation::kDefaultPackageName);
    EXPECT_THROW(NativeBridge::FindClass(kAccessLog), NativeException);
}

TEST_F(NativeBridgeTest, FaultyProfileEntriesAreLeftOutWithAWarning) {
    DeviceProfile profile = AndroidPhone();
    // A fault costs only the part it is in: this entry is dropped because it is no object, while
    // the class below keeps its good method.
    profile.native["com.example.Bad"] = 5;
    // Warned about here are a list and a table as values, a method entry with a second key beside
    // its result, and a group called constructors.
    profile.native["com.example.Partly"] = nlohmann::json::parse(R"({
        "staticMethods": {"good": 1, "list": [1, 2], "odd": {"returns": 1, "also": 2}},
        "staticFields": {"table": {"a": 1}},
        "constructors": {}
    })");
    // The field is an int, so 440.5 is refused; the line after it names a field that the class
    // does not have.
    profile.native["android.util.DisplayMetrics"]["fields"]["densityDpi"] = 440.5;
    profile.native["android.util.DisplayMetrics"]["fields"]["depth"] = 3;
    Application::ApplyDeviceProfile(profile);

    NativeClass partly = NativeBridge::FindClass("com.example.Partly");
    EXPECT_EQ(partly.CallStatic<int>("good"), 1);
    EXPECT_THROW(partly.CallStatic<int>("list"), NativeException);
    EXPECT_THROW(partly.CallStatic<int>("odd"), NativeException);
    // Read without asking for a type, the faulty field gives the empty value instead of raising.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(partly.GetStaticValue("table")));
    for (const char* path :
         {"native.com.example.Bad must be an object",
          "native.com.example.Partly.staticMethods.list",
          "native.com.example.Partly.staticMethods.odd",
          "native.com.example.Partly.staticFields.table", "native.com.example.Partly.constructors",
          "native.android.util.DisplayMetrics.fields.densityDpi",
          "native.android.util.DisplayMetrics.fields.depth"}) {
        EXPECT_TRUE(log_->Contains(LogLevel::Warning, path)) << path;
    }
    // The faulty override is left out: the profile's own value holds.
    NativeObject metrics = NativeBridge::New("android.util.DisplayMetrics");
    NativeBridge::CurrentActivity()
        .Call<NativeObject>("getWindowManager")
        .Call<NativeObject>("getDefaultDisplay")
        .Call<void>("getMetrics", metrics);
    EXPECT_EQ(metrics.Get<int>("densityDpi"), 440);
    // Built once per profile: asking again warns no more.
    const auto warnings = log_->entries().size();
    NativeBridge::FindClass("com.example.Partly");
    EXPECT_EQ(log_->entries().size(), warnings);
}

TEST_F(NativeBridgeTest, ARegisteredClassComesBeforeTheProfile) {
    // A class made of functions: static methods get the arguments, instance methods get the object
    // they were called on as well.
    EmulatedClass echo;
    echo.name = kAccessLog;
    echo.staticMethods["getUserId"] = [](const NativeArgs& args) {
        return NativeValue("echo of " + std::to_string(args.size()) + " arguments");
    };
    // The starting value for each new object, not a shared counter: the last check makes another
    // object and gets 1 again.
    echo.fields["count"] = std::int32_t{0};
    echo.methods["bump"] = [](const NativeObject& self, const NativeArgs&) {
        // self is a handle, so Set() through a const reference still changes the object behind it.
        self.Set("count", self.Get<int>("count") + 1);
        return NativeValue(self.Get<int>("count"));
    };
    NativeBridge::RegisterEmulatedClass(std::move(echo));

    NativeClass cls = NativeBridge::FindClass(kAccessLog);
    EXPECT_EQ(cls.CallStatic<std::string>("getUserId", 1, "two"), "echo of 2 arguments");
    // The profile's class is hidden entirely, not merged.
    EXPECT_THROW(cls.CallStatic<std::string>("getCountry"), NativeException);
    NativeObject counter = cls.New();
    // Copies the handle, not the object: one bump through each gives 1 and then 2.
    NativeObject sameCounter = counter;
    EXPECT_EQ(counter.Call<int>("bump"), 1);
    EXPECT_EQ(sameCounter.Call<long long>("bump"), 2);
    EXPECT_EQ(cls.New().Call<int>("bump"), 1);
}

TEST_F(NativeBridgeTest, ValuesConvertOnlyWhereJavaWould) {
    NativeClass vibrator = NativeBridge::FindClass(kVibrator);
    // An int widens to long, float and double.
    EXPECT_EQ(vibrator.GetStatic<long long>("MAXIMUM"), 500);
    EXPECT_EQ(vibrator.GetStatic<float>("MAXIMUM"), 500.0f);
    EXPECT_EQ(vibrator.GetStatic<double>("MAXIMUM"), 500.0);
    EXPECT_THROW(vibrator.GetStatic<bool>("MAXIMUM"), NativeException);
    EXPECT_THROW(vibrator.GetStatic<NativeObject>("MAXIMUM"), NativeException);
    // void takes any result.
    EXPECT_NO_THROW(NativeBridge::FindClass(kAccessLog).CallStatic<void>("getUserId"));
    // Objects keep their identity across reads.
    EXPECT_EQ(NativeBridge::CurrentActivity(), NativeBridge::CurrentActivity());
    // New() makes an object per call, while CurrentActivity() gives the same one again; equality
    // compares which object it is, not its class.
    EXPECT_NE(NativeBridge::New(kShare), NativeBridge::New(kShare));
    // The text keeps the type visible: f marks a float, a double shows a fraction even when whole,
    // and strings are quoted with their inner quotes escaped.
    EXPECT_EQ(Describe(NativeValue(2.75f)), "2.75f");
    EXPECT_EQ(Describe(NativeValue(2.0)), "2.0");
    EXPECT_EQ(Describe(NativeValue(std::string("a \"b\""))), "\"a \\\"b\\\"\"");
    EXPECT_EQ(Describe(NativeValue(NativeObject())), "null");
}

}  // namespace
}  // namespace engine

namespace {

// Every shipped device profile's native values read without a warning, and the Android ones
// answer the plug-in calls the game makes.
TEST(ShippedProfiles, NativeValuesReadCleanly) {
    namespace fs = std::filesystem;
    // Starts from this source file's own path and goes up three levels from tests/engine/platform
    // to reach devices, which lies beside tests.
    fs::path dir = fs::path(__FILE__).parent_path() / "../../../devices";
    int android = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto loaded = engine::LoadDeviceProfile(entry.path().string());
        ASSERT_TRUE(loaded.profile) << loaded.error;
        std::vector<std::string> warnings;
        engine::NativeEmulation::Build(*loaded.profile, warnings);
        // The message is evaluated only on failure, when there is at least one warning, so front()
        // is not called on an empty list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        // Other platforms have no Java VM to call; for them, reading without a warning is all that
        // is asked.
        if (loaded.profile->platform != engine::RuntimePlatform::Android) continue;
        // Counted so that a loop that met no Android profile cannot pass; adding such a profile to
        // the directory also means a new number below.
        ++android;
        engine::Application::ApplyDeviceProfile(*loaded.profile);
        // The applied profile outlives this reset: its classes are found right after it.
        engine::NativeBridge::Reset();
        auto logUtility = engine::NativeBridge::FindClass("com.tavrek.util.TavrekAccessLogUtility");
        EXPECT_FALSE(logUtility.CallStatic<std::string>("getUserId").empty());
        EXPECT_EQ(logUtility.CallStatic<std::string>("getCountry").size(), 2u);
        auto line = engine::NativeBridge::New("com.tavrek.helper.LinePlatformUtility");
        EXPECT_EQ(line.Call<int>("isLineReady", engine::NativeBridge::CurrentActivity()), 1);
    }
    // android-phone-en, android-phone-ja, android-phone-cutout-en, android-tablet-en.
    EXPECT_EQ(android, 4);
    // This test has no fixture, so it puts the shared state back itself.
    engine::Application::ResetToDefaults();
    engine::NativeBridge::Reset();
}

}  // namespace
