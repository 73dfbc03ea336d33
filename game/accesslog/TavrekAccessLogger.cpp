/*
 * Sends an access-log GET request when the object starts and when the app returns from a pause,
 * unless the last attempt is too recent. SendLog checks the build's switch, then checkInterval,
 * and only then starts the _SendLog routine, which gathers the platform values, sends the request
 * and waits for it frame by frame. The time of the last attempt lives in the prefs, so the
 * interval also holds across runs of the app. A missing platform value, a timeout or a network
 * error is logged and ends the routine.
 */
#include "game/accesslog/TavrekAccessLogger.h"

#include <optional>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/HttpRequest.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Prefs.h"
#include "game/accesslog/AccessLoggerPlatformUtility.h"
#include "game/core/BuildSettings.h"

namespace Tavrek::Helper::TavrekAccessLogger {

std::string TavrekAccessLogger::BASE_URL() {
    return Fyndle17::BuildSettings::Current().makerSiteUrl;
}
std::string TavrekAccessLogger::kPhoneAdFlagURL_JP() {
    return BASE_URL() + "/apps_settings/ipn/ad/Fyndle17JP";
}
std::string TavrekAccessLogger::kPhoneAdFlagURL_EN() {
    return BASE_URL() + "/apps_settings/ipn/ad/Fyndle17EN";
}
std::string TavrekAccessLogger::kPadAdFlagURL_JP() {
    return BASE_URL() + "/apps_settings/ipa/ad/Fyndle17PadJP";
}
std::string TavrekAccessLogger::kPadAdFlagURL_EN() {
    return BASE_URL() + "/apps_settings/ipa/ad/Fyndle17PadEN";
}
std::string TavrekAccessLogger::kAndroidAdFlagURL_JP() {
    return BASE_URL() + "/apps_settings/and/ad/Fyndle17JP";
}
std::string TavrekAccessLogger::kAndroidAdFlagURL_EN() {
    return BASE_URL() + "/apps_settings/and/ad/Fyndle17EN";
}

std::string TavrekAccessLogger::LanguageAddress() {
    // Any system language other than Japanese gets the EN address.
    return isJP() ? kAndroidAdFlagURL_JP() : kAndroidAdFlagURL_EN();
}

bool TavrekAccessLogger::Enabled() {
    const Fyndle17::BuildSettings& settings = Fyndle17::BuildSettings::Current();
    // An empty site URL also turns the log off, since the addresses built on it would be bare
    // paths without a host.
    return settings.accessLog && !settings.makerSiteUrl.empty();
}

bool TavrekAccessLogger::isJP() {
    return engine::Application::systemLanguage() == engine::SystemLanguage::Japanese;
}

void TavrekAccessLogger::Awake() {
    engine::KeepAcrossLoads(sceneObject());
}

void TavrekAccessLogger::Start() {
    SendLog();
}

void TavrekAccessLogger::OnApplicationPause(bool paused) {
    if (!paused) SendLog();
}

void TavrekAccessLogger::SendLog() {
    engine::Log::Info("SendLog");
    if (!Enabled()) {
        engine::Log::Info("TavrekAccessLogger: the access log is off in this build");
        return;
    }
    // The switch is tested before this call because checkInterval writes the prefs whenever it
    // returns true.
    if (checkInterval()) StartRoutine(_SendLog());
}

bool TavrekAccessLogger::checkInterval() {
    const std::string stored = engine::Prefs::GetString(prefKeySendLogInterval);
    const engine::DateTime now = engine::WallClock::Now();
    if (!stored.empty()) {
        const std::optional<engine::DateTime> last =
            engine::DateTime::ParseExact(stored, dateTimeStrFormat, engine::DateTimeKind::Local);
        // The difference is in minutes. A missing or unreadable stamp counts as due, so the log is
        // sent and the stamp replaced.
        if (last && engine::TotalMinutes(now - *last) < sendLogInterval) return false;
    }
    // The stamp is stored before the request goes out, so a failed attempt also uses up the
    // interval, and a quick pause and resume cannot start a second request while the first is
    // under way.
    engine::Prefs::SetString(prefKeySendLogInterval, now.Format(dateTimeStrFormat));
    engine::Prefs::Save();
    return true;
}

engine::Routine TavrekAccessLogger::_SendLog() {
    std::string url;
    // The bridge calls sit together in this block, so one missing value means that nothing is
    // sent; the stamp already written stays.
    try {
        const std::string address = LanguageAddress();
        const std::string user = AccessLoggerPlatformUtility::AccesslogIdv2();
        const std::string version = AccessLoggerPlatformUtility::AccesslogApp();
        const std::string country = AccessLoggerPlatformUtility::AccesslogCtry();
        // The values stand bare, without parameter names, so their order carries the meaning:
        // user, country, version.
        url = address + "?" + user + "&" + country + "&" + version;
    } catch (const engine::NativeException& e) {
        engine::Log::Info(
            std::string("TavrekAccessLogger: no access-log values on this device, nothing sent: ") +
            e.what());
        co_return;
    }
    engine::Log::Info(url);

    const engine::HttpRequest request = engine::HttpRequest::Get(url, CONNECTION_TIMEOUT);
    const double sentAt = engine::Time::realtimeSinceStartup();
    // The same limit is given to the request and checked here; whichever notices first, the log
    // shows the same timeout text.
    while (!request.IsDone()) {
        // Dropping the request when the routine ends cancels the transfer.
        if (engine::Time::realtimeSinceStartup() - sentAt >= CONNECTION_TIMEOUT) {
            engine::Log::Info(std::string(kTimeoutText));
            co_return;
        }
        co_await engine::NextFrame{};
    }
    if (request.isNetworkError()) {
        engine::Log::Info(request.errorKind() == engine::HttpErrorKind::Timeout
                              ? std::string(kTimeoutText)
                              : request.error());
        co_return;
    }
    engine::Log::Info("Response Code:" + std::to_string(request.responseCode()));
    engine::Log::Info(request.body());
}

}  // namespace Tavrek::Helper::TavrekAccessLogger
