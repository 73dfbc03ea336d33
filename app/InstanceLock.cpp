/*
 * Opens or creates the lock file in the data folder and tries an exclusive flock without waiting;
 * fd_ stays open, holding the lock, until the destructor closes it.
 */
#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

InstanceLock::InstanceLock(const std::filesystem::path& dataFolder) {
    std::error_code ec;
    // The error is not read here: if the folder is missing, open fails next and reports it.
    std::filesystem::create_directories(dataFolder, ec);
    const std::filesystem::path file = dataFolder / kFileName;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "cannot open " + file.string() + ": " + std::strerror(errno);
        return;
    }
    int result = 0;
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        inUse_ = errno == EWOULDBLOCK;
        error_ = inUse_ ? "the data folder " + dataFolder.string() +
                              " is in use by another running instance"
                        : "cannot lock " + file.string() + ": " + std::strerror(errno);
        ::close(fd_);
        // Makes ok() false and keeps the destructor from closing the descriptor again.
        fd_ = -1;
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace app
