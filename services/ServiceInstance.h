// ServiceInstance: the process-wide instance of one service interface (analytics, remote
// configuration, ads), shared by the services so that each holds it the same way.
//
//     void Analytics::SetInstance(std::shared_ptr<Analytics> a) {
//     ServiceInstance<Analytics>::Set(std::move(a)); }
//
// Set replaces the instance; the one it replaces is released outside the lock, so its
// destructor may flush, shut down or join its thread without holding up Get on other threads.
// Threading: any thread.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace services {

template <class Service>
class ServiceInstance {
  public:
    static void Set(std::shared_ptr<Service> instance) {
        std::shared_ptr<Service> previous;
        {
            std::lock_guard lock(Mutex());
            previous = std::exchange(Held(), std::move(instance));
        }
        previous.reset();
    }
    static std::shared_ptr<Service> Get() {
        std::lock_guard lock(Mutex());
        return Held();
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::shared_ptr<Service>& Held() {
        static std::shared_ptr<Service> instance;
        return instance;
    }
};

}  // namespace services
