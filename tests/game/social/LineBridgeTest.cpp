// The social-sharing bridge against the emulated plug-in: which plug-in method each button
// reaches and with what, the LINE readiness answer, and that plug-in failures stay inside.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/NativeEmulation.h"
#include "game/social/LineController.h"
#include "game/social/LinePlatformUtility.h"

namespace {

using engine::NativeBridge;
using engine::NativeCall;
using engine::NativeObject;
using Tavrek::Helper::Line::LineController;
using Tavrek::Helper::Line::LinePlatformUtility;

// Drives LineController against a Java class emulated from a device profile and judges it by the
// calls the bridge records. Phone and WorkingPlugin describe a device and its plug-in, Use makes
// that device current with an empty call record, and MakeController supplies the object whose
// handlers are then run from one table. The application profile and the bridge are global, so the
// fixture resets both around a test, and Use has to come before the calls being examined. Together
// the tests separate three outcomes: a call that succeeds, a bridge failure that is recorded and
// swallowed, and a foreign exception that passes through.
const std::string kPlugin(LinePlatformUtility::kClassName);

// The same six names as in kHandlers below, and the two must stay in step. A method missing here
// would not exist in the working plug-in, and its handler's call would be recorded with an error.
const std::vector<std::string> kKickMethods = {"kickLineSend",       "kickCopySentence",
                                               "kickLineAddFriend",  "kickTwitterFollow",
                                               "kickFaceBookFollow", "kickInstagramFollow"};

// The profile of an Android phone in the given language whose plug-in entry is the given JSON
// (null: the app has no plug-in class at all).
engine::DeviceProfile Phone(engine::SystemLanguage language, const nlohmann::json& plugin,
                            engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
    engine::DeviceProfile profile{
        .name = "phone", .platform = platform, .systemLanguage = language};
    profile.native = nlohmann::json::object();
    // For null the key is left out rather than stored as null, because a later test uses
    // contains() to tell whether the plug-in class exists.
    if (!plugin.is_null()) profile.native[kPlugin] = plugin;
    return profile;
}

// A plug-in whose every button method returns nothing and whose readiness answer is given.
nlohmann::json WorkingPlugin(const nlohmann::json& readiness = 1) {
    nlohmann::json methods = nlohmann::json::object();
    for (const std::string& m : kKickMethods) methods[m] = nullptr;
    // The answer may be any JSON value: a number, a string of the wrong type, or an object with
    // "throws" that makes the method raise.
    methods["isLineReady"] = readiness;
    return {{"methods", methods}};
}

std::vector<std::string> Described(const std::vector<NativeCall>& calls) {
    std::vector<std::string> out;
    for (const NativeCall& c : calls) out.push_back(engine::Describe(c));
    return out;
}

class LineBridgeTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::ResetToDefaults();
        NativeBridge::Reset();
    }
    void TearDown() override {
        // Bridge and profile are undone before the base fixture goes, so an emulated class or a
        // foreign platform cannot leak into the next test.
        NativeBridge::Reset();
        engine::Application::ResetToDefaults();
        EngineTest::TearDown();
    }

    void Use(const engine::DeviceProfile& profile) {
        engine::Application::ApplyDeviceProfile(profile);
        // The bridge is reset after the profile is applied, so it starts over with the new device
        // in place. Clearing the record then makes later counts start from zero.
        NativeBridge::Reset();
        NativeBridge::ClearCalls();
    }

    // The controller on its own canvas object, hidden as the title scene builds it.
    LineController& MakeController() {
        // Called once per case in the loops below, so canvases from earlier cases remain in the
        // main scene. They do no harm to the counts, since a case runs the handlers of its own
        // controller alone.
        engine::SceneObject& canvas = main->CreateObject("CanvasLine");
        auto& controller = canvas.AddComponent<LineController>();
        canvas.SetActive(false);
        return controller;
    }
};

using Handler = void (LineController::*)();
// Pairs a button handler, as a pointer to member, with the plug-in method it must reach, so that
// one loop can cover all the buttons.
struct HandlerCase {
    Handler handler;
    const char* method;
};
const std::vector<HandlerCase> kHandlers = {
    {&LineController::ActionLineSend, "kickLineSend"},
    {&LineController::ActionCopySentence, "kickCopySentence"},
    {&LineController::ActionLineAddFriend, "kickLineAddFriend"},
    {&LineController::ActionTwitterFollow, "kickTwitterFollow"},
    {&LineController::ActionFaceBookFollow, "kickFaceBookFollow"},
    {&LineController::ActionInstagramFollow, "kickInstagramFollow"},
};

TEST_F(LineBridgeTest, OpenAndCloseShowAndHideTheControllersOwnObject) {
    LineController& controller = MakeController();
    engine::SceneObject& canvas = controller.sceneObject();
    // A bystander: it must still be active at the end, which shows that closing hides the
    // controller's object and not its neighbours.
    engine::SceneObject& other = main->CreateObject("Other");
    ASSERT_FALSE(canvas.activeSelf());

    controller.ActionOpen();
    EXPECT_TRUE(canvas.activeSelf());
    // Opening twice must leave the canvas open, so the action sets the state and does not toggle
    // it.
    controller.ActionOpen();
    EXPECT_TRUE(canvas.activeSelf());
    controller.ActionClose();
    EXPECT_FALSE(canvas.activeSelf());
    EXPECT_TRUE(other.activeSelf());
}

TEST_F(LineBridgeTest, EachHandlerCallsItsMethodOnANewObjectWithTheActivity) {
    // An English phone on purpose: the sharing buttons work in any language, and only the
    // readiness answer depends on Japanese.
    Use(Phone(engine::SystemLanguage::English, WorkingPlugin()));
    LineController& controller = MakeController();
    // Taken after Use, because the bridge is reset there. Its record is cleared again for each
    // handler, so this call cannot disturb the expected two.
    const NativeObject activity = NativeBridge::CurrentActivity();
    ASSERT_FALSE(activity.isNull());

    for (const HandlerCase& c : kHandlers) {
        SCOPED_TRACE(c.method);
        NativeBridge::ClearCalls();
        (controller.*c.handler)();

        // A press makes a fresh plug-in object and then calls one method on it. For the first
        // handler the second entry is the class name followed by
        // ".kickLineSend(<android.app.Activity>)".
        const std::vector<std::string> expected = {
            "new " + kPlugin + "()",
            kPlugin + "." + c.method + "(<android.app.Activity>)",
        };
        const std::vector<NativeCall> calls = NativeBridge::calls();
        EXPECT_EQ(Described(calls), expected);
        // Stops here if the count is wrong, as the checks below index both calls.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].kind, NativeCall::Kind::Construct);
        EXPECT_TRUE(calls[0].arguments.empty());
        EXPECT_EQ(calls[1].kind, NativeCall::Kind::Instance);
        EXPECT_TRUE(calls[1].error.empty()) << calls[1].error;
        ASSERT_EQ(calls[1].arguments.size(), 1u);
        // The type is tested first because std::get throws on the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<NativeObject>(calls[1].arguments[0]));
        // The description shows just the class of the argument; this proves it is the current
        // activity itself.
        EXPECT_EQ(std::get<NativeObject>(calls[1].arguments[0]), activity);
    }
    // The canvas is left as it was.
    EXPECT_FALSE(controller.sceneObject().activeSelf());
}

TEST_F(LineBridgeTest, ReadinessFollowsLanguageAndThePluginsAnswer) {
    using engine::SystemLanguage;
    struct Case {
        const char* what;
        engine::DeviceProfile profile;
        bool ready;
        size_t readinessCalls;  // calls of "isLineReady" the bridge saw
    };
    // Outside Japanese the answer is false and the plug-in is not asked. In Japanese it is false
    // only when the plug-in returns a number other than 1, such as 0 or 2; raising, a String, a
    // missing method or a missing class all count as ready. The iPhone row has a plug-in that
    // would answer 2, so its true shows that the platform check came first. A call that raises or
    // finds no method is still recorded, hence the count of 1 in those rows.
    const std::vector<Case> cases = {
        {"Japanese, plug-in answers 1", Phone(SystemLanguage::Japanese, WorkingPlugin(1)), true, 1},
        {"Japanese, plug-in answers 2", Phone(SystemLanguage::Japanese, WorkingPlugin(2)), false,
         1},
        {"Japanese, plug-in answers 0", Phone(SystemLanguage::Japanese, WorkingPlugin(0)), false,
         1},
        {"Japanese, plug-in raises",
         Phone(SystemLanguage::Japanese, WorkingPlugin({{"throws", "LINE is not installed"}})),
         true, 1},
        {"Japanese, plug-in answers a String", Phone(SystemLanguage::Japanese, WorkingPlugin("1")),
         true, 1},
        {"Japanese, method missing",
         Phone(SystemLanguage::Japanese, {{"methods", {{"kickLineSend", nullptr}}}}), true, 1},
        {"Japanese, no plug-in class", Phone(SystemLanguage::Japanese, nullptr), true, 0},
        {"Japanese, not Android",
         Phone(SystemLanguage::Japanese, WorkingPlugin(2), engine::RuntimePlatform::IPhonePlayer),
         true, 0},
        {"English, plug-in answers 1", Phone(SystemLanguage::English, WorkingPlugin(1)), false, 0},
        {"English, plug-in raises",
         Phone(SystemLanguage::English, WorkingPlugin({{"throws", "LINE is not installed"}})),
         false, 0},
        {"Chinese, plug-in answers 1", Phone(SystemLanguage::Chinese, WorkingPlugin(1)), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.profile);
        LineController& controller = MakeController();
        EXPECT_EQ(controller.isLineReady(), c.ready);
        const auto readiness = NativeBridge::CallsTo(kPlugin, "isLineReady");
        EXPECT_EQ(readiness.size(), c.readinessCalls);
        // Some rows expect no call, so the arguments are looked at only when there is one.
        if (!readiness.empty()) {
            ASSERT_EQ(readiness[0].arguments.size(), 1u);
            EXPECT_EQ(std::get<NativeObject>(readiness[0].arguments[0]),
                      NativeBridge::CurrentActivity());
        }
        // Not Japanese: the bridge is not touched at all, not even to make the object.
        if (c.profile.systemLanguage != SystemLanguage::Japanese) {
            EXPECT_TRUE(NativeBridge::calls().empty());
        }
        // Depends on the system language alone, whatever the platform or the plug-in.
        EXPECT_EQ(LinePlatformUtility::isJP(),
                  c.profile.systemLanguage == SystemLanguage::Japanese);
    }
}

TEST_F(LineBridgeTest, APluginFailureLeavesAPressWithoutEffect) {
    using engine::SystemLanguage;
    struct Case {
        const char* what;
        engine::DeviceProfile profile;
    };
    nlohmann::json raising = nlohmann::json::object();
    for (const std::string& m : kKickMethods)
        raising["methods"][m] = {{"throws", "no app to share to"}};
    const std::vector<Case> cases = {
        {"methods missing", Phone(SystemLanguage::Japanese, {{"methods", {{"isLineReady", 1}}}})},
        {"methods raise", Phone(SystemLanguage::Japanese, raising)},
        {"no plug-in class", Phone(SystemLanguage::Japanese, nullptr)},
        {"not Android",
         Phone(SystemLanguage::Japanese, WorkingPlugin(), engine::RuntimePlatform::LinuxPlayer)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.profile);
        LineController& controller = MakeController();
        // Opened first, so that the check after a press can show that a failing call does not
        // close the canvas.
        controller.ActionOpen();
        for (const HandlerCase& h : kHandlers) {
            SCOPED_TRACE(h.method);
            // Cleared for each handler, so that the attempt counted below belongs to this press.
            NativeBridge::ClearCalls();
            EXPECT_NO_THROW((controller.*h.handler)());
            EXPECT_TRUE(controller.sceneObject().activeSelf());
            // Where the plug-in object could be made, the method was tried and its failure
            // recorded by the bridge.
            const auto tried = NativeBridge::CallsTo(kPlugin, h.method);
            // The first two cases get as far as calling the method and leave one record with an
            // error. With no class, or on another platform, the method is not reached and nothing
            // is recorded for it.
            if (c.profile.platform == engine::RuntimePlatform::Android &&
                c.profile.native.contains(kPlugin)) {
                ASSERT_EQ(tried.size(), 1u);
                EXPECT_FALSE(tried[0].error.empty());
            } else {
                EXPECT_TRUE(tried.empty());
            }
        }
    }
}

TEST_F(LineBridgeTest, OnlyTheBridgesOwnFailuresAreSwallowed) {
    Use(Phone(engine::SystemLanguage::Japanese, WorkingPlugin()));
    engine::EmulatedClass broken;
    broken.name = kPlugin;
    for (const std::string& m : kKickMethods)
        broken.methods[m] = [](const NativeObject&,
                               const engine::NativeArgs&) -> engine::NativeValue {
            // A C++ exception from inside the method body, unlike the "throws" entries of a
            // profile, which the bridge turns into a recorded error. The handlers must let this
            // one through, so that a genuine fault is not hidden as a failed share.
            throw std::runtime_error("out of memory");
        };
    // Registered after Use, because the bridge is reset there. The expected exceptions show that
    // this class is used in place of the one in the profile.
    NativeBridge::RegisterEmulatedClass(broken);
    LineController& controller = MakeController();
    for (const HandlerCase& h : kHandlers) {
        SCOPED_TRACE(h.method);
        EXPECT_THROW((controller.*h.handler)(), std::runtime_error);
    }
}

// The Android profiles the app ships with carry the plug-in: the buttons reach it, and LINE
// counts as ready only on the Japanese one.
TEST_F(LineBridgeTest, ShippedAndroidProfilesCarryThePlugin) {
    namespace fs = std::filesystem;
    // Three levels up from tests/game/social is the project root, so the profiles are found from
    // the location of this source and not from a copied test folder.
    const fs::path dir = fs::path(__FILE__).parent_path() / "../../../devices";
    struct Case {
        const char* file;
        bool ready;
    };
    for (const Case& c : {Case{"android-phone-ja.json", true}, Case{"android-phone-en.json", false},
                          Case{"android-tablet-en.json", false}}) {
        SCOPED_TRACE(c.file);
        auto loaded = engine::LoadDeviceProfile((dir / c.file).string());
        // The profile is dereferenced from here on, so a failed load has to end the test with the
        // loader's message.
        ASSERT_TRUE(loaded.profile) << loaded.error;
        std::vector<std::string> warnings;
        // Built here for its warnings alone: a profile entry the emulation complains about fails
        // the test before any button is tried.
        engine::NativeEmulation::Build(*loaded.profile, warnings);
        EXPECT_TRUE(warnings.empty());
        Use(*loaded.profile);
        LineController& controller = MakeController();
        EXPECT_EQ(controller.isLineReady(), c.ready);
        // All six are pressed before anything is counted, with no clearing in between. One call
        // per method therefore also shows that no handler reaches another one's method.
        for (const HandlerCase& h : kHandlers) (controller.*h.handler)();
        for (const HandlerCase& h : kHandlers) {
            SCOPED_TRACE(h.method);
            const auto calls = NativeBridge::CallsTo(kPlugin, h.method);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_TRUE(calls[0].error.empty()) << calls[0].error;
        }
    }
}

}  // namespace
