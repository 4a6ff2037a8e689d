#pragma once

// An advisory whole-file lock (flock) on a lock file, held for the object's lifetime. The kernel drops it when
// the process dies, so a crashed holder never blocks the others.

#include <string>

namespace vantu::host {

class FileLock {
public:
    // Blocks until the lock is had (exclusive or shared); held() is false when the lock file cannot be opened.
    FileLock(const std::string& path, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace vantu::host
