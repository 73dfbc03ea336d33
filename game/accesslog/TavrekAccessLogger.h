// TavrekAccessLogger: tells the maker's web server that the app is in use, at most once an
// hour, with one HTTP GET.
//
// One long-lived component on the scene object "TavrekAccessLogger", made from the template of
// that name by the start-up hook (RuntimeInitializer.h) before the first scene loads; it keeps
// its object across scene loads. A send is tried on its first frame and on every return to the
// foreground (OnApplicationPause(false)); pausing does nothing.
//
// SendLog logs "SendLog" and sends when checkInterval allows it: the local time of the last
// send, stored under "prefKeySendLogInterval" as "yyyyMMddHHmmssfff" (wall clock, local), is
// missing, unreadable, or at least 60 minutes back. A clock set back puts the stored time in
// the future, so nothing goes until the clock passes it by 60 minutes again. The time is
// stored (and the store saved) when the send is decided, so a failed request counts as a send.
//
// The request: the language address (the maker's site + "/apps_settings/and/ad/Fyndle17JP" on
// a Japanese device, ".../Fyndle17EN" on every other) + "?" + user id + "&" + country + "&" +
// version code, the three values from AccessLoggerPlatformUtility inserted unchanged. The
// site is BuildSettings::makerSiteUrl; the phone and pad addresses of other builds are kept
// beside it, but this build sends to the Android ones on every platform.
//
// The answer only reaches the debug log: the full address before sending, then either the
// network error's text or "Response Code:" + the status and the body. The request has a time-out
// of 10 s, counted on the engine's real time as well as given to the HTTP client, so a run on
// the manual clock times out at the same frame every time; a time-out, whichever side sees it
// first, is logged as kTimeoutText. The routine waits frame by frame and never blocks a frame.
//
// Failures never reach the game: when the native values cannot be read (no Java VM off
// Android, no plug-in, a plug-in that throws) the routine logs why and ends without a request.
// The build setting accessLog (BuildSettings::accessLog) false, or an empty maker's site, turns
// the access log off: SendLog only logs, nothing is stored or sent.
//
// Threading: main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace Tavrek::Helper::TavrekAccessLogger {

class TavrekAccessLogger : public engine::Cloneable<TavrekAccessLogger> {
  public:
    static constexpr std::string_view dateTimeStrFormat = "yyyyMMddHHmmssfff";
    // Minutes between two sends, at least.
    static constexpr double sendLogInterval = 60;
    static constexpr std::string_view prefKeySendLogInterval = "prefKeySendLogInterval";
    static constexpr std::string_view kTimeoutText = "Timed out after 10 s";

    // Where this device sends: kAndroidAdFlagURL_JP on a Japanese device, kAndroidAdFlagURL_EN
    // otherwise.
    static std::string LanguageAddress();
    // False when the build setting or an empty site turns the access log off.
    static bool Enabled();

    void SendLog();
    engine::Routine _SendLog();

    std::string typeName() const override { return "TavrekAccessLogger"; }

  protected:
    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

  private:
    static constexpr int CONNECTION_TIMEOUT = 10;

    // The maker's site (BuildSettings::makerSiteUrl) and the addresses below it. Read from the
    // settings at each use: they are fixed for a run, and tests change them between runs. The
    // phone and pad addresses belong to the maker's iOS builds and are not used here.
    static std::string BASE_URL();
    static std::string kPhoneAdFlagURL_JP();
    static std::string kPhoneAdFlagURL_EN();
    static std::string kPadAdFlagURL_JP();
    static std::string kPadAdFlagURL_EN();
    static std::string kAndroidAdFlagURL_JP();
    static std::string kAndroidAdFlagURL_EN();

    bool checkInterval();
    static bool isJP();
};

}  // namespace Tavrek::Helper::TavrekAccessLogger
