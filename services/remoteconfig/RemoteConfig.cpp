/*
 * Gives fetch statuses and failure reasons their words for messages, and keeps the process-wide
 * service through ServiceInstance, to which both static methods pass their calls.
 */
#include "services/remoteconfig/RemoteConfig.h"

#include <utility>

#include "services/ServiceInstance.h"

namespace services::remoteconfig {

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
    // A number outside the enumerators ends here and reads as if no fetch had taken place.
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
    ServiceInstance<RemoteConfig>::Set(std::move(instance));
}

// The pointer is returned by value, so a caller's copy keeps its service alive even if another one
// is installed meanwhile.
std::shared_ptr<RemoteConfig> RemoteConfig::Instance() {
    return ServiceInstance<RemoteConfig>::Get();
}

}  // namespace services::remoteconfig
