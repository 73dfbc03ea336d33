/*
 * Keeps the application's profile, settings and requests in one static State that the accessors
 * read and the setters change. Quit and OpenURL record what was asked, and only OpenURL acts
 * further, by calling a handler if one is set. Profile changes and resets are forwarded to Screen
 * so that both stay in step.
 */
#include "engine/platform/Application.h"

#include <utility>

#include "engine/platform/Screen.h"

namespace engine {
namespace {

struct State {
    DeviceProfile profile;
    int targetFrameRate = 60;
    std::vector<std::string> openedUrls;
    std::function<void(const std::string&)> openUrlHandler;
    bool quitRequested = false;
};

State& Shared() {
    static State state;
    return state;
}

}  // namespace

RuntimePlatform Application::platform() {
    return Shared().profile.platform;
}
SystemLanguage Application::systemLanguage() {
    return Shared().profile.systemLanguage;
}
const std::string& Application::version() {
    return Shared().profile.version;
}
int Application::versionCode() {
    return Shared().profile.versionCode;
}
const std::string& Application::deviceModel() {
    return Shared().profile.deviceModel;
}
const DeviceProfile& Application::deviceProfile() {
    return Shared().profile;
}

int Application::targetFrameRate() {
    return Shared().targetFrameRate;
}
void Application::SetTargetFrameRate(int framesPerSecond) {
    // Stored as given, zero and negative values included; the reader interprets them.
    Shared().targetFrameRate = framesPerSecond;
}

void Application::OpenURL(const std::string& url) {
    State& state = Shared();
    // Recorded before the handler runs, so the entry is there even if the handler throws or reads
    // openedUrls.
    state.openedUrls.push_back(url);
    if (state.openUrlHandler) {
        // A copy: the handler may replace itself while it runs.
        const auto handler = state.openUrlHandler;
        handler(url);
    }
}

const std::vector<std::string>& Application::openedUrls() {
    return Shared().openedUrls;
}
void Application::ClearOpenedUrls() {
    Shared().openedUrls.clear();
}

void Application::SetOpenUrlHandler(std::function<void(const std::string&)> handler) {
    Shared().openUrlHandler = std::move(handler);
}

void Application::Quit() {
    // Only sets a flag, so calling it again changes nothing; the flag stays set until
    // ResetToDefaults.
    Shared().quitRequested = true;
}
bool Application::quitRequested() {
    return Shared().quitRequested;
}

void Application::ApplyDeviceProfile(const DeviceProfile& profile) {
    // Assigns into the same object, so a reference obtained earlier from deviceProfile or version
    // shows the new values.
    Shared().profile = profile;
    Screen::ApplyDeviceProfile(profile);
}

void Application::ResetToDefaults() {
    // Assigning a fresh State resets every field at once, the quit flag included, and a field
    // added later is covered too.
    Shared() = State();
    Screen::ResetToDefaults();
}

}  // namespace engine
