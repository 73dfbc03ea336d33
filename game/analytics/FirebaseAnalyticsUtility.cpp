/*
 * Sends the app's analytics properties and events and keeps the two stored measurements behind
 * some of them. Awake or a resume opens a foreground period; a pause or the quit closes it through
 * SavePlayTimeSeconds, which adds it to the stored total and sends the new value. The total lives
 * in the preference store and is read back for each use, so no copy in memory can go stale.
 * Sending goes through two small helpers that look the service up on each call and skip it when
 * there is none.
 */
#include "game/analytics/FirebaseAnalyticsUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "engine/core/WallClock.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "services/analytics/Analytics.h"

namespace Tavrek::Helper::Firebase {

namespace {

using Self = FirebaseAnalyticsUtility;

void SetUserProperty(std::string_view name, std::string_view value) {
    if (auto analytics = services::analytics::Analytics::Instance())
        analytics->SetUserProperty(name, value);
}

void LogEvent(std::string_view name, const services::analytics::EventParameters& parameters = {}) {
    if (auto analytics = services::analytics::Analytics::Instance())
        analytics->LogEvent(name, parameters);
}

// The stored total; a text that is not a number counts as nothing stored yet.
int64_t StoredPlayTimeSeconds() {
    const std::string text = engine::Prefs::GetString(Self::prefKeyPlayTimeSeconds, "0");
    return engine::ParseInt64(text).value_or(0);
}

// Truncates toward zero into a 32-bit count; out-of-range spans (a damaged first-boot time far
// in the past or future) saturate instead of overflowing.
int32_t TruncateToInt32(double value) {
    // Converting a double outside the int32_t range is undefined behaviour, so both limits are
    // tested before the cast. For example 1.9 gives 1, -1.9 gives -1 and 3e9 gives 2147483647.
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

}  // namespace

void FirebaseAnalyticsUtility::Awake() {
    SingletonComponent::Awake();
    // The base class decides which instance is the live one; a later duplicate stops here and
    // opens no period.
    if (Instance() != this) return;
    resumeDateTimeUTC_ = engine::WallClock::UtcNow();
}

void FirebaseAnalyticsUtility::OnApplicationPause(bool paused) {
    // A duplicate may still get this call; without the test it would add a period of its own to
    // the shared total.
    if (Instance() != this) return;
    if (paused) {
        if (!inForeground_) return;
        SavePlayTimeSeconds();
        inForeground_ = false;
    } else {
        // The beginning moves to now, so the time spent in the background is left out of the next
        // period.
        resumeDateTimeUTC_ = engine::WallClock::UtcNow();
        inForeground_ = true;
    }
}

void FirebaseAnalyticsUtility::OnApplicationQuit() {
    if (Instance() != this || !inForeground_) return;
    SavePlayTimeSeconds();
    inForeground_ = false;
}

// Adds the open period to the stored total. The beginning of the period is not moved, so a second
// call would count the same seconds again; callers prevent that by testing inForeground_ first and
// clearing it afterwards. With 100 stored and 59.9 seconds elapsed, the period is 59 and the new
// total 159.
void FirebaseAnalyticsUtility::SavePlayTimeSeconds() {
    const int64_t stored = StoredPlayTimeSeconds();
    const double elapsed = engine::TotalSeconds(engine::WallClock::UtcNow() - resumeDateTimeUTC_);
    // A device clock set back makes the period negative; it then adds nothing rather than
    // taking away play time already counted.
    const int64_t period = elapsed > 0.0 ? static_cast<int64_t>(std::trunc(elapsed)) : 0;
    engine::Prefs::SetString(prefKeyPlayTimeSeconds,
                             engine::FormatInt(engine::SaturatingAdd(stored, period)));
    engine::Prefs::Save();
    // Comes after the write because it reads the total back from the store.
    SetUserPropertyPlayTime();
}

void FirebaseAnalyticsUtility::SetUserPropertyPlayTime() {
    const int64_t seconds = StoredPlayTimeSeconds();
    // Whole minutes only: 159 seconds are sent as 2.
    const int64_t minutes = seconds / 60;
    SetUserProperty("play_time_minutes", engine::FormatInt(minutes));
    engine::Log::Info("play_time_secs:" + engine::FormatInt(seconds));
    engine::Log::Info("play_time_minutes:" + engine::FormatInt(minutes));
}

void FirebaseAnalyticsUtility::SetUserPropertySinceFirstBoot() {
    const std::string stored = engine::Prefs::GetString(prefKeyFirstBootDateTimeUTCStr, "");
    std::optional<engine::DateTime> firstBoot;
    if (!stored.empty()) {
        if (const auto binary = engine::ParseInt64(stored))
            firstBoot = engine::DateTime::FromBinary(*binary);
    }
    int32_t days = 0;
    int32_t minutes = 0;
    // An absent text and an unreadable one both leave firstBoot empty, and both properties are
    // then sent as 0.
    if (!firstBoot) {
        // First start (or a stored text that no longer reads as a time: start counting again).
        engine::Prefs::SetString(prefKeyFirstBootDateTimeUTCStr,
                                 engine::FormatInt(engine::WallClock::UtcNow().ToBinary()));
        engine::Prefs::Save();
    } else {
        // Each value is the whole span in its own unit, not a remainder: 36 hours after the first
        // start gives 1 day and 2160 minutes. A clock set back before the first start gives
        // negative values.
        days = TruncateToInt32(engine::TotalDays(engine::WallClock::UtcNow() - *firstBoot));
        minutes = TruncateToInt32(engine::TotalMinutes(engine::WallClock::UtcNow() - *firstBoot));
    }
    SetUserProperty("since_first_boot_days", engine::FormatInt(days));
    SetUserProperty("since_first_boot_minutes", engine::FormatInt(minutes));
    engine::Log::Info("since_first_boot_days:" + engine::FormatInt(days));
    engine::Log::Info("since_first_boot_minutes:" + engine::FormatInt(minutes));
}

void FirebaseAnalyticsUtility::SetUserPropertyAspectRatio() {
    const int height = engine::Screen::height();
    // Avoids a division by zero; the property is then not sent at all. A screen of 1080 by 1920
    // gives 0.5625.
    if (height == 0) return;
    const float ratio = static_cast<float>(engine::Screen::width()) / static_cast<float>(height);
    SetUserProperty("aspect_ratio", engine::FormatFloat(ratio));
}

void FirebaseAnalyticsUtility::SetUserPropertyAppVersion() {
    SetUserProperty("app_version", engine::Application::version());
}

void FirebaseAnalyticsUtility::LogEventReviewRequestYes() {
    LogEvent("review_request_yes");
}
void FirebaseAnalyticsUtility::LogEventReviewRequestLater() {
    LogEvent("review_request_later");
}
void FirebaseAnalyticsUtility::SetUserPropertyReviewRequestYes() {
    SetUserProperty("review_request", "yes");
}
void FirebaseAnalyticsUtility::SetUserPropertyReviewRequestLater() {
    SetUserProperty("review_request", "later");
}
void FirebaseAnalyticsUtility::SetUserPropertyReviewRequestNever() {
    SetUserProperty("review_request", "never");
}

void FirebaseAnalyticsUtility::LogEventATTDialogCallback(int32_t status) {
    LogEvent("ATTDialogCallback", {{"att_status", std::string(GetStatusString(status))}});
}

void FirebaseAnalyticsUtility::SetUserPropertyATTStatus(int32_t status) {
    SetUserProperty("current_att_status", GetStatusString(status));
}

void FirebaseAnalyticsUtility::SetUserPropertyIOSVersion(float version) {
    SetUserProperty("ios_version", engine::FormatFloat(version));
}

// The views point at string literals, so they stay valid for the whole run. Status 0 has no case
// of its own and shares the default with unknown values.
std::string_view FirebaseAnalyticsUtility::GetStatusString(int32_t status) {
    switch (status) {
        case 1:
            return "restricted";
        case 2:
            return "denied";
        case 3:
            return "authorized";
        case -1:
            return "undefined";
        default:
            return "notDetermined";
    }
}

}  // namespace Tavrek::Helper::Firebase
