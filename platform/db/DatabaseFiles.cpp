#include "platform/db/DatabaseFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/base/WinError.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/Utf.h"
#include "platform/win/FileSupport.h"

namespace vantu::db {

bool hostFilePath(const WCHAR* windowsPath, std::string& hostPath) {
    try {
        std::shared_ptr<const vantu::host::HostFolder> host;
        if (vantu::win::mapForAccess(windowsPath, hostPath, nullptr, false, true, &host) != ERROR_SUCCESS) return false;
        // SQLite opens what it is given and would wait for ever on a FIFO: only a regular file, or nothing yet.
        struct stat st {};
        if (vantu::host::inside::status(*host, hostPath, st, true) == 0 && !S_ISREG(st.st_mode)) return false;
        return true;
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

// The lock file's name in the host's lock folder. The lock file of a path lives in the host's lock folder, named by a
// hash of the case-folded full path, so the database's own folder gets no side file and SQLite's own locks on the file
// are not disturbed.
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
    return name;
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
    const auto dir = vantu::host::HostDir::current("mutex", true);
    int fd = dir.openFile(lockFile, O_RDWR | O_CREAT, 0600);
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
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (vantu::win::mapForAccess(windowsPath, hostPath, nullptr, false, true, &host) != ERROR_SUCCESS) return nullptr;
    int flags = 0;
    if (std::strcmp(mode, "r") == 0) {
        flags |= O_RDONLY;
    } else if (std::strcmp(mode, "w") == 0) {
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    } else if (std::strcmp(mode, "a+") == 0) {
        flags |= O_RDWR | O_CREAT | O_APPEND;
    } else {
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    int fd = vantu::win::openDriveFile(*host, hostPath, flags, 0600, error);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace vantu::db
