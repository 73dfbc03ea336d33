/*
 * Works out a folder path from process-wide settings and the environment, then tries to create
 * that folder. The setters write one mutex-guarded state and Path() reads it, so an explicit
 * folder or an application name must be set first. Nothing resolved is cached, so a later change
 * applies from the next call.
 */
#include "engine/platform/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct DataFolderState {
    std::mutex mutex;
    std::filesystem::path explicitFolder;
    std::string applicationName;
};

// Built on first use, so callers running during static initialisation still find a constructed
// mutex.
DataFolderState& State() {
    static DataFolderState state;
    return state;
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Services started without a login environment still have a password entry.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        // pw_dir points into buffer; the returned path copies the text before buffer is destroyed.
        return found->pw_dir;
    }
    return std::filesystem::current_path();
}

}  // namespace

void DataFolder::Set(std::filesystem::path folder) {
    DataFolderState& state = State();
    std::lock_guard lock(state.mutex);
    state.explicitFolder = std::move(folder);
}

void DataFolder::SetApplicationName(std::string name) {
    // Path() appends the name with operator/, where an absolute right-hand side would replace the
    // base folder and ".." would climb out of it.
    ENGINE_ASSERT(
        !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos,
        "DataFolder::SetApplicationName needs one plain folder name, not a path");
    DataFolderState& state = State();
    std::lock_guard lock(state.mutex);
    state.applicationName = std::move(name);
}

std::filesystem::path DataFolder::Path() {
    std::filesystem::path folder;
    {
        DataFolderState& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.explicitFolder.empty()) {
            folder = state.explicitFolder;
        } else {
            ENGINE_ASSERT(!state.applicationName.empty(),
                          "DataFolder::Path() called before SetApplicationName() or Set()");
            const char* xdg = std::getenv("XDG_DATA_HOME");
            if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
                folder = std::filesystem::path(xdg) / state.applicationName;
            } else {
                folder = HomeFolder() / ".local" / "share" / state.applicationName;
            }
        }
    }
    std::error_code error;
    // Runs after the lock is released, so a slow disk does not block the setters. A folder that
    // already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        Log::Warning("DataFolder: cannot create '" + folder.string() + "': " + error.message());
    }
    return folder;
}

void DataFolder::Reset() {
    DataFolderState& state = State();
    std::lock_guard lock(state.mutex);
    state.explicitFolder.clear();
    state.applicationName.clear();
}

}  // namespace engine
