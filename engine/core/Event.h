// Event<Args...>: a listener list.
//
// Invoke calls listeners in the order they were added, over a snapshot: a listener added during
// Invoke runs from the next Invoke on, a listener removed during Invoke is not called after its
// removal. Listeners bound to an object (AddListener(target, &T::Method)) are held weakly and
// skipped once the target is destroyed. An exception thrown by a listener propagates to the
// caller of Invoke, as a plain call would.
//
// Copies (Instantiate copies components field by field) keep only persistent listeners, the
// bindings a scene builder sets up as an editor would; listeners added at run time stay with the
// original. Persistent listeners take part in reference remapping (VisitRefs).
//
// No allocation in Invoke. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RefVisitor.h"

namespace engine {

using ListenerId = uint64_t;

template <class... Args>
class Event {
  public:
    Event() = default;
    Event(const Event& other) { CopyPersistentFrom(other); }
    Event& operator=(const Event& other) {
        if (this != &other) {
            listeners_.clear();
            CopyPersistentFrom(other);
        }
        return *this;
    }
    Event(Event&&) = default;
    Event& operator=(Event&&) = default;

    // A plain callable, called as long as it is listed.
    template <class F>
    requires std::is_invocable_v<F&, Args...> ListenerId AddListener(F&& f) {
        Listener l;
        l.id = ++lastId_;
        l.plain = std::function<void(Args...)>(std::forward<F>(f));
        listeners_.push_back(std::move(l));
        return lastId_;
    }

    // A method of an object, held weakly.
    template <class T>
    ListenerId AddListener(Ref<T> target, void (T::*method)(Args...)) {
        return AddBound(target, method, false);
    }
    template <class T>
    ListenerId AddListener(T* target, void (T::*method)(Args...)) {
        return AddBound(Ref<T>(target), method, false);
    }

    // A binding that belongs to the scene data: copied with the component and remapped.
    template <class T>
    ListenerId AddPersistentListener(Ref<T> target, void (T::*method)(Args...)) {
        return AddBound(target, method, true);
    }
    template <class T>
    ListenerId AddPersistentListener(T* target, void (T::*method)(Args...)) {
        return AddBound(Ref<T>(target), method, true);
    }

    void RemoveListener(ListenerId id) {
        for (auto& l : listeners_)
            if (l.id == id) Remove(l);
        Compact();
    }
    template <class T>
    void RemoveListener(const Ref<T>& target, void (T::*method)(Args...)) {
        MethodKey key = KeyOf(method);
        for (auto& l : listeners_)
            if (l.invoker && l.target.id() == target.id() && l.key == key) Remove(l);
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) Remove(l);
        Compact();
    }

    // Listeners still listed (dead weak targets included until the next Invoke compacts).
    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const auto& l : listeners_) n += l.removed ? 0 : 1;
        return n;
    }

    void Invoke(Args... args) {
        ++depth_;
        struct Guard {
            Event* e;
            ~Guard() {
                if (--e->depth_ == 0) e->Compact();
            }
        } guard{this};
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Index access: listeners added during the call may reallocate the vector.
            Listener& l = listeners_[i];
            if (l.removed) continue;
            if (l.invoker) {
                Object* target = l.target.get();
                if (!target) {
                    Remove(l);
                    continue;
                }
                l.invoker(target, l.key, args...);
            } else {
                // Copy: the call may add listeners and move the vector.
                auto fn = l.plain;
                fn(args...);
            }
        }
    }
    void operator()(Args... args) { Invoke(args...); }

    void VisitRefs(RefVisitor& visitor) {
        for (auto& l : listeners_)
            if (l.persistent) visitor(l.target);
    }

  private:
    struct MethodKey {
        alignas(std::max_align_t) unsigned char bytes[2 * sizeof(void*)] = {};
        friend bool operator==(const MethodKey& a, const MethodKey& b) {
            return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
        }
    };
    using Invoker = void (*)(Object*, const MethodKey&, Args...);

    struct Listener {
        ListenerId id = 0;
        std::function<void(Args...)> plain;
        Ref<Object> target;
        MethodKey key;
        Invoker invoker = nullptr;
        bool persistent = false;
        bool removed = false;
    };

    template <class T>
    static MethodKey KeyOf(void (T::*method)(Args...)) {
        static_assert(sizeof(method) <= sizeof(MethodKey::bytes), "member pointer too large");
        MethodKey key;
        std::memcpy(key.bytes, &method, sizeof(method));
        return key;
    }

    template <class T>
    ListenerId AddBound(Ref<T> target, void (T::*method)(Args...), bool persistent) {
        static_assert(std::is_base_of_v<Object, T>, "bound listeners need an engine object");
        Listener l;
        l.id = ++lastId_;
        l.target = Ref<Object>(target);
        l.key = KeyOf(method);
        l.invoker = [](Object* o, const MethodKey& key, Args... a) {
            void (T::*m)(Args...);
            std::memcpy(&m, key.bytes, sizeof(m));
            (static_cast<T*>(o)->*m)(a...);
        };
        l.persistent = persistent;
        listeners_.push_back(std::move(l));
        return lastId_;
    }

    void Remove(Listener& l) {
        l.removed = true;
        l.plain = nullptr;
    }
    void Compact() {
        if (depth_ == 0) std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
    }
    void CopyPersistentFrom(const Event& other) {
        for (const auto& l : other.listeners_)
            if (l.persistent && !l.removed) listeners_.push_back(l);
        lastId_ = other.lastId_;
    }

    std::vector<Listener> listeners_;
    ListenerId lastId_ = 0;
    int depth_ = 0;
};

using SimpleEvent = Event<>;
using BoolEvent = Event<bool>;
using IntEvent = Event<int>;

}  // namespace engine
