// InstanceLock: one running app per data folder.
//
// Two instances on one data folder would each keep their own copy of the preferences and the
// remote values and overwrite each other's saves (counters lost). The app therefore holds an
// exclusive advisory lock (flock) on "instance.lock" in the data folder for its whole run; a
// second instance finds it taken and stops before it opens anything there. The lock goes with
// the process, however it ends, so a crash never leaves the folder locked.
//
// Main thread, once at start.
#pragma once

#include <filesystem>
#include <string>

namespace app {

class InstanceLock {
  public:
    // Takes the lock; check ok() and error().
    explicit InstanceLock(const std::filesystem::path& dataFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool ok() const { return fd_ >= 0; }
    // Why the lock was not taken: another instance holds it (inUse()), or the file could not
    // be opened.
    const std::string& error() const { return error_; }
    bool inUse() const { return inUse_; }

    static constexpr const char* kFileName = "instance.lock";

  private:
    int fd_ = -1;
    bool inUse_ = false;
    std::string error_;
};

}  // namespace app
