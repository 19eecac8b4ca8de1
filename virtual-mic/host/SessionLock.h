// One host per session: a lock on a file in the session's runtime folder
// ($XDG_RUNTIME_DIR, where PipeWire's socket lives too), held for the host's
// life and released by the kernel however the host ends, so a crashed host
// never blocks the next. The file holds the holder's process ID, for the
// message a second host prints. Main thread only.
#pragma once

#include <string>
#include <sys/types.h>

class SessionLock {
public:
    SessionLock() = default;
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Takes the lock. Answers false when another process holds it (then
    // `holder` is its process ID, 0 when unknown) or the file cannot be made
    // (then `error` says why and `holder` is -1).
    bool acquire(pid_t& holder, std::string& error);
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};
