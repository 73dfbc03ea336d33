/*
 * Sends every preference call to one process-wide backend, which is opened on first use and tied
 * to a thread. Reads go through Backend; sets, deletes and saves go through BackendForWrite, which
 * also rejects calls made from inside the observer, and then report through Notify. Install is the
 * single place where the backend changes hands and its owner thread is recorded.
 */
#include "engine/platform/Prefs.h"

#include <thread>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PrefsBackendSqlite.h"

namespace engine {
namespace {

// A null backend means closed or not yet opened. notifying is true just while the observer runs.
struct PrefsState {
    std::unique_ptr<PrefsBackend> backend;
    std::thread::id owner;
    PrefWriteObserver observer;
    bool notifying = false;
};

// Stands in for a store file that could not be opened: values last for the run, and a Save
// says so by failing (the first one also in the log) instead of claiming they were kept.
class UnkeptPrefsBackend final : public PrefsBackend {
  public:
    const PrefValue* Find(std::string_view key) const override { return values_.Find(key); }
    void Set(std::string_view key, PrefValue value) override { values_.Set(key, std::move(value)); }
    void Delete(std::string_view key) override { values_.Delete(key); }
    void DeleteAll() override { values_.DeleteAll(); }
    // Does not forward to values_, whose Save would report success. told_ belongs to this object,
    // so a later failed open logs the message again.
    bool Save() override {
        if (!told_) {
            Log::Error(
                "Prefs: settings will not be kept: the store could not be opened, they last for "
                "this run only");
            told_ = true;
        }
        return false;
    }

  private:
    MemoryPrefsBackend values_;
    bool told_ = false;
};

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
PrefsState& State() {
    static PrefsState state;
    return state;
}

// Null closes the store. The assignment destroys the previous backend, and its unsaved changes
// with it, when the new one already exists.
void Install(std::unique_ptr<PrefsBackend> backend) {
    PrefsState& state = State();
    ENGINE_ASSERT(!state.notifying, "a Prefs write observer replaced the backend");
    state.backend = std::move(backend);
    state.owner = std::this_thread::get_id();
}

// Opening comes before the thread check because it makes the calling thread the owner. OpenDefault
// installs a backend even when the file fails, so the dereference below always has one.
PrefsBackend& Backend() {
    PrefsState& state = State();
    if (!state.backend) Prefs::OpenDefault();
    ENGINE_ASSERT(state.owner == std::this_thread::get_id(),
                  "Prefs used from a thread other than the one that opened it (main thread only)");
    return *state.backend;
}

PrefsBackend& BackendForWrite() {
    ENGINE_ASSERT(!State().notifying, "a Prefs write observer changed preferences");
    return Backend();
}

void Notify(const PrefWrite& write) {
    PrefsState& state = State();
    if (!state.observer) return;
    state.notifying = true;
    // Clears the flag even if the observer throws; left set, it would make every later write
    // assert.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{state.notifying};
    state.observer(write);
}

void Store(std::string_view key, PrefValue value) {
    PrefsBackend& backend = BackendForWrite();
    backend.Set(key, std::move(value));
    // The value was moved into the backend, so it is looked up again. The observer gets a pointer
    // into the store and a view of the caller's key, both good for the call only.
    Notify({.change = PrefChange::Set, .key = key, .value = backend.Find(key)});
}

// Null for a missing key and for another type alike; nothing is converted, so an int 3 read with
// GetFloat gives the fallback.
template <class T>
const T* Lookup(std::string_view key) {
    const PrefValue* value = Backend().Find(key);
    return value ? std::get_if<T>(value) : nullptr;
}

}  // namespace

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t fallback) {
    const auto* value = Lookup<std::int32_t>(key);
    return value ? *value : fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) {
    const auto* value = Lookup<float>(key);
    return value ? *value : fallback;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
    const auto* value = Lookup<std::string>(key);
    return value ? *value : std::string(fallback);
}

bool Prefs::HasKey(std::string_view key) {
    return Backend().Find(key) != nullptr;
}

void Prefs::SetInt(std::string_view key, std::int32_t value) {
    Store(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    Store(key, value);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    // The explicit string is needed because PrefValue has no string_view alternative.
    Store(key, std::string(value));
}

void Prefs::DeleteKey(std::string_view key) {
    BackendForWrite().Delete(key);
    // Reported even when the key did not exist.
    Notify({.change = PrefChange::Delete, .key = key});
}

void Prefs::DeleteAll() {
    BackendForWrite().DeleteAll();
    Notify({.change = PrefChange::DeleteAll});
}

bool Prefs::Save() {
    bool saved = BackendForWrite().Save();
    // Failed saves are reported too, with saved false.
    Notify({.change = PrefChange::Save, .saved = saved});
    return saved;
}

// Null is rejected because Backend would take it as not opened and open the default store.
void Prefs::UseBackend(std::unique_ptr<PrefsBackend> backend) {
    ENGINE_ASSERT(backend != nullptr, "Prefs::UseBackend needs a backend; use Close() to drop one");
    Install(std::move(backend));
}

void Prefs::UseMemory() {
    Install(std::make_unique<MemoryPrefsBackend>());
}

bool Prefs::OpenFile(const std::filesystem::path& file) {
    // The old connection goes first, in case it is the same file.
    Install(nullptr);
    if (auto backend = SqlitePrefsBackend::Open(file)) {
        Install(std::move(backend));
        return true;
    }
    Log::Error("Prefs: keeping preferences in memory for this run");
    // With a backend in place, later calls do not try the file again.
    Install(std::make_unique<UnkeptPrefsBackend>());
    return false;
}

bool Prefs::OpenDefault() {
    return OpenFile(DataFolder::Path() / kDefaultFileName);
}

// The observer stays installed and will hear of writes to the next backend.
void Prefs::Close() {
    Install(nullptr);
}

// Replacing the observer during its own call would destroy the function that is running.
void Prefs::SetWriteObserver(PrefWriteObserver observer) {
    ENGINE_ASSERT(!State().notifying, "a Prefs write observer replaced the observer");
    State().observer = std::move(observer);
}

}  // namespace engine
