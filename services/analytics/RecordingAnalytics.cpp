/*
 * Stores calls in one vector guarded by one mutex. DoLogEvent and DoSetUserProperty build a Call,
 * have it checked and append it, while the queries scan the vector under the same lock and return
 * copies or counts. The mutex is not recursive, so a method that holds it must not call another
 * public method here; that is why each query reads calls_ directly.
 */
#include "services/analytics/RecordingAnalytics.h"

#include "engine/core/Log.h"
#include "services/analytics/Validation.h"

namespace services::analytics {

// Returns a copy, so the result stays usable while other threads add calls or Clear runs.
std::vector<RecordingAnalytics::Call> RecordingAnalytics::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordingAnalytics::Call> RecordingAnalytics::events() const {
    std::lock_guard lock(mutex_);
    std::vector<Call> events;
    for (const Call& call : calls_)
        if (call.valid && call.kind == Call::Kind::Event) events.push_back(call);
    return events;
}

std::size_t RecordingAnalytics::eventCount(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Call& call : calls_)
        if (call.valid && call.kind == Call::Kind::Event && call.name == name) ++count;
    return count;
}

std::optional<std::string> RecordingAnalytics::userProperty(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // Scans from the newest call, so the first match is the latest value. A refused set is passed
    // over: a valid "1.0" followed by an invalid value still gives "1.0".
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->valid && it->kind == Call::Kind::UserProperty && it->name == name) return it->value;
    return std::nullopt;
}

std::vector<std::string> RecordingAnalytics::userPropertyOrder() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Call& call : calls_)
        if (call.valid && call.kind == Call::Kind::UserProperty) names.push_back(call.name);
    return names;
}

void RecordingAnalytics::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void RecordingAnalytics::DoLogEvent(std::string_view name, const EventParameters& parameters) {
    Call call;
    call.kind = Call::Kind::Event;
    call.name = std::string(name);
    call.params = parameters;
    // Checking and logging come before the lock, which is held just for the append. Calls racing
    // on several threads are therefore ordered by when they reach the lock.
    call.invalidReason = CheckEvent(name, parameters);
    call.valid = call.invalidReason.empty();
    if (!call.valid) engine::Log::Warning("analytics: event dropped: " + call.invalidReason);
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

void RecordingAnalytics::DoSetUserProperty(std::string_view name, std::string_view value) {
    Call call;
    call.kind = Call::Kind::UserProperty;
    call.name = std::string(name);
    call.value = std::string(value);
    call.invalidReason = CheckUserProperty(name, value);
    call.valid = call.invalidReason.empty();
    if (!call.valid)
        engine::Log::Warning("analytics: user property dropped: " + call.invalidReason);
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

}  // namespace services::analytics
