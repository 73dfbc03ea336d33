/*
 * Forwards both static calls to ServiceInstance<Analytics>, which holds the process-wide backend;
 * SetInstance gives its reference away.
 */
#include "services/analytics/Analytics.h"

#include <utility>

#include "services/ServiceInstance.h"

namespace services::analytics {

void Analytics::SetInstance(std::shared_ptr<Analytics> instance) {
    ServiceInstance<Analytics>::Set(std::move(instance));
}

std::shared_ptr<Analytics> Analytics::Instance() {
    return ServiceInstance<Analytics>::Get();
}

}  // namespace services::analytics
