/*
 * Takes an exclusive, non-blocking flock on a per-user lock file and, once it holds it, writes
 * this process's ID into the file so a refused caller can name the holder. The open descriptor
 * keeps the lock until the destructor closes it.
 */
#include "SessionLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

SessionLock::~SessionLock()
{
    if (fd_ >= 0)
        close(fd_);
}

bool SessionLock::acquire(pid_t& holder, std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the path falls back to /tmp with the user ID in the name, e.g. user
    // 1000 gives LudwellVirtualMicHost-1000.lock.
    path_ = runtime != nullptr && *runtime != '\0'
        ? std::string(runtime) + "/LudwellVirtualMicHost.lock"
        : "/tmp/LudwellVirtualMicHost-" + std::to_string(getuid()) + ".lock";
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        holder = -1;
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        char text[32] = {};
        // Only EWOULDBLOCK means another holder. Its ID is parsed from the file, e.g. "4121\n"
        // gives 4121, and an empty or unreadable file gives 0.
        holder = held && pread(fd_, text, sizeof text - 1, 0) > 0 ? pid_t(std::atoi(text)) : 0;
        if (!held) {
            holder = -1;
            error = path_ + ": " + std::strerror(errno);
        }
        close(fd_);
        fd_ = -1;
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        // The lock holds all the same; only the second host's message loses the ID.
    }
    return true;
}
