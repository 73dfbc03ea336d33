// Object: the identity shared by scene objects and components, and Ref<T>, the weak handle.
//
// Every live Object holds a slot in one registry: an index plus a generation. Destroying the
// object bumps the slot's generation, so every ObjectId and Ref<T> that named it tests empty
// from then on (the engine's live-object test). A slot is reused only with a new generation,
// so a stale handle never aliases a newer object. Handles cost no allocation.
//
// Ownership is elsewhere (scenes own root objects, objects own children and components); a
// Ref<T> never keeps anything alive. Main thread only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/Assert.h"

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
  public:
    virtual ~Object();
    ObjectId id() const { return id_; }

  protected:
    Object();
    // A copy is a new object with an identity of its own.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }

  private:
    ObjectId id_;
};

// True while the object named by the id has not been destroyed.
bool IsAlive(ObjectId id);
// The live object named by the id, or null.
Object* Resolve(ObjectId id);
// Number of live objects (for leak checks in tests).
std::size_t LiveObjectCount();

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target)
        : id_(target ? static_cast<const Object*>(target)->id() : ObjectId{}), ptr_(target) {}
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : id_(other.id()), ptr_(other.get()) {
        if (!ptr_) id_ = {};
    }

    // The target, or null once it has been destroyed.
    T* get() const { return IsAlive(id_) ? ptr_ : nullptr; }
    explicit operator bool() const { return IsAlive(id_); }
    T* operator->() const {
        ENGINE_ASSERT(IsAlive(id_), "dereferenced a Ref whose target is gone; test it first");
        return ptr_;
    }
    T& operator*() const { return *operator->(); }
    ObjectId id() const { return id_; }
    void Reset() { *this = Ref(); }

    // Same target (two empty handles are equal; a stale handle equals only its own kind).
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

  private:
    ObjectId id_;
    T* ptr_ = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
    return Ref<T>(dynamic_cast<T*>(ref.get()));
}

}  // namespace engine
