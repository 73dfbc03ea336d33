// Prefs: the preference store, small typed values kept across runs.
//
// Keys are texts; a key holds one value, a 32-bit integer, a float or a string. Setting a key
// with another type replaces its value and type; a Get of the wrong type, like a Get of a
// missing key, returns the caller's default. HasKey answers for any type.
//
// Saving. Sets and deletes change the working values at once (the next Get sees them) but
// become durable only when Save() returns true: from then on they survive a killed process or
// a power cut, and a crash in the middle of a Save leaves the previous saved state. Changes not
// saved are dropped when the backend is closed or replaced, which is also what a crash does to
// them; code that must keep a value calls Save() right after setting it. Save() returns false
// when the store could not write (the error is logged); the changes stay pending and a later
// Save tries them again.
//
// Backends (PrefsBackend.h). The first use opens the default store, the SQLite file
// "prefs.sqlite" in DataFolder::Path() (PrefsBackendSqlite.h explains how it keeps its
// promises, and what happens to a file it cannot read). OpenFile() picks another file,
// UseMemory() an in-memory store for tests, UseBackend() any backend. A store file that cannot
// be used at all leaves the app on an in-memory store, with an error in the log: preferences
// then last for the run only, every Save() there returns false (the first one says in the log
// that settings will not be kept), and nothing else fails.
//
// Observer. SetWriteObserver() installs one callback told of every Set, Delete, DeleteAll and
// Save, after it took effect, so a trace can record what the game wrote. It must not change
// preferences itself (that asserts).
//
// Threading: main thread only. The thread that installed the backend (or made the first call)
// owns the store; a call from any other thread asserts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/PrefsBackend.h"

namespace engine {

enum class PrefChange { Set, Delete, DeleteAll, Save };

struct PrefWrite {
    PrefChange change = PrefChange::Set;
    std::string_view key = {};         // empty for DeleteAll and Save
    const PrefValue* value = nullptr;  // the new value for Set, else null
    bool saved = false;                // for Save: whether it succeeded
};

using PrefWriteObserver = std::function<void(const PrefWrite&)>;

class Prefs {
  public:
    static std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static bool HasKey(std::string_view key);

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();

    // Each of these closes the current backend first, dropping its unsaved changes.
    static void UseBackend(std::unique_ptr<PrefsBackend> backend);
    static void UseMemory();
    // True when the file store is in use; false when it could not be opened and an in-memory
    // store stands in for it.
    static bool OpenFile(const std::filesystem::path& file);
    static bool OpenDefault();
    // Closes the backend; the next call opens the default store again.
    static void Close();

    static void SetWriteObserver(PrefWriteObserver observer);

    static constexpr std::string_view kDefaultFileName = "prefs.sqlite";
};

}  // namespace engine
