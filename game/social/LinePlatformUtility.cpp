/*
 * Wraps the Android plug-in so that a failing bridge call is logged and never reaches the button
 * code as a NativeException. The share and follow actions differ only in the method name they give
 * Kick, while isLineReady makes its own call because it needs the result.
 */
#include "game/social/LinePlatformUtility.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"

namespace Tavrek::Helper::Line {

engine::NativeObject LinePlatformUtility::getCurrentActivity() {
    return engine::NativeBridge::CurrentActivity();
}

engine::NativeObject LinePlatformUtility::getAndroidUtility() {
    return engine::NativeBridge::New(kClassName);
}

bool LinePlatformUtility::isJP() {
    // Compares the engine's name for the language, so the spelling must match exactly.
    return engine::ToString(engine::Application::systemLanguage()) == "Japanese";
}

bool LinePlatformUtility::isLineReady() {
    if (!isJP()) return false;
    try {
        const engine::NativeObject utility = getAndroidUtility();
        // Any number other than 1 means not ready. The activity is fetched inside the try block,
        // so a failure there is handled like one in the plug-in.
        return utility.Call<int>("isLineReady", getCurrentActivity()) == 1;
    } catch (const engine::NativeException& e) {
        // The plug-in could not answer; let the caller offer LINE anyway.
        engine::Log::Info(std::string("LinePlatformUtility: isLineReady failed, taken as ready: ") +
                          e.what());
        return true;
    }
}

// The name must match the plug-in's method exactly; a wrong one shows up only in the log.
void LinePlatformUtility::Kick(std::string_view method) {
    try {
        const engine::NativeObject utility = getAndroidUtility();
        utility.Call<void>(method, getCurrentActivity());
    } catch (const engine::NativeException& e) {
        engine::Log::Info(std::string("LinePlatformUtility: ") + std::string(method) +
                          " failed: " + e.what());
    }
}

void LinePlatformUtility::KickLineSend() {
    Kick("kickLineSend");
}
void LinePlatformUtility::KickCopySentence() {
    Kick("kickCopySentence");
}
void LinePlatformUtility::KickLineAddFriend() {
    Kick("kickLineAddFriend");
}
void LinePlatformUtility::KickTwitterFollow() {
    Kick("kickTwitterFollow");
}
void LinePlatformUtility::KickFaceBookFollow() {
    Kick("kickFaceBookFollow");
}
void LinePlatformUtility::KickInstagramFollow() {
    Kick("kickInstagramFollow");
}

}  // namespace Tavrek::Helper::Line
