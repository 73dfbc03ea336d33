#include "services/analytics/Analytics.h"

#include <mutex>

namespace services::analytics {

namespace {

std::mutex& InstanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Analytics>& TheInstance() {
    static std::shared_ptr<Analytics> instance;
    return instance;
}

}  // namespace

void Analytics::SetInstance(std::shared_ptr<Analytics> instance) {
    std::shared_ptr<Analytics> previous;
    {
        std::lock_guard lock(InstanceMutex());
        previous = std::exchange(TheInstance(), std::move(instance));
    }
    // The previous one may flush and join its writer here: outside the lock.
    previous.reset();
}

std::shared_ptr<Analytics> Analytics::Instance() {
    std::lock_guard lock(InstanceMutex());
    return TheInstance();
}

}  // namespace services::analytics
