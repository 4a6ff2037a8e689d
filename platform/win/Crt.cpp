/*
 * Implements the Microsoft C run-time's low-level file functions on POSIX. Every call that takes a
 * path first maps the Windows path to a host path and its HostFolder through mapForAccess, and
 * turns a Win32 error into errno with errnoOf. Descriptor calls go straight to the POSIX system
 * calls, because the descriptors returned by _wopen and _wfopen are host descriptors. Deleting,
 * renaming and directory calls go through the Win32 file functions instead, and their last error
 * is translated in the same way.
 */
#include "platform/win/Crt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/PathConfinement.h"
#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/FileSupport.h"

namespace {

// Any Win32 code not listed here becomes EINVAL.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        default:
            return EINVAL;
    }
}

// Maps a path for the run-time library; -1 with errno set when it is refused.
int mapPath(const WCHAR* path, std::string& hostPath, std::shared_ptr<const vantu::host::HostFolder>& host) {
    // On ERROR_SUCCESS, hostPath and host are filled in; callers dereference host only after this
    // returns 0.
    DWORD e = vantu::win::mapForAccess(path, hostPath, nullptr, false, true, &host);
    if (e == ERROR_SUCCESS) return 0;
    errno = errnoOf(e);
    return -1;
}

// Turns a Win32 BOOL result into the run-time convention of 0, or -1 with errno taken from the
// last error.
int fromWin32(BOOL ok) {
    if (ok) return 0;
    errno = errnoOf(GetLastError());
    return -1;
}

// Opens a file of the drives (see openDriveFile: read-only files refuse writing even to root, as on Windows).
int openFile(const vantu::host::HostFolder& host, const std::string& hostPath, int posix, mode_t mode) {
    DWORD error = ERROR_SUCCESS;
    // The saved errno is restored on success, so a successful open leaves errno as the caller had
    // it.
    const int saved = errno;
    int fd = vantu::win::openDriveFile(host, hostPath, posix, mode, error);
    if (fd >= 0) {
        errno = saved;
        return fd;
    }
    errno = error == ERROR_ALREADY_EXISTS ? EEXIST : errnoOf(error);
    return -1;
}

}  // namespace

int _wopen(const WCHAR* path, int flags, int permission) {
    std::string hostPath;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (mapPath(path, hostPath, host) != 0) return -1;
    // The low two bits hold the access mode; the value 3 is matched by neither test and opens
    // read-only.
    int access = flags & 3;
    int posix = access == _O_WRONLY ? O_WRONLY : access == _O_RDWR ? O_RDWR : O_RDONLY;
    if (flags & _O_APPEND) posix |= O_APPEND;
    if (flags & _O_CREAT) posix |= O_CREAT;
    if (flags & _O_TRUNC) posix |= O_TRUNC;
    if (flags & _O_EXCL) posix |= O_EXCL;
    // Without _S_IWRITE a newly created file gets mode 0444; the mode matters only when O_CREAT
    // creates the file.
    mode_t mode = (permission & _S_IWRITE) ? 0666 : 0444;
    return openFile(*host, hostPath, posix, mode);
}

int _close(int fd) { return ::close(fd); }

int _read(int fd, void* buffer, unsigned int count) {
    ssize_t n;
    do {
        // Reads interrupted by a signal are retried; any other failure returns -1 with errno from
        // read.
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return static_cast<int>(n);
}

int _write(int fd, const void* buffer, unsigned int count) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    // A file past its size limit is a full disk to the program, as ENOSPC is the code the runtime gives for that.
    if (n < 0 && errno == EFBIG) errno = ENOSPC;
    return static_cast<int>(n);
}

long _lseek(int fd, long offset, int origin) {
    off_t r = ::lseek(fd, offset, origin);
    // Positions above 2^31 - 1 cannot be returned as the 32-bit result; a failing lseek still
    // returns -1 with its own errno.
    if (r > 0x7FFFFFFF) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<long>(r);
}

// The 64-bit variants pass offsets and results through lseek unchanged.
int64_t _lseeki64(int fd, int64_t offset, int origin) { return ::lseek(fd, offset, origin); }

int64_t _telli64(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

int64_t _filelengthi64(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

int _chsize_s(int fd, int64_t size) {
    // Follows the _s convention: the error number is returned rather than stored in errno.
    if (size < 0) return EINVAL;
    return ::ftruncate(fd, size) == 0 ? 0 : errno;
}

// Converts the _s result into the older convention of -1 with errno set.
int _chsize(int fd, long size) {
    int e = _chsize_s(fd, size);
    if (e == 0) return 0;
    errno = e;
    return -1;
}

// fsync already returns 0, or -1 with errno set, as the run-time expects.
int _commit(int fd) { return ::fsync(fd); }

int _wstat64(const WCHAR* path, struct _stat64* status) {
    std::string hostPath;
    if (status == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Empty paths skip this check and are left to mapPath; for example "C:\" passes, while
    // "C:\dir\" fails with ENOENT.
    if (vantu::host::wideLength(path) > 0) {
        std::u16string p(path);
        // A trailing separator is refused unless it ends a drive's root, as the run-time library does.
        if ((p.ends_with(u"\\") || p.ends_with(u"/")) && !(p.size() == 3 && p[1] == u':')) {
            errno = ENOENT;
            return -1;
        }
    }
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (mapPath(path, hostPath, host) != 0) return -1;
    return vantu::host::inside::status(*host, hostPath, *status, true);
}

int _wstat(const WCHAR* path, struct _stat* status) {
    return _wstat64(path, reinterpret_cast<struct _stat64*>(status));
}

int _waccess(const WCHAR* path, int mode) {
    std::string hostPath;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (mapPath(path, hostPath, host) != 0) return -1;
    struct stat st {};
    if (vantu::host::inside::status(*host, hostPath, st, true) != 0) return -1;
    // Only write permission (mode bit 2) is checked; existence and read checks succeed once the
    // status call succeeds.
    if ((mode & 2) && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

int _wunlink(const WCHAR* path) { return fromWin32(DeleteFileW(path)); }
int _wremove(const WCHAR* path) { return fromWin32(DeleteFileW(path)); }
int _wrename(const WCHAR* oldPath, const WCHAR* newPath) {
    // MOVEFILE_COPY_ALLOWED lets the rename cross drives by copying and deleting, as rename does
    // on Windows.
    return fromWin32(MoveFileExW(oldPath, newPath, MOVEFILE_COPY_ALLOWED));
}
int _wmkdir(const WCHAR* path) { return fromWin32(CreateDirectoryW(path, nullptr)); }
int _wrmdir(const WCHAR* path) { return fromWin32(RemoveDirectoryW(path)); }

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
    std::string hostPath;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (mode == nullptr || mapPath(path, hostPath, host) != 0) return nullptr;
    std::string narrow;
    // Characters other than r, w, a and + (such as b, t or an encoding suffix) are dropped before
    // the mode is checked.
    for (const WCHAR* m = mode; *m != 0; ++m) {
        if (*m == u'r' || *m == u'w' || *m == u'a' || *m == u'+') narrow += static_cast<char>(*m);
    }
    // The first kept character must be r, w or a, so modes such as "+r" or "b" alone are refused
    // with EINVAL.
    if (narrow.empty() || narrow.find_first_of("rwa") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    const bool update = narrow.find('+') != std::string::npos;
    // For example "r+" opens read-write without creating the file, and "a+" opens read-write with
    // O_CREAT and O_APPEND.
    int posix = update ? O_RDWR : narrow[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (narrow[0] == 'w') posix |= O_CREAT | O_TRUNC;
    if (narrow[0] == 'a') posix |= O_CREAT | O_APPEND;
    int fd = openFile(*host, hostPath, posix, 0666);
    if (fd < 0) return nullptr;
    // fdopen receives the filtered mode, which matches the flags the descriptor was opened with;
    // if it fails, the descriptor is closed so it does not stay open.
    FILE* file = ::fdopen(fd, narrow.c_str());
    if (file == nullptr) ::close(fd);
    return file;
}
