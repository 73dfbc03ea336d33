/*
 * Plays back fetch outcomes queued in advance, one per fetch, with no network, file or thread of
 * its own. StartFetch pairs each fetch with the next outcome and either ends it at once or, in
 * manual mode, parks it until FinishNextFetch; both ways lead through Finish. Activation copies
 * the fetched values over the active ones, which GetValue and GetAll place above the defaults. One
 * mutex guards the shared state, and pending tasks are ended after it is released, so a
 * continuation running at that point can call back in.
 */
#include "services/remoteconfig/ScriptedRemoteConfig.h"

#include <utility>

#include "engine/core/WallClock.h"

namespace services::remoteconfig {

ScriptedRemoteConfig::Outcome ScriptedRemoteConfig::Outcome::Succeed(Parameters parameters) {
    Outcome outcome;
    outcome.kind = Kind::Success;
    outcome.parameters = std::move(parameters);
    return outcome;
}

ScriptedRemoteConfig::Outcome ScriptedRemoteConfig::Outcome::Fail(std::string message) {
    Outcome outcome;
    outcome.kind = Kind::Error;
    outcome.message = std::move(message);
    return outcome;
}

// The message is derived from the same time that later appears in the fetch info, so the two
// agree.
ScriptedRemoteConfig::Outcome ScriptedRemoteConfig::Outcome::Throttle(engine::DateTime until) {
    Outcome outcome;
    outcome.kind = Kind::Throttled;
    outcome.throttledUntil = until;
    outcome.message = "throttled until " + until.ToString();
    return outcome;
}

ScriptedRemoteConfig::Outcome ScriptedRemoteConfig::Outcome::Cancel() {
    Outcome outcome;
    outcome.kind = Kind::Cancelled;
    outcome.message = "cancelled by the script";
    return outcome;
}

ScriptedRemoteConfig::ScriptedRemoteConfig(Completion completion) : completion_(completion) {}

void ScriptedRemoteConfig::ScriptFetch(Outcome outcome) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(outcome));
}

void ScriptedRemoteConfig::SetActive(Parameters parameters) {
    std::lock_guard lock(mutex_);
    active_ = std::move(parameters);
}

void ScriptedRemoteConfig::SetUnavailable(bool unavailable) {
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

void ScriptedRemoteConfig::SetActivationDeferred(bool deferred) {
    std::lock_guard lock(mutex_);
    activationDeferred_ = deferred;
}

bool ScriptedRemoteConfig::FinishNextFetch() {
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        // False tells the caller that no fetch was waiting. Fetches end in the order they were
        // started.
        if (pending_.empty()) return false;
        pending = std::move(pending_.front());
        pending_.pop_front();
    }
    Finish(std::move(pending));
    return true;
}

int ScriptedRemoteConfig::FinishActivations() {
    std::vector<TaskCompletion> ending;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the list under the lock, so activations deferred by a continuation
        // below wait for the next call.
        ending.swap(deferredActivations_);
        // Runs once per waiting task, but only the first can change anything. With three waiting,
        // the values are copied at most once and the method still returns 3.
        for (std::size_t i = 0; i < ending.size(); ++i) ActivateLocked();
    }
    for (auto& completion : ending) completion.SetCompleted();
    return static_cast<int>(ending.size());
}

std::size_t ScriptedRemoteConfig::pendingFetchCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

int ScriptedRemoteConfig::fetchCount() const {
    std::lock_guard lock(mutex_);
    return fetchCount_;
}

std::vector<std::optional<std::chrono::milliseconds>> ScriptedRemoteConfig::fetchExpirations()
    const {
    std::lock_guard lock(mutex_);
    return expirations_;
}

int ScriptedRemoteConfig::activationCount() const {
    std::lock_guard lock(mutex_);
    return activationCount_;
}

Defaults ScriptedRemoteConfig::defaults() const {
    std::lock_guard lock(mutex_);
    return defaults_;
}

std::vector<ConfigSettings> ScriptedRemoteConfig::settingsHistory() const {
    std::lock_guard lock(mutex_);
    return settingsHistory_;
}

Task ScriptedRemoteConfig::SetDefaultsAsync(Defaults defaults) {
    std::lock_guard lock(mutex_);
    defaultTexts_.clear();
    // The texts must be built before `defaults` is moved from on the next line. Both forms are
    // kept: the texts answer lookups, the originals are handed back by defaults().
    for (const auto& [key, value] : defaults) defaultTexts_.emplace(key, DefaultText(value));
    defaults_ = std::move(defaults);
    return Task::FromCompleted();
}

ConfigSettings ScriptedRemoteConfig::configSettings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

Task ScriptedRemoteConfig::SetConfigSettingsAsync(ConfigSettings settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    settingsHistory_.push_back(settings);
    return Task::FromCompleted();
}

Task ScriptedRemoteConfig::FetchAsync() {
    return StartFetch(std::nullopt);
}

Task ScriptedRemoteConfig::FetchAsync(std::chrono::milliseconds cacheExpiration) {
    return StartFetch(cacheExpiration);
}

Task ScriptedRemoteConfig::StartFetch(std::optional<std::chrono::milliseconds> expiration) {
    Pending pending;
    Task task = pending.completion.task();
    {
        std::lock_guard lock(mutex_);
        ++fetchCount_;
        // Recorded exactly as asked for, negative values included, with nullopt for the call
        // without an argument. It has no influence on the outcome.
        expirations_.push_back(expiration);
        if (script_.empty()) {
            // Running out of outcomes is an ordinary failed fetch, which shows up in the task and
            // the fetch info rather than as an exception from this call.
            pending.outcome = Outcome::Fail("nothing scripted");
        } else {
            pending.outcome = std::move(script_.front());
            script_.pop_front();
        }
        // The outcome is already taken from the script at this point, so parked fetches keep
        // theirs whatever is scripted later.
        if (completion_ == Completion::Manual) {
            pending_.push_back(std::move(pending));
            return task;
        }
    }
    Finish(std::move(pending));
    return task;
}

// First records the outcome under the lock, then ends the task without it. Keeping that order lets
// a continuation find the new fetch info. The mutex must not be held by the caller.
void ScriptedRemoteConfig::Finish(Pending pending) {
    const Outcome& outcome = pending.outcome;
    {
        std::lock_guard lock(mutex_);
        switch (outcome.kind) {
            case Outcome::Kind::Success:
                fetched_ = outcome.parameters;
                // Makes the next activation copy the values, even if they equal the active ones.
                // An end time left by an earlier throttle is not cleared by a success.
                fetchedActivated_ = false;
                info_.lastFetchStatus = LastFetchStatus::Success;
                info_.lastFetchFailureReason = FetchFailureReason::None;
                info_.failureMessage.clear();
                info_.fetchTime = engine::WallClock::UtcNow();
                break;
            case Outcome::Kind::Error:
                info_.lastFetchStatus = LastFetchStatus::Failure;
                info_.lastFetchFailureReason = FetchFailureReason::Error;
                info_.failureMessage = outcome.message;
                break;
            case Outcome::Kind::Throttled:
                info_.lastFetchStatus = LastFetchStatus::Failure;
                info_.lastFetchFailureReason = FetchFailureReason::Throttled;
                info_.failureMessage = outcome.message;
                // Only reported through Info: a later fetch is not refused because of it and
                // simply takes the next outcome.
                info_.throttledEndTime = outcome.throttledUntil;
                break;
            case Outcome::Kind::Cancelled:
                // Fetch info and fetched values stay as they were, matching the real client.
                break;
        }
    }
    switch (outcome.kind) {
        case Outcome::Kind::Success:
            pending.completion.SetCompleted();
            break;
        case Outcome::Kind::Error:
            pending.completion.SetFaulted(
                std::make_exception_ptr(FetchError(FetchFailureReason::Error, outcome.message)));
            break;
        case Outcome::Kind::Throttled:
            pending.completion.SetFaulted(std::make_exception_ptr(
                FetchError(FetchFailureReason::Throttled, outcome.message)));
            break;
        case Outcome::Kind::Cancelled:
            pending.completion.SetCancelled(outcome.message);
            break;
    }
}

// The caller must hold the mutex. Returns true only when values were copied, and then false until
// another fetch succeeds.
bool ScriptedRemoteConfig::ActivateLocked() {
    if (fetchedActivated_) return false;
    active_ = fetched_;
    fetchedActivated_ = true;
    return true;
}

Task ScriptedRemoteConfig::ActivateAsync() {
    TaskCompletion completion;
    {
        std::lock_guard lock(mutex_);
        // Counts the request itself, so deferred activations and those that change nothing are
        // included.
        ++activationCount_;
        if (activationDeferred_) {
            // The stored copy ends the task returned here. Switching deferral off later does not
            // release it; FinishActivations does.
            deferredActivations_.push_back(completion);
            return completion.task();
        }
        ActivateLocked();
    }
    completion.SetCompleted();
    return completion.task();
}

bool ScriptedRemoteConfig::Activate() {
    // Takes effect at once even while activation is deferred, and leaves the waiting tasks
    // waiting.
    std::lock_guard lock(mutex_);
    ++activationCount_;
    return ActivateLocked();
}

ConfigValue ScriptedRemoteConfig::GetValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // Thrown before any lookup, so while the service is unavailable even keys with a default
    // cannot be read. Fetching and activating do not check this flag.
    if (unavailable_) throw RemoteConfigError("the remote config service is not available");
    if (const auto found = active_.find(key); found != active_.end())
        return ConfigValue(found->first, found->second, ValueSource::Remote);
    if (const auto found = defaultTexts_.find(key); found != defaultTexts_.end())
        return ConfigValue(found->first, found->second, ValueSource::Default);
    return ConfigValue(std::string(key), {}, ValueSource::Static);
}

std::map<std::string, ConfigValue, std::less<>> ScriptedRemoteConfig::GetAll() const {
    std::lock_guard lock(mutex_);
    if (unavailable_) throw RemoteConfigError("the remote config service is not available");
    std::map<std::string, ConfigValue, std::less<>> all;
    // Same layering as in GetValue: active values are written second and replace defaults with the
    // same key.
    for (const auto& [key, text] : defaultTexts_)
        all[key] = ConfigValue(key, text, ValueSource::Default);
    for (const auto& [key, text] : active_) all[key] = ConfigValue(key, text, ValueSource::Remote);
    return all;
}

FetchInfo ScriptedRemoteConfig::Info() const {
    std::lock_guard lock(mutex_);
    FetchInfo info = info_;
    // Only parked fetches count as pending. One that FinishNextFetch has already taken out no
    // longer does, so its own continuation sees the recorded status unless others are still
    // waiting.
    if (!pending_.empty()) info.lastFetchStatus = LastFetchStatus::Pending;
    return info;
}

}  // namespace services::remoteconfig
