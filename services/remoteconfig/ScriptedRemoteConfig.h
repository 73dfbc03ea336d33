// ScriptedRemoteConfig: the in-memory test backend of RemoteConfig, for the game's tests.
//
// Nothing reaches a network or a file. A test scripts what each fetch ends with, in order
// (ScriptFetch); a fetch with nothing scripted faults with reason Error ("nothing scripted").
// Outcomes: Succeed(values) makes the values the fetched ones (GetValue sees them only after
// activation); Fail(message) and Throttle(until) fault the task with a FetchError and set the
// fetch info as the real client would; Cancel() cancels the task and leaves the info alone.
//
// When fetches end:
//   Completion::Immediate  inside FetchAsync, so continuations run on the caller's thread
//                          before FetchAsync returns;
//   Completion::Manual     when the test calls FinishNextFetch(), on the thread that calls it
//                          (a test may call it from a std::thread of its own to play the
//                          worker); until then the info reads Pending.
// Activation: ActivateAsync activates at once, unless SetActivationDeferred(true), in which
// case it waits for FinishActivations() (to show readers that run before activation ends).
//
// Recorded for assertions: the defaults and settings set, each fetch's cache expiration
// (empty for FetchAsync()), the number of activations asked for.
// SetUnavailable(true) makes GetValue and GetAll throw RemoteConfigError ("the service is not
// available").
//
// Threading: any thread; one lock. Continuations run outside it.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "services/remoteconfig/RemoteConfig.h"

namespace services::remoteconfig {

class ScriptedRemoteConfig final : public RemoteConfig {
  public:
    enum class Completion { Immediate, Manual };

    struct Outcome {
        enum class Kind { Success, Error, Throttled, Cancelled };
        Kind kind = Kind::Success;
        Parameters parameters;
        std::string message;
        engine::DateTime throttledUntil;

        static Outcome Succeed(Parameters parameters);
        static Outcome Fail(std::string message);
        static Outcome Throttle(engine::DateTime until);
        static Outcome Cancel();
    };

    explicit ScriptedRemoteConfig(Completion completion = Completion::Immediate);

    // --- scripting -----------------------------------------------------------------------
    void ScriptFetch(Outcome outcome);
    // As if an earlier run had activated these values.
    void SetActive(Parameters parameters);
    void SetUnavailable(bool unavailable);
    void SetActivationDeferred(bool deferred);
    // Ends the oldest fetch still running (Manual); false when none is.
    bool FinishNextFetch();
    // Ends every deferred activation; the number ended.
    int FinishActivations();

    // --- recorded ------------------------------------------------------------------------
    std::size_t pendingFetchCount() const;
    int fetchCount() const;
    std::vector<std::optional<std::chrono::milliseconds>> fetchExpirations() const;
    int activationCount() const;
    Defaults defaults() const;
    std::vector<ConfigSettings> settingsHistory() const;

    // --- RemoteConfig --------------------------------------------------------------------
    Task SetDefaultsAsync(Defaults defaults) override;
    ConfigSettings configSettings() const override;
    Task SetConfigSettingsAsync(ConfigSettings settings) override;
    Task FetchAsync() override;
    Task FetchAsync(std::chrono::milliseconds cacheExpiration) override;
    Task ActivateAsync() override;
    bool Activate() override;
    ConfigValue GetValue(std::string_view key) const override;
    std::map<std::string, ConfigValue, std::less<>> GetAll() const override;
    FetchInfo Info() const override;

  private:
    struct Pending {
        TaskCompletion completion;
        Outcome outcome;
    };
    Task StartFetch(std::optional<std::chrono::milliseconds> expiration);
    void Finish(Pending pending);
    bool ActivateLocked();

    const Completion completion_;
    mutable std::mutex mutex_;
    std::deque<Outcome> script_;
    std::deque<Pending> pending_;
    std::vector<TaskCompletion> deferredActivations_;
    bool unavailable_ = false;
    bool activationDeferred_ = false;

    Defaults defaults_;
    Parameters defaultTexts_;
    ConfigSettings settings_;
    std::vector<ConfigSettings> settingsHistory_;
    Parameters active_;
    Parameters fetched_;
    bool fetchedActivated_ = true;
    FetchInfo info_;
    int fetchCount_ = 0;
    std::vector<std::optional<std::chrono::milliseconds>> expirations_;
    int activationCount_ = 0;
};

}  // namespace services::remoteconfig
