#include "platform/host/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/HostFiles.h"

namespace vantu::host {

FileLock::FileLock(const HostDir& dir, std::string_view name, bool exclusive) {
    int fd = dir.openFile(name, O_RDWR | O_CREAT, 0666);
    if (fd < 0) return;
    int rc;
    do {
        rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vantu::host
