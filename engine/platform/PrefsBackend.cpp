/*
 * Keeps a working map for reads and changes, and a shared saved map that Save overwrites with a
 * full copy.
 */
#include "engine/platform/PrefsBackend.h"

namespace engine {

// working_ copies *saved_, so saved_ must stay declared, and thus initialised, first.
MemoryPrefsBackend::MemoryPrefsBackend(std::shared_ptr<PrefMap> saved)
    : saved_(saved ? std::move(saved) : std::make_shared<PrefMap>()), working_(*saved_) {}

const PrefValue* MemoryPrefsBackend::Find(std::string_view key) const {
    auto it = working_.find(key);
    return it == working_.end() ? nullptr : &it->second;
}

void MemoryPrefsBackend::Set(std::string_view key, PrefValue value) {
    // The search uses the view directly; a string is built just for a new key.
    auto it = working_.find(key);
    if (it == working_.end()) {
        working_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void MemoryPrefsBackend::Delete(std::string_view key) {
    auto it = working_.find(key);
    if (it != working_.end()) working_.erase(it);
}

void MemoryPrefsBackend::DeleteAll() {
    working_.clear();
}

bool MemoryPrefsBackend::Save() {
    *saved_ = working_;
    return true;
}

}  // namespace engine
