/*
 * Takes flock locks on files opened in a host folder. FileLock opens and locks at construction and
 * keeps the descriptor until destruction. LockFile keeps one open descriptor and takes or drops
 * the lock on demand. Both block in takeLock.
 */
#include "platform/host/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vantu::host {

namespace {

// A wait cut short by a signal is retried; any other error reports failure.
bool takeLock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

FileLock::FileLock(const HostDir& dir, std::string_view name, bool exclusive) {
    int fd = dir.openFile(name, O_RDWR | O_CREAT, 0666);
    if (fd < 0) return;
    if (!takeLock(fd, exclusive ? LOCK_EX : LOCK_SH)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool LockFile::open(const HostDir& dir, std::string_view name) {
    fd_.reset(dir.openFile(name, O_RDWR | O_CREAT, 0666));
    return fd_.valid();
}

bool LockFile::lock(bool exclusive) const { return fd_.valid() && takeLock(fd_.get(), exclusive ? LOCK_EX : LOCK_SH); }

void LockFile::unlock() const {
    if (fd_.valid()) ::flock(fd_.get(), LOCK_UN);
}

}  // namespace vantu::host
