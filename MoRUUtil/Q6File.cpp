/*
 * Wraps a Win32 file handle. open makes the path full through full_path, turns the flag word into
 * CreateFileW arguments, and the other methods pass the stored handle to the matching Win32 call.
 * The handle and the owned_ flag are the shared state: the destructor closes only an owned handle,
 * and try_close resets both. Positions, sizes and lock ranges are 64-bit values split into 32-bit
 * halves or rebuilt from them. Each time getter fetches a FILETIME and converts it to local
 * seconds since 1970 through toTimeValue.
 */
#include "MoRUUtil/Q6File.h"

#include <ctime>

#include "MoRUGeneric/console_logger.h"
#include "MoRUUtil/Q6PathFunctional.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/Shlwapi.h"

namespace Zorv::moru {

namespace {

// A FILETIME as local calendar time in seconds since 1970, daylight saving decided by the runtime; -1 on failure.
bool toTimeValue(const FILETIME& fileTime, std::int64_t& time) {
    FILETIME local{};
    SYSTEMTIME st{};
    // UTC is turned into local time first, then into calendar fields; if either step fails, time
    // is -1 and true is still returned.
    if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st)) {
        time = -1;
        return true;
    }
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so wYear 1999 and wMonth 1 become 99 and 0.
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    // A value of -1 lets mktime decide whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    // mktime reads tm as local time and gives -1 for a time it cannot represent.
    time = static_cast<std::int64_t>(std::mktime(&tm));
    return true;
}

}  // namespace

// A failed open leaves the object invalid, so check is_valid after constructing.
file_basic::file_basic(const gr1::tstring& path, std::uint32_t flags) { open(path, flags); }

file_basic::~file_basic() {
    // A handle that is not owned stays open; try_close also clears owned_ and the path.
    if (handle_ != INVALID_HANDLE_VALUE && owned_) try_close();
}

bool file_basic::open(const gr1::tstring& path, std::uint32_t flags) {
    // State is reset first, so a failed open leaves an invalid, unowned object with an empty path.
    // A handle already held is not closed here, so call close or try_close before reopening.
    handle_ = INVALID_HANDLE_VALUE;
    owned_ = false;
    path_.clear();
    gr1::tstring full;
    // A path that full_path rejects, such as one longer than MAX_PATH, returns false before
    // CreateFileW, and path_ stays empty.
    if (!full_path(path, full)) return false;
    path_ = full;

    // The low two flag bits index this table. access_read (0) gives GENERIC_READ and access_none
    // (3) gives 0, which means no data access.
    static constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
    DWORD access = kAccess[flags & access_mask];
    DWORD share = 0;
    // Share values are codes, not bits. share_read|share_write is 0x30, which equals share_write,
    // and unlisted codes such as 0x10 or 0x50 share nothing.
    switch (flags & share_mask) {
        case share_read:
            share = FILE_SHARE_READ;
            break;
        case share_write:
            share = FILE_SHARE_WRITE;
            break;
        case share_read_write:
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
            break;
        default:
            break;
    }
    // The handle is inheritable unless no_inherit is set.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, (flags & no_inherit) ? FALSE : TRUE};
    DWORD disposition = OPEN_EXISTING;
    // Without create the file must already exist. create alone uses CREATE_ALWAYS and truncates,
    // create with keep_existing opens or creates without truncating, and keep_existing alone is
    // ignored.
    if (flags & create) disposition = (flags & keep_existing) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (flags & no_buffering) attributes |= FILE_FLAG_NO_BUFFERING;
    if (flags & write_through) attributes |= FILE_FLAG_WRITE_THROUGH;
    if (flags & random_access) attributes |= FILE_FLAG_RANDOM_ACCESS;
    if (flags & sequential_scan) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE h = CreateFileW(path_.c_str(), access, share, &security, disposition, attributes, nullptr);
    // The CreateFileW error is left in GetLastError for the caller.
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    owned_ = true;
    return true;
}

std::uint32_t file_basic::read(void* buffer, std::uint32_t count, DWORD* error) {
    // A zero count returns 0 without a call and leaves *error untouched, so 0 alone does not mean
    // failure. Reading at end of file also returns fewer bytes with no error.
    if (count == 0) return 0;
    DWORD done = 0;
    if (!ReadFile(handle_, buffer, count, &done, nullptr)) {
        if (error) *error = GetLastError();
        return 0;
    }
    return done;
}

std::uint32_t file_basic::write(const void* buffer, std::uint32_t count, DWORD* error) {
    if (count == 0) return 0;
    DWORD done = 0;
    // The write is synchronous, since no OVERLAPPED is passed, and a failure returns 0 with the
    // code in *error when one is given.
    if (!WriteFile(handle_, buffer, count, &done, nullptr)) {
        if (error) *error = GetLastError();
        return 0;
    }
    return done;
}

bool file_basic::seek(std::int64_t distance, DWORD origin) {
    // For example, distance 0x100000010 gives high 1 and low 0x10, and distance -1 gives high -1
    // and low 0xFFFFFFFF.
    LONG high = static_cast<LONG>(distance >> 32);
    // INVALID_SET_FILE_POINTER can also be a real low half, so the error code is cleared first and
    // only a set error counts as failure.
    SetLastError(ERROR_SUCCESS);
    DWORD low = SetFilePointer(handle_, static_cast<LONG>(distance & 0xFFFFFFFF), &high, origin);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

bool file_basic::set_size(std::uint64_t size) {
    // The pointer moves to size and SetEndOfFile cuts or extends the file there, leaving the
    // pointer at size.
    seek(static_cast<std::int64_t>(size), FILE_BEGIN);
    return SetEndOfFile(handle_) == TRUE;
}

// Only the stored string changes; the open handle and its file are untouched.
void file_basic::set_path(const gr1::tstring& path) { path_ = path; }

gr1::tstring file_basic::file_name() const { return gr1::tstring(PathFindFileNameW(path_.c_str())); }

gr1::tstring file_basic::path() const { return path_; }

// GetFileTitleW returns 0 on success. Any other value, including a needed size above MAX_PATH,
// falls back to file_name.
gr1::tstring file_basic::title() const {
    WCHAR buffer[MAX_PATH] = {};
    if (GetFileTitleW(path_.c_str(), buffer, MAX_PATH) != 0) return file_name();
    return gr1::tstring(buffer);
}

std::uint64_t file_basic::tell() const {
    LONG high = 0;
    SetLastError(ERROR_SUCCESS);
    // A zero move reads the current position without changing it, and high receives the upper
    // half. A failure returns 0, the same as position 0.
    DWORD low = SetFilePointer(handle_, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return 0;
    // high is cast to DWORD before widening so its bits are not sign-extended into the upper half.
    return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

std::uint64_t file_basic::size() const {
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD low = GetFileSize(handle_, &high);
    // INVALID_FILE_SIZE can also be a real low half, which is why the error is cleared first. A
    // failure returns 0, like an empty file.
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return 0;
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Only the handle is checked; path_ may be set or empty either way.
bool file_basic::is_valid() const { return handle_ != INVALID_HANDLE_VALUE; }

// The duplicate shares the file pointer and access rights, is not inheritable, copies owned_ and
// has an empty path. The caller must delete the returned object, and nullptr means DuplicateHandle
// failed.
file_basic* file_basic::duplicate() const {
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, handle_, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return nullptr;
    auto* file = new file_basic();
    file->handle_ = copy;
    file->owned_ = owned_;
    return file;
}

// Ignores its arguments and always returns false.
bool file_basic::reserved(void*, void*, void*, void*) { return false; }

bool file_basic::lock(std::uint64_t offset, std::uint64_t length) {
    // Offset and length are each split into low and high DWORDs: offset 0x100000000 gives low 0
    // and high 1.
    return LockFile(handle_, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32), static_cast<DWORD>(length),
                    static_cast<DWORD>(length >> 32)) == TRUE;
}

bool file_basic::unlock(std::uint64_t offset, std::uint64_t length) {
    // Releases a range only when the offset and length match an earlier lock call.
    return UnlockFile(handle_, static_cast<DWORD>(offset), static_cast<DWORD>(offset >> 32), static_cast<DWORD>(length),
                      static_cast<DWORD>(length >> 32)) == TRUE;
}

void file_basic::close() {
    // Unlike try_close, close leaves owned_ as it was and discards the CloseHandle result.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    path_.clear();
}

// An invalid handle returns false without calling FlushFileBuffers.
bool file_basic::flush() { return handle_ != INVALID_HANDLE_VALUE && FlushFileBuffers(handle_) == TRUE; }

bool file_basic::try_close() {
    bool ok = true;
    // The handle is closed whether owned or not. An invalid handle counts as success.
    if (handle_ != INVALID_HANDLE_VALUE) ok = CloseHandle(handle_) == TRUE;
    handle_ = INVALID_HANDLE_VALUE;
    owned_ = false;
    path_.clear();
    return ok;
}

bool file_basic::last_write_time(std::int64_t& time) const {
    FILETIME ft{};
    // Because of short-circuit evaluation, toTimeValue runs only after GetFileTime succeeded.
    return last_write_filetime(ft) && toTimeValue(ft, time);
}

bool file_basic::last_write_filetime(FILETIME& time) const {
    // An invalid handle is reported through MORU_ASSERT_REPORT and returns false without touching
    // time.
    if (!is_valid()) {
        MORU_ASSERT_REPORT(4, "is_valid()");
        return false;
    }
    // GetFileTime fills only the non-null slots, which come in creation, access, write order.
    return GetFileTime(handle_, nullptr, nullptr, &time) == TRUE;
}

bool file_basic::last_access_time(std::int64_t& time) const {
    FILETIME ft{};
    return last_access_filetime(ft) && toTimeValue(ft, time);
}

bool file_basic::last_access_filetime(FILETIME& time) const {
    if (!is_valid()) {
        MORU_ASSERT_REPORT(4, "is_valid()");
        return false;
    }
    return GetFileTime(handle_, nullptr, &time, nullptr) == TRUE;
}

bool file_basic::creation_time(std::int64_t& time) const {
    FILETIME ft{};
    return creation_filetime(ft) && toTimeValue(ft, time);
}

bool file_basic::creation_filetime(FILETIME& time) const {
    if (!is_valid()) {
        MORU_ASSERT_REPORT(4, "is_valid()");
        return false;
    }
    return GetFileTime(handle_, &time, nullptr, nullptr) == TRUE;
}

}  // namespace Zorv::moru
