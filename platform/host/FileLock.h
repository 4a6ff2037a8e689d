#pragma once

// An advisory whole-file lock (flock) on a lock file, held for the object's lifetime. The kernel drops it when
// the process dies, so a crashed holder never blocks the others.

#include <string_view>

namespace vantu::host {

class HostDir;

class FileLock {
public:
    // Blocks until the lock is had (exclusive or shared); held() is false when the lock file cannot be opened.
    // The lock file is a file of one of the host's own folders.
    FileLock(const HostDir& dir, std::string_view name, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace vantu::host
