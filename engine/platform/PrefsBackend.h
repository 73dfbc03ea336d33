// PrefsBackend: where the preference store keeps its values, and the in-memory backend.
//
// A backend holds the working values (what reads see) and a saved state. Set, Delete and
// DeleteAll change the working values only; Save() makes the working values the saved state,
// atomically, and returns false (keeping the changes for a later Save) when it cannot. A new
// backend opened on the same saved state sees what was saved, not what was merely set: a backend
// destroyed without Save() drops its unsaved changes.
//
// A key holds one value of one type; setting it with another type replaces the value.
//
// Backends are used from the main thread only (through Prefs) and are not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PrefValue = std::variant<std::int32_t, float, std::string>;
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

class PrefsBackend {
  public:
    virtual ~PrefsBackend() = default;

    // The working value of the key, or null. Valid until the next change of the store.
    virtual const PrefValue* Find(std::string_view key) const = 0;
    virtual void Set(std::string_view key, PrefValue value) = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    virtual bool Save() = 0;
};

// Keeps the saved state in a PrefMap that outlives the backend when the caller shares it, so a
// test can "restart" by opening a second backend on the same map. Save never fails.
class MemoryPrefsBackend final : public PrefsBackend {
  public:
    // A null saved state starts a private, empty one.
    explicit MemoryPrefsBackend(std::shared_ptr<PrefMap> saved = nullptr);

    const PrefValue* Find(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override;

    const std::shared_ptr<PrefMap>& saved() const { return saved_; }

  private:
    std::shared_ptr<PrefMap> saved_;
    PrefMap working_;
};

}  // namespace engine
