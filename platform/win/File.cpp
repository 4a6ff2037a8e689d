/*
 * Implements the Win32 file calls over host file descriptors. CreateFileW maps the Windows name
 * through mapForAccess into a confined host path, opens it with openDriveFile and registers a
 * FileObject in the HandleTable. Every other call finds that object with fileOf and acts on its
 * descriptor. Failures go to SetLastError, with errno translated by errorFromErrno. Win32's split
 * 32-bit halves and FILETIMEs are converted to and from off_t and timespec.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/PathConfinement.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/FileObject.h"
#include "platform/win/FileSupport.h"

namespace vantu::win {

// Runs when the last shared reference to the object goes: closes the descriptor, then removes a
// delete-on-close file through the confined remove of the current host folder. hostPath_ is filled
// only for such files, and with no host folder the file stays.
FileObject::~FileObject() {
    if (fd_ >= 0) ::close(fd_);
    if (deleteOnClose_) {
        if (auto host = vantu::host::Host::folder()) vantu::host::inside::remove(*host, hostPath_, false);
    }
}

}  // namespace vantu::win

using vantu::win::FileObject;

namespace {

// Yields null, with ERROR_INVALID_HANDLE already set, for a handle that is not a FileObject, so
// callers just return their failure value.
std::shared_ptr<FileObject> fileOf(HANDLE handle) {
    auto file = vantu::win::HandleTable::getAs<FileObject>(handle);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

HANDLE failHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The high half is shifted up 32 bits and ORed with the low half, e.g. low 0x10 and high 1 give
// 0x100000010 (4294967312); a high half with its top bit set gives a negative result.
int64_t join(DWORD low, DWORD high) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); }

// Moves the file position; the new position or -1 (last error set).
int64_t seek(const FileObject& file, int64_t distance, DWORD method) {
    // Any method other than the three is refused with ERROR_INVALID_PARAMETER.
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A relative move is turned into an absolute target (current position or file end plus
    // distance), so a target before the start is caught as ERROR_NEGATIVE_SEEK before the final
    // seek, e.g. at position 10, FILE_CURRENT with -20 gives -10.
    off_t base = whence == SEEK_SET ? 0 : ::lseek(file.fd(), 0, whence);
    if (base < 0 || base + distance < 0) {
        SetLastError(base < 0 ? vantu::win::errorFromErrno(errno) : ERROR_NEGATIVE_SEEK);
        return -1;
    }
    off_t position = ::lseek(file.fd(), base + distance, SEEK_SET);
    if (position < 0) SetLastError(vantu::win::errorFromErrno(errno));
    return position;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                   HANDLE) {
    // Reused by the thread. host receives the host folder the path was resolved in, and every
    // later confined call uses that folder.
    thread_local std::string path;  // kept by the thread: no allocation per call
    std::shared_ptr<const vantu::host::HostFolder> host;
    // Every use of the path below is a confined call.
    if (DWORD e = vantu::win::mapForAccess(fileName, path, nullptr, false, true, &host, true); e != ERROR_SUCCESS)
        return failHandle(e);
    // GENERIC_ALL or MAXIMUM_ALLOWED grants both reading and writing.
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED)) access |= GENERIC_READ | GENERIC_WRITE;
    bool read = access & (GENERIC_READ | FILE_READ_DATA);
    bool write = access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA);
    // Used only when the call creates the file: FILE_ATTRIBUTE_READONLY makes it 0444.
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    bool deleteOnClose = flags & FILE_FLAG_DELETE_ON_CLOSE;
    // A handle asking for neither read nor write (attributes only) still gets a read-only
    // descriptor.
    const int accessFlags = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Only the five Win32 dispositions pass; any other value fails with ERROR_INVALID_PARAMETER.
    const bool creates = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS || disposition == CREATE_NEW;
    if (!creates && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING)
        return failHandle(ERROR_INVALID_PARAMETER);
    // TRUNCATE_EXISTING without write access: a missing name is reported by missingError (file or
    // path not found), an existing one as ERROR_INVALID_PARAMETER.
    if (disposition == TRUNCATE_EXISTING && !write) {
        struct stat st {};
        if (vantu::host::inside::status(*host, path, st, true) != 0) return failHandle(vantu::win::missingError(path));
        return failHandle(ERROR_INVALID_PARAMETER);
    }

    // Reports ERROR_ALREADY_EXISTS alongside success when CREATE_ALWAYS or OPEN_ALWAYS found the
    // file already there.
    auto opened = [&](int fd, bool existed) {
        // The path is kept only for the removal on close.
        HANDLE handle = vantu::win::HandleTable::add(
            std::make_shared<FileObject>(fd, read, write, deleteOnClose ? path : std::string(), deleteOnClose));
        SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                             : ERROR_SUCCESS);
        return handle;
    };
    // Every call acts on what the one confined open finds: a new file made with O_EXCL, or whatever is there
    // (file or folder) opened and then looked at, never a path resolved a second time.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD error = ERROR_SUCCESS;
        // A disposition that creates tries to create first: a new file needs nothing learned about what was there,
        // and O_EXCL makes the kernel say whether something was.
        if (creates) {
            int fd = vantu::win::openDriveFile(*host, path, O_CREAT | O_EXCL | accessFlags, mode, error);
            if (fd >= 0) return opened(fd, false);
            // Only an "already there" outcome goes on to open the existing file; any other failure
            // of the create is final.
            if (errno != EEXIST && error != ERROR_ALREADY_EXISTS) return failHandle(error);
            // CREATE_NEW never opens what exists: a folder answers ERROR_ACCESS_DENIED, anything
            // else ERROR_FILE_EXISTS.
            if (disposition == CREATE_NEW) {
                struct stat st {};
                const bool folder = vantu::host::inside::status(*host, path, st, true) == 0 && S_ISDIR(st.st_mode);
                return failHandle(folder ? ERROR_ACCESS_DENIED : ERROR_FILE_EXISTS);
            }
        }
        const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        int openFlags = accessFlags;
        // Truncation needs a writable descriptor, so CREATE_ALWAYS with read-only access opens
        // O_RDWR; the object still records write as false, so WriteFile stays refused.
        if (truncate) openFlags = (write ? accessFlags : O_RDWR) | O_TRUNC;
        struct stat st {};
        // The status comes from the opened descriptor itself, so the type checks below look at
        // what was opened.
        int fd = vantu::win::openDriveFile(*host, path, openFlags, 0, error, &st);
        // Opening a folder for writing fails with EISDIR; it is retried read-only as a folder.
        if (fd < 0 && errno == EISDIR) {
            // A folder: opened only for its handle, and only with backup semantics.
            if (!(flags & FILE_FLAG_BACKUP_SEMANTICS)) return failHandle(ERROR_ACCESS_DENIED);
            fd = vantu::win::openDriveFile(*host, path, O_RDONLY | O_DIRECTORY, 0, error, &st);
        }
        if (fd < 0) {
            // Gone since the exclusive create found it: create again.
            if (creates && (error == ERROR_FILE_NOT_FOUND)) continue;
            return failHandle(error);
        }
        // A folder opened read-only lands here; its handle can neither read nor write and is never
        // removed on close.
        if (S_ISDIR(st.st_mode)) {
            if (!(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
                ::close(fd);
                return failHandle(ERROR_ACCESS_DENIED);
            }
            SetLastError(ERROR_SUCCESS);
            return vantu::win::HandleTable::add(std::make_shared<FileObject>(fd, false, false, std::string(), false));
        }
        return opened(fd, true);
    }
    // Reached only after four races between the create and the open.
    return failHandle(ERROR_ACCESS_DENIED);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
    // The count is zeroed first so every failure path reports a defined value.
    if (read != nullptr) *read = 0;
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (overlapped != nullptr || (buffer == nullptr && toRead > 0)) return fail(ERROR_INVALID_PARAMETER);
    if (!file->canRead()) return fail(ERROR_ACCESS_DENIED);
    DWORD done = 0;
    // Reads until the request is filled or the file ends; EINTR is retried. At end of file the
    // call succeeds with fewer bytes, 0 when already at the end.
    while (done < toRead) {
        ssize_t n = ::read(file->fd(), static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A failing read still reports the bytes read before it.
            if (read != nullptr) *read = done;
            return fail(vantu::win::errorFromErrno(errno));
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read != nullptr) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written != nullptr) *written = 0;
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (overlapped != nullptr || (buffer == nullptr && toWrite > 0)) return fail(ERROR_INVALID_PARAMETER);
    if (!file->canWrite()) return fail(ERROR_ACCESS_DENIED);
    size_t done = 0;
    // Cleared so that a writeFully failure leaving errno 0 can be told apart and reported as
    // ERROR_WRITE_FAULT.
    errno = 0;
    const bool ok =
        vantu::host::writeFully(file->fd(), std::string_view(static_cast<const char*>(buffer), toWrite), &done);
    // The partial count is reported even when the write fails.
    if (written != nullptr) *written = static_cast<DWORD>(done);
    // A write that wrote nothing and gave no error is a device fault.
    return ok ? TRUE : fail(errno != 0 ? vantu::win::errorFromErrno(errno) : ERROR_WRITE_FAULT);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
    auto file = fileOf(handle);
    if (!file) return INVALID_SET_FILE_POINTER;
    // Without distanceHigh the 32-bit distance is sign-extended; with it the two halves form one
    // 64-bit distance.
    int64_t move =
        distanceHigh == nullptr ? distance : join(static_cast<DWORD>(distance), static_cast<DWORD>(*distanceHigh));
    int64_t position = seek(*file, move, method);
    if (position < 0) return INVALID_SET_FILE_POINTER;
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    SetLastError(ERROR_SUCCESS);
    // Returns the low half, e.g. position 0x100000005 gives 5 with *distanceHigh 1. ERROR_SUCCESS
    // is set so a real low half of 0xFFFFFFFF can be told from INVALID_SET_FILE_POINTER.
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    int64_t position = seek(*file, distance.QuadPart, method);
    if (position < 0) return FALSE;
    if (newPosition != nullptr) newPosition->QuadPart = position;
    return TRUE;
}

// Cuts or extends the file to the current position; needs write access.
BOOL SetEndOfFile(HANDLE handle) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (!file->canWrite()) return fail(ERROR_ACCESS_DENIED);
    off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd(), position) != 0) return fail(vantu::win::errorFromErrno(errno));
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    auto file = fileOf(handle);
    if (!file) return INVALID_FILE_SIZE;
    struct stat st {};
    if (::fstat(file->fd(), &st) != 0) {
        SetLastError(vantu::win::errorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    // Set for the same reason as in SetFilePointer: a size whose low half is 0xFFFFFFFF equals
    // INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    struct stat st {};
    if (size == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (::fstat(file->fd(), &st) != 0) return fail(vantu::win::errorFromErrno(errno));
    size->QuadPart = st.st_size;
    return TRUE;
}

// Refused on a handle without write access; fsync writes the data out.
BOOL FlushFileBuffers(HANDLE handle) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (!file->canWrite()) return fail(ERROR_ACCESS_DENIED);
    if (::fsync(file->fd()) != 0) return fail(vantu::win::errorFromErrno(errno));
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    // An empty path with AT_EMPTY_PATH queries the descriptor itself. When the file system gives
    // no birth time, the creation time falls back to the last write time.
    struct statx sx {};
    if (::statx(file->fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return fail(vantu::win::errorFromErrno(errno));
    auto toTimespec = [](const statx_timestamp& t) { return timespec{static_cast<time_t>(t.tv_sec), t.tv_nsec}; };
    if (creation != nullptr)
        *creation = vantu::win::fileTimeOf(toTimespec((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
    if (lastAccess != nullptr) *lastAccess = vantu::win::fileTimeOf(toTimespec(sx.stx_atime));
    if (lastWrite != nullptr) *lastWrite = vantu::win::fileTimeOf(toTimespec(sx.stx_mtime));
    return TRUE;
}

// The creation time is ignored. A null time becomes UTIME_OMIT, leaving that time unchanged.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    timespec times[2];
    times[0] = lastAccess != nullptr ? vantu::win::timespecOf(*lastAccess) : timespec{0, UTIME_OMIT};
    times[1] = lastWrite != nullptr ? vantu::win::timespecOf(*lastWrite) : timespec{0, UTIME_OMIT};
    if (::futimens(file->fd(), times) != 0) return fail(vantu::win::errorFromErrno(errno));
    return TRUE;
}

namespace {

// Always takes an exclusive lock, whatever the handle's access, and never waits: a range held
// elsewhere fails at once with ERROR_LOCK_VIOLATION.
BOOL lockRange(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh, bool lock) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    struct flock range {};
    range.l_type = lock ? F_WRLCK : F_UNLCK;
    range.l_whence = SEEK_SET;
    range.l_start = join(offsetLow, offsetHigh);
    range.l_len = join(lengthLow, lengthHigh);
    // A zero-length range succeeds without any lock call.
    if (range.l_len == 0) return TRUE;
    // Open-file-description locks: a second handle conflicts even within this process, as on Windows.
    if (::fcntl(file->fd(), F_OFD_SETLK, &range) != 0)
        return fail(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : vantu::win::errorFromErrno(errno));
    return TRUE;
}

}  // namespace

// Locks are released with UnlockFile or when the last descriptor of the open file description
// closes.
BOOL LockFile(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
    return lockRange(handle, offsetLow, offsetHigh, lengthLow, lengthHigh, true);
}

BOOL UnlockFile(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
    return lockRange(handle, offsetLow, offsetHigh, lengthLow, lengthHigh, false);
}
