#include "platform/db/DatabaseFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/base/WinError.h"
#include "platform/host/Host.h"
#include "platform/host/Utf.h"
#include "platform/win/FileSupport.h"

namespace vantu::db {

bool hostFilePath(const WCHAR* windowsPath, std::string& hostPath) {
    try {
        return vantu::win::mapForAccess(windowsPath, hostPath) == ERROR_SUCCESS;
    } catch (const vantu::host::HostError&) {
        return false;  // no host: nothing maps
    }
}

bool lockDescriptorExclusive(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

namespace {

// The lock file of a path lives in the host's lock folder, named by a hash of the case-folded full path, so the
// database's own folder gets no side file and SQLite's own locks on the file are not disturbed.
std::string lockFileOf(const WCHAR* windowsPath) {
    std::string hostPath;
    std::u16string full;
    if (vantu::win::mapForAccess(windowsPath, hostPath, &full) != ERROR_SUCCESS) return {};
    uint64_t h = 1469598103934665603ULL;
    for (char16_t c : vantu::host::foldCase(full)) {
        h = (h ^ static_cast<uint16_t>(c)) * 1099511628211ULL;
    }
    char name[40];
    std::snprintf(name, sizeof name, "db-%016llx.lock", static_cast<unsigned long long>(h));
    std::string dir = vantu::host::Host::mutexDir();
    if (!vantu::host::makeDirectories(dir)) return {};
    return dir + "/" + name;
}

}  // namespace

std::unique_ptr<PathHold> PathHold::acquire(const WCHAR* windowsPath, bool exclusive) {
    std::string lockFile;
    try {
        lockFile = lockFileOf(windowsPath);
    } catch (const vantu::host::HostError&) {
        return nullptr;
    }
    if (lockFile.empty()) return nullptr;
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    int rc;
    do {
        rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PathHold>(new PathHold(fd));
}

PathHold::~PathHold() { ::close(fd_); }

FILE* openPrivateFile(const WCHAR* windowsPath, const char* mode) {
    std::string hostPath;
    if (!hostFilePath(windowsPath, hostPath)) return nullptr;
    int flags = O_CLOEXEC;
    if (std::strcmp(mode, "r") == 0) {
        flags |= O_RDONLY;
    } else if (std::strcmp(mode, "w") == 0) {
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    } else if (std::strcmp(mode, "a+") == 0) {
        flags |= O_RDWR | O_CREAT | O_APPEND;
    } else {
        return nullptr;
    }
    int fd = ::open(hostPath.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace vantu::db
