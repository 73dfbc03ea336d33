/*
 * Sends a small HTTP GET with user, country and version values to the maker's site when the
 * component starts and each time the app resumes, limited by a minimum interval kept in the
 * preferences. Both triggers go through SendLog, which checks the build settings first, then
 * checkInterval, and only then starts the _SendLog routine. The routine polls the request once a
 * frame, and its result goes to the log and nowhere else.
 */
#include "game/helper/accesslog/TavrekAccessLogger.h"

#include <array>
#include <cstddef>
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
#include "game/core/BuildSettings.h"
#include "game/helper/accesslog/AccessLoggerPlatformUtility.h"

namespace Tavrek::Helper::TavrekAccessLogger {

namespace {

// The paths below the maker's site, in the order of TavrekAccessLogger::Address.
constexpr std::array<std::string_view, 6> kPaths = {
    "/apps_settings/ipn/ad/Fyndle17JP",    "/apps_settings/ipn/ad/Fyndle17EN",
    "/apps_settings/ipa/ad/Fyndle17PadJP", "/apps_settings/ipa/ad/Fyndle17PadEN",
    "/apps_settings/and/ad/Fyndle17JP",    "/apps_settings/and/ad/Fyndle17EN",
};

}  // namespace

// An empty site gives an empty address instead of a bare path. The enum value is the index into
// kPaths, so the two orders must match: value 4 picks the fifth path. An index past the table
// makes at() throw.
std::string TavrekAccessLogger::AddressOf(Address address) {
    const std::string& site = Fyndle17::BuildSettings::Current().makerSiteUrl;
    if (site.empty()) return {};
    return site + std::string(kPaths.at(static_cast<std::size_t>(address)));
}

std::string TavrekAccessLogger::LanguageAddress() {
    return AddressOf(isJP() ? Address::AndroidJP : Address::AndroidEN);
}

// The site is checked as well as the switch, because without it the request URL would start at the
// question mark.
bool TavrekAccessLogger::Enabled() {
    const Fyndle17::BuildSettings& settings = Fyndle17::BuildSettings::Current();
    return settings.accessLog && !settings.makerSiteUrl.empty();
}

bool TavrekAccessLogger::isJP() {
    return engine::Application::systemLanguage() == engine::SystemLanguage::Japanese;
}

void TavrekAccessLogger::Awake() { engine::KeepAcrossLoads(sceneObject()); }

void TavrekAccessLogger::Start() { SendLog(); }

void TavrekAccessLogger::OnApplicationPause(bool paused) {
    if (!paused) SendLog();
}

void TavrekAccessLogger::SendLog() {
    engine::Log::Info("SendLog");
    if (!Enabled()) {
        engine::Log::Info("TavrekAccessLogger: the access log is off in this build");
        return;
    }
    if (checkInterval()) StartRoutine(_SendLog());
}

// A yes also records the current time as the last send, so call this only when a request is to
// follow. The time is stored before the request runs, so an attempt that fails or times out uses
// up the interval too.
bool TavrekAccessLogger::checkInterval() {
    const std::string stored = engine::Prefs::GetString(prefKeySendLogInterval);
    const engine::DateTime now = engine::WallClock::Now();
    if (!stored.empty()) {
        const std::optional<engine::DateTime> last =
            engine::DateTime::ParseExact(stored, dateTimeStrFormat, engine::DateTimeKind::Local);
        // A stored text that does not parse counts as no earlier send, so the log goes out and the
        // entry is rewritten.
        if (last && engine::TotalMinutes(now - *last) < sendLogInterval) return false;
    }
    // Written in the same format that ParseExact reads above; the two must change together.
    engine::Prefs::SetString(prefKeySendLogInterval, now.Format(dateTimeStrFormat));
    engine::Prefs::Save();
    return true;
}

engine::Routine TavrekAccessLogger::_SendLog() {
    std::string url;
    try {
        const std::string address = LanguageAddress();
        const std::string user = AccessLoggerPlatformUtility::AccesslogIdv2();
        const std::string version = AccessLoggerPlatformUtility::AccesslogApp();
        const std::string country = AccessLoggerPlatformUtility::AccesslogCtry();
        url = address + "?" + user + "&" + country + "&" + version;
    } catch (const engine::NativeException& e) {
        engine::Log::Info(std::string("TavrekAccessLogger: no access-log values on this device, nothing sent: ") +
                          e.what());
        co_return;
    }
    engine::Log::Info(url);

    const engine::HttpRequest request = engine::HttpRequest::Get(url, CONNECTION_TIMEOUT);
    const double sentAt = engine::Time::realtimeSinceStartup();
    // The wait has its own deadline besides the time-out given to the request. Whichever ends it
    // first, the same time-out text is logged.
    while (!request.IsDone()) {
        // Dropping the request when the routine ends cancels the transfer.
        if (engine::Time::realtimeSinceStartup() - sentAt >= CONNECTION_TIMEOUT) {
            engine::Log::Info(std::string(kTimeoutText));
            co_return;
        }
        co_await engine::NextFrame{};
    }
    if (request.isNetworkError()) {
        engine::Log::Info(request.errorKind() == engine::HttpErrorKind::Timeout ? std::string(kTimeoutText)
                                                                                 : request.error());
        co_return;
    }
    engine::Log::Info("Response Code:" + std::to_string(request.responseCode()));
    engine::Log::Info(request.body());
}

}  // namespace Tavrek::Helper::TavrekAccessLogger
