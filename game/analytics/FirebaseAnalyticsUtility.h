// FirebaseAnalyticsUtility: every analytics user property and event of the app, and the two
// measurements behind them (first start, accumulated foreground time).
//
// One long-lived component on its own scene object, made from the resource-store template
// "FirebaseAnalyticsUtility" by the start-up hook (RuntimeInitializer.h) before the first scene
// loads and kept across every scene load. A later instance destroys its own scene object
// (SingletonLookup::Awoken: Instance() is null until the first has awoken).
//
// Preference store (both texts, saved at once after each write):
//   "prefKeyFirstBootDateTimeUTCStr"  the first start as the decimal text of the UTC time's
//                                     64-bit binary form (ticks with bit 62 set); written once.
//   "prefKeyPlayTimeSeconds"          accumulated foreground seconds, signed 64-bit decimal.
// Foreground time runs in periods that begin at Awake or a resume and end at a pause or the
// quit; each end adds the whole seconds of the period since its beginning (truncated). A period
// ends once: a quit (or a second pause) while paused adds nothing, the time in the background
// is not play. The stored total saturates at the 64-bit limit.
// A stored text that does not read back as a number (only this class writes these keys, so
// that means a damaged store) counts as absent: play time restarts from 0 and the first start
// is written anew, rather than sending garbage or stopping.
//
// The service: services::analytics::Analytics::Instance(); when none is installed the calls go
// nowhere, the preference bookkeeping still happens.
//
// Threading: main thread only. Wall-clock readings come from engine::WallClock (UTC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "game/core/SingletonComponent.h"

namespace Tavrek::Helper::Firebase {

class FirebaseAnalyticsUtility
    : public engine::Cloneable<FirebaseAnalyticsUtility,
                               Fyndle17::SingletonComponent<FirebaseAnalyticsUtility,
                                                            Fyndle17::SingletonLookup::Awoken>> {
  public:
    FirebaseAnalyticsUtility() = default;
    FirebaseAnalyticsUtility(const FirebaseAnalyticsUtility&) = default;

    static constexpr std::string_view prefKeyFirstBootDateTimeUTCStr =
        "prefKeyFirstBootDateTimeUTCStr";
    static constexpr std::string_view prefKeyPlayTimeSeconds = "prefKeyPlayTimeSeconds";

    // Start-up user properties, sent once in this order by the start-up hook.
    void SetUserPropertyAppVersion();
    void SetUserPropertyAspectRatio();
    void SetUserPropertySinceFirstBoot();
    void SetUserPropertyPlayTime();

    // The review request's answer.
    void LogEventReviewRequestYes();
    void LogEventReviewRequestLater();
    void SetUserPropertyReviewRequestYes();
    void SetUserPropertyReviewRequestLater();
    void SetUserPropertyReviewRequestNever();

    // The tracking-permission dialog (status: 0 not determined, 1 restricted, 2 denied,
    // 3 authorized, -1 undefined).
    void LogEventATTDialogCallback(int32_t status);
    void SetUserPropertyATTStatus(int32_t status);
    void SetUserPropertyIOSVersion(float version);

    // The text sent for a tracking-permission status; anything unknown is "notDetermined".
    static std::string_view GetStatusString(int32_t status);

    // Beginning of the current foreground period (UTC), for inspection.
    engine::DateTime resumeDateTimeUTC() const { return resumeDateTimeUTC_; }
    std::string typeName() const override { return "FirebaseAnalyticsUtility"; }

  protected:
    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  private:
    void SavePlayTimeSeconds();

    engine::DateTime resumeDateTimeUTC_;
    // A foreground period is open (from Awake or a resume until the next pause).
    bool inForeground_ = true;
};

}  // namespace Tavrek::Helper::Firebase
