#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

struct Slot {
    uint32_t generation = 1;
    Object* object = nullptr;
};

struct Registry {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty
    std::vector<uint32_t> free;
    std::size_t live = 0;
};

// Never destroyed: objects held by other statics (built templates, caches) may outlive any
// static of this file, and their destructors still release their slot.
Registry& Objects() {
    static Registry* registry = new Registry;
    return *registry;
}

ObjectId Acquire(Object* object) {
    Registry& r = Objects();
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
    }
    r.slots[index].object = object;
    ++r.live;
    return {index, r.slots[index].generation};
}

}  // namespace

Object::Object() : id_(Acquire(this)) {}
Object::Object(const Object&) : id_(Acquire(this)) {}

Object::~Object() {
    Registry& r = Objects();
    Slot& slot = r.slots[id_.index];
    slot.object = nullptr;
    ++slot.generation;
    r.free.push_back(id_.index);
    --r.live;
}

bool IsAlive(ObjectId id) {
    if (id.index == 0) return false;
    const Registry& r = Objects();
    return id.index < r.slots.size() && r.slots[id.index].generation == id.generation;
}

Object* Resolve(ObjectId id) {
    return IsAlive(id) ? Objects().slots[id.index].object : nullptr;
}

std::size_t LiveObjectCount() {
    return Objects().live;
}

}  // namespace engine
