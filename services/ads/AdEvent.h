// AdEvent<Args...>: a listener list that the ad service invokes from its own thread.
//
// Unlike engine::Event (main thread only, weakly bound component listeners), an AdEvent may be
// used from any thread: listeners are plain callables, added and removed under a lock, and
// Invoke calls a snapshot of them outside the lock, in the order they were added. A listener
// added while an Invoke runs is called from the next Invoke on; one removed while it runs may
// still be called by that Invoke (it took its snapshot first).
//
// A listener is called on the ad service's SDK thread (see MobileAds.h), never on the main
// thread: it must not touch scene objects, components or anything else of the main thread.
// Hand such work over with engine::MainThread::Post. An exception escaping a listener is
// logged as an error and the other listeners still run: nothing leaves the SDK thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace services::ads {

using AdListenerId = uint64_t;

template <class... Args>
class AdEvent {
  public:
    using Listener = std::function<void(Args...)>;

    AdEvent() = default;
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;

    // Any thread. An empty callable is ignored (returns 0).
    AdListenerId AddListener(Listener listener) {
        if (!listener) return 0;
        std::lock_guard lock(mutex_);
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(AdListenerId id) {
        std::lock_guard lock(mutex_);
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() {
        std::lock_guard lock(mutex_);
        listeners_.clear();
    }
    std::size_t listenerCount() const {
        std::lock_guard lock(mutex_);
        return listeners_.size();
    }

    // Backends call this on the SDK thread. `what` names the event in the error log line.
    void Invoke(const char* what, Args... args) const {
        std::vector<Entry> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = listeners_;
        }
        for (const Entry& entry : snapshot) {
            try {
                entry.listener(args...);
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("ads: a listener of ") + what +
                                   " threw: " + e.what());
            } catch (...) {
                engine::Log::Error(std::string("ads: a listener of ") + what +
                                   " threw a non-standard exception");
            }
        }
    }

  private:
    struct Entry {
        AdListenerId id;
        Listener listener;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> listeners_;
    AdListenerId lastId_ = 0;
};

}  // namespace services::ads
