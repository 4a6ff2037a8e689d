#pragma once

// An advisory whole-file lock (flock) on a lock file, held for the object's lifetime. The kernel drops it when
// the process dies, so a crashed holder never blocks the others.

#include <string_view>

#include "platform/host/HostFiles.h"

namespace vantu::host {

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

// A lock file kept open across uses, so that each use costs the lock and its release alone. A forked child shares
// the open file and every lock taken through it with its parent: it must open its own, and never release through
// this one.
class LockFile {
public:
    LockFile() = default;
    // False when the lock file cannot be opened (a file of one of the host's own folders).
    bool open(const HostDir& dir, std::string_view name);
    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // Blocks until the lock is had; false when it cannot be taken.
    bool lock(bool exclusive) const;
    void unlock() const;

private:
    UniqueFd fd_;
};

}  // namespace vantu::host
