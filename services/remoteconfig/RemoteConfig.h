// RemoteConfig: remotely tunable values with local defaults (the service's interface).
//
// The app registers a default for every key it reads, fetches the remote document once per
// run, activates what was fetched and reads typed values:
//
//     auto config = services::remoteconfig::RemoteConfig::Instance();   // may be empty
//     config->SetDefaultsAsync({{"Banner_on", true}, {"Interstitial_startCount", int64_t{3}}});
//     config->FetchAsync().ContinueWith([config](const services::Task& task) {
//         // on the worker thread that finished the fetch
//         if (config->Info().lastFetchStatus == LastFetchStatus::Success) config->ActivateAsync();
//         engine::MainThread::Post([] { /* go on in the game */ });
//     });
//     bool banner = true;
//     try { banner = config->GetValue("Banner_on").BooleanValue(); } catch (const
//     RemoteConfigError&) {}
//
// Values: GetValue gives the activated remote value of a key, else its default, else a static
// value (ConfigValue.h has the sources and the conversion table). Fetched values change
// nothing that GetValue returns until they are activated. Backends keep what was activated
// (and what was fetched but not yet activated) across runs.
//
// Fetching: FetchAsync() uses the settings' minimum fetch interval as the cache expiration;
// FetchAsync(expiration) uses the given one (zero: always go to the source). A fetch whose
// last success is younger than the expiration completes at once from that success, without
// reaching the source. A fetch while the server's throttle time (throttledEndTime) has not
// passed faults with reason Throttled, whatever the expiration. Every fetch task ends exactly
// once: Completed, Faulted (a FetchError saying why) or Cancelled (the service shut down),
// and its continuations run on the thread that ends it, which is not the main thread.
//
// Fetch info (Info()): lastFetchStatus is Pending while some fetch has been started and not
// ended; otherwise the outcome of the latest fetch to end that was not cancelled (NoFetchYet
// before any, in this run or a kept earlier one). A fetch completed from the last success
// counts as a Success. The numbers of LastFetchStatus and FetchFailureReason are fixed (the
// game logs by them).
//
// The process-wide instance: the app installs the backend it runs with (SetInstance); game
// code asks Instance(), which is empty when no service is installed ("the service is not
// available": read the defaults).
//
// Threading: every member may be called from any thread; backends lock their state.
// Errors: nothing here throws except the typed reads of ConfigValue (ConversionError) and a
// backend's GetValue when the service is unavailable (RemoteConfigError); everything else
// ends up in a task's state and in Info().
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"
#include "services/remoteconfig/ConfigDocument.h"
#include "services/remoteconfig/ConfigValue.h"
#include "services/remoteconfig/Task.h"

namespace services::remoteconfig {

using Defaults = std::map<std::string, DefaultValue, std::less<>>;

struct ConfigSettings {
    // Bounds a whole fetch, connection included; 0 or less means the default.
    int64_t fetchTimeoutMs = 30'000;
    // The cache expiration of FetchAsync() without an argument.
    int64_t minimumFetchIntervalMs = 12 * 60 * 60 * 1000;
    // On: FetchAsync() ignores the minimum fetch interval (every fetch reaches the source).
    // The server's throttle still holds.
    bool developerMode = false;
};

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2, NoFetchYet = 3 };
enum class FetchFailureReason { None = 0, Throttled = 1, Error = 2 };

std::string_view ToString(LastFetchStatus status);
std::string_view ToString(FetchFailureReason reason);

struct FetchInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::NoFetchYet;
    // Of the latest fetch to end; None unless it failed.
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    // Why it failed, for logs; empty unless it failed.
    std::string failureMessage;
    // When the fetched values were fetched (UTC); empty before any successful fetch.
    std::optional<engine::DateTime> fetchTime;
    // Until when the server asked not to be asked again (UTC); empty when it never did.
    std::optional<engine::DateTime> throttledEndTime;
};

// The fault of a fetch task.
class FetchError : public RemoteConfigError {
  public:
    FetchError(FetchFailureReason reason, const std::string& message)
        : RemoteConfigError(message), reason_(reason) {}
    FetchFailureReason reason() const { return reason_; }

  private:
    FetchFailureReason reason_;
};

class RemoteConfig {
  public:
    virtual ~RemoteConfig() = default;

    // Replaces every default. Takes effect before it returns; the task is already completed.
    virtual Task SetDefaultsAsync(Defaults defaults) = 0;

    virtual ConfigSettings configSettings() const = 0;
    // Takes effect before it returns (fetches already running keep their time-out); the task
    // is already completed.
    virtual Task SetConfigSettingsAsync(ConfigSettings settings) = 0;

    virtual Task FetchAsync() = 0;
    virtual Task FetchAsync(std::chrono::milliseconds cacheExpiration) = 0;

    // Makes the latest fetched values the active ones. The asynchronous form finishes after the
    // fetches started before it; Activate does it now and tells whether anything was activated.
    virtual Task ActivateAsync() = 0;
    virtual bool Activate() = 0;

    virtual ConfigValue GetValue(std::string_view key) const = 0;
    // Every key with a default or an active remote value.
    virtual std::map<std::string, ConfigValue, std::less<>> GetAll() const = 0;

    virtual FetchInfo Info() const = 0;

    static void SetInstance(std::shared_ptr<RemoteConfig> instance);
    static std::shared_ptr<RemoteConfig> Instance();
};

}  // namespace services::remoteconfig
