#include "services/remoteconfig/RemoteConfig.h"

#include <mutex>
#include <utility>

namespace services::remoteconfig {

namespace {

std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<RemoteConfig>& TheInstance() {
    static std::shared_ptr<RemoteConfig> instance;
    return instance;
}

}  // namespace

std::string_view ToString(LastFetchStatus status) {
    switch (status) {
        case LastFetchStatus::Success:
            return "success";
        case LastFetchStatus::Failure:
            return "failure";
        case LastFetchStatus::Pending:
            return "pending";
        case LastFetchStatus::NoFetchYet:
            return "no fetch yet";
    }
    return "no fetch yet";
}

std::string_view ToString(FetchFailureReason reason) {
    switch (reason) {
        case FetchFailureReason::None:
            return "none";
        case FetchFailureReason::Throttled:
            return "throttled";
        case FetchFailureReason::Error:
            return "error";
    }
    return "none";
}

void RemoteConfig::SetInstance(std::shared_ptr<RemoteConfig> instance) {
    std::shared_ptr<RemoteConfig> previous;
    {
        std::lock_guard lock(InstanceMutex());
        previous = std::exchange(TheInstance(), std::move(instance));
    }
    // The previous one may shut down here (joining its worker): outside the lock.
    previous.reset();
}

std::shared_ptr<RemoteConfig> RemoteConfig::Instance() {
    std::lock_guard lock(InstanceMutex());
    return TheInstance();
}

}  // namespace services::remoteconfig
