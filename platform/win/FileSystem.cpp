/*
 * Implements the Win32 file, folder, path and drive calls on host folders that stand for the
 * drives. Most calls first map the Windows path to a host path with mapForAccess or PathMap,
 * receiving the HostFolder that mapping checked. They then act on the path only through the
 * confined vantu::host::inside calls on that folder, turning errno into a Win32 code through
 * SetLastError. A find handle holds a sorted snapshot of matching entries in a FindObject
 * registered in HandleTable; FindNextFileW walks that snapshot and FindClose drops it. Drive
 * queries look for a folder per letter under Host::root()/drives and read per-drive values from
 * HostSettings.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/FileSupport.h"
#include "platform/win/HandleApi.h"
#include "platform/win/KernelObject.h"
#include "platform/win/SysInfoApi.h"

namespace {

using vantu::host::fromUtf8;
using vantu::host::PathMap;
using vantu::host::toUtf8;
using vantu::win::errorFromErrno;
using vantu::win::mapForAccess;

// Sets the thread's last error and returns FALSE, so a BOOL call can fail in one statement.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Only two attributes are derived: folders get FILE_ATTRIBUTE_DIRECTORY and everything else
// FILE_ATTRIBUTE_ARCHIVE. Read-only comes from the owner write bit alone, so a 0444 file is
// read-only and a 0644 file is not.
DWORD attributesOf(const struct stat& st) {
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// A plain stat of a host path: it follows links and does no confinement check.
bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// Windows wildcard match without case: '*' any run, '?' one character; "*.*" matches names without a dot too.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name) {
    // Both all-matching patterns return at once, so "*.*" also matches names with no dot.
    if (pattern == u"*.*" || pattern == u"*") return true;
    // starP and starN record the last '*' seen and the name position it was tried against, so a
    // mismatch can retry with that star eating one more character.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || vantu::host::foldChar(pattern[p]) == vantu::host::foldChar(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // Backtrack: the star absorbs one more name character. For pattern "a*c" and name
            // "abbc", the star first takes nothing, then "b", then "bb", and then "c" matches with
            // p reaching the end.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // A trailing ".*" also matches a name without an extension.
    if (p + 2 == pattern.size() && pattern[p] == u'.' && pattern[p + 1] == u'*') return true;
    // Trailing stars were skipped above, so "abc*" matches "abc". For "foo.*" and "foo", p stops
    // at the '.' and the check above accepts it.
    return p == pattern.size();
}

// The state behind a find handle. entries is filled once by FindFirstFileW and never changes
// afterwards; next is the index of the entry FindNextFileW returns.
class FindObject : public vantu::win::KernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

bool fillFindData(const std::string& path, const std::u16string& name, WIN32_FIND_DATAW& data) {
    struct stat st {};
    // lstat sees the link itself, so a link is detected before its target is examined. Names of
    // MAX_PATH characters or more are refused because cFileName must also hold the terminator.
    if (::lstat(path.c_str(), &st) != 0 || name.size() >= MAX_PATH) return false;
    // A link shows its target's kind and is marked as a reparse point, as Windows marks symbolic links; a dangling
    // one, or one leading out of the host, shows as a file.
    bool link = S_ISLNK(st.st_mode);
    struct stat target {};
    // statInside resolves the link only within the host; if it fails, st keeps the link's own
    // status and the entry shows as a file.
    if (link && vantu::host::PathConfinement::statInside(path, target)) st = target;
    // Zeroing the whole struct leaves cFileName terminated after the copy below and the size zero
    // for folders.
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = attributesOf(st) | (link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    // stat keeps no creation time, so the last-write time is reported as the creation time.
    data.ftCreationTime = vantu::win::fileTimeOf(st.st_mtim);
    data.ftLastAccessTime = vantu::win::fileTimeOf(st.st_atim);
    data.ftLastWriteTime = vantu::win::fileTimeOf(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        // The 64-bit size is split into two halves. For example, 0x140000000 bytes gives
        // nFileSizeHigh 1 and nFileSizeLow 0x40000000.
        data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        data.nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    name.copy(data.cFileName, name.size());
    return true;
}

// The host folder of a drive named by a root path ("C:", "C:\", or any path on the drive when `anyPath`).
std::optional<char> driveOf(LPCWSTR root, bool anyPath) {
    // Without a root, the drive of the current directory is used, taking its "C:\" prefix.
    std::u16string path = root == nullptr ? PathMap::currentDirectory().substr(0, 3) : std::u16string(root);
    // Checking for a value of 0x7F or less first keeps the character in the range std::isalpha
    // accepts.
    if (path.size() < 2 || path[1] != u':' || path[0] > 0x7F || !std::isalpha(static_cast<int>(path[0])))
        return std::nullopt;
    // For a root-only query, "C:\Dir" is refused. A third character must be a separator, so "C:x"
    // is refused in every case.
    if (!anyPath && path.size() > 3) return std::nullopt;
    if (path.size() >= 3 && path[2] != u'\\' && path[2] != u'/') return std::nullopt;
    // The letter is returned upper-case, so "c:\" and "C:\" name the same drive.
    return static_cast<char>(std::toupper(static_cast<int>(path[0])));
}

// A drive exists when Host::root()/drives/<letter> is a folder; with no host root, no drive
// exists.
bool driveExists(char letter) {
    auto root = vantu::host::Host::root();
    struct stat st {};
    return root && statPath(*root + "/drives/" + letter, st) && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string path;
    std::shared_ptr<const vantu::host::HostFolder> host;
    // The link is followed, so a link reports its target's attributes. The host folder received
    // here is what the confined status call below is checked against.
    if (DWORD e = vantu::host::PathMap::toHost(fileName == nullptr ? u"" : fileName, path, nullptr, false, true, &host);
        e != ERROR_SUCCESS) {
        SetLastError(e);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st {};
    if (vantu::host::inside::status(*host, path, st, true) != 0) {
        // missingError returns ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND when the
        // containing folder is missing too.
        SetLastError(vantu::win::missingError(path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(st);
}

BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS, LPVOID information) {
    std::string path;
    if (information == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // The info level is ignored: WIN32_FILE_ATTRIBUTE_DATA is always the form written.
    if (DWORD e = vantu::host::PathMap::toHost(fileName == nullptr ? u"" : fileName, path); e != ERROR_SUCCESS)
        return fail(e);
    WIN32_FIND_DATAW data;
    // fillFindData supplies the same attributes, times and size that a find entry would show; its
    // name argument is empty because the name is not returned here.
    if (!fillFindData(path, u"", data)) return fail(vantu::win::missingError(path));
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    *out = WIN32_FILE_ATTRIBUTE_DATA{data.dwFileAttributes, data.ftCreationTime, data.ftLastAccessTime,
                                     data.ftLastWriteTime,  data.nFileSizeHigh,  data.nFileSizeLow};
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes) {
    std::string path;
    std::shared_ptr<const vantu::host::HostFolder> host;
    // The link is followed, so attributes change on the target.
    if (DWORD e = mapForAccess(fileName, path, nullptr, false, true, &host); e != ERROR_SUCCESS) return fail(e);
    struct stat st {};
    if (vantu::host::inside::status(*host, path, st, true) != 0) return fail(vantu::win::missingError(path));
    // Only regular files and folders have Windows attributes; other host kinds are refused.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    mode_t mode = st.st_mode & 07777;
    // Only FILE_ATTRIBUTE_READONLY is honoured. Setting it clears every write bit, and clearing it
    // restores only the owner's. For example, 0664 becomes 0444, and 0444 becomes 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | 0200);
    if (vantu::host::inside::changeMode(*host, path, mode) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    std::string path;
    std::shared_ptr<const vantu::host::HostFolder> host;
    // followLast is false, so a link is deleted as a link and its target stays.
    if (DWORD e = mapForAccess(fileName, path, nullptr, false, false, &host); e != ERROR_SUCCESS) return fail(e);
    struct stat st {};
    if (vantu::host::inside::status(*host, path, st, false) != 0) return fail(vantu::win::missingError(path));
    // Windows refuses to delete a read-only file. The owner write bit stands for that attribute,
    // as in attributesOf.
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
    if (vantu::host::inside::remove(*host, path, false) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    std::string path;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (DWORD e = mapForAccess(pathName, path, nullptr, false, false, &host); e != ERROR_SUCCESS) return fail(e);
    if (vantu::host::inside::makeFolder(*host, path, 0777) != 0) {
        if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
        // ENOENT here means a parent folder is missing, which Windows reports as
        // ERROR_PATH_NOT_FOUND.
        return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    std::string path;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (DWORD e = mapForAccess(pathName, path, nullptr, false, false, &host); e != ERROR_SUCCESS) return fail(e);
    struct stat st {};
    if (vantu::host::inside::status(*host, path, st, false) != 0) return fail(vantu::win::missingError(path));
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder is removed as a link; its target stays.
        struct stat target {};
        // A link whose target is missing or is not a folder cannot be removed as a folder.
        if (vantu::host::inside::status(*host, path, target, true) != 0 || !S_ISDIR(target.st_mode))
            return fail(ERROR_DIRECTORY);
        if (vantu::host::inside::remove(*host, path, false) != 0) return fail(errorFromErrno(errno));
        return TRUE;
    }
    if (!S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    // A folder without the owner write bit shows as read-only, which Windows refuses to remove.
    if (!(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
    if (vantu::host::inside::remove(*host, path, true) != 0)
        return fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errorFromErrno(errno));
    return TRUE;
}

namespace {

// Copies a file's content, mode and times to a target, leaving no target behind on failure. Both
// names go through openDriveFile, so only regular files of the drives are opened, links are
// followed only inside the host, and a multiply linked file is not opened for writing.
DWORD copyContent(const vantu::host::HostFolder& host, const std::string& from, const std::string& to) {
    DWORD error = ERROR_SUCCESS;
    struct stat st {};
    // st receives the source's status for the folder check and for the mode and times copied
    // later.
    int in = vantu::win::openDriveFile(host, from, O_RDONLY, 0, error, &st);
    if (in < 0) return error;
    if (S_ISDIR(st.st_mode)) {
        ::close(in);
        return ERROR_ACCESS_DENIED;
    }
    int out = vantu::win::openDriveFile(host, to, O_WRONLY | O_CREAT | O_TRUNC, 0666, error);
    if (out < 0) {
        ::close(in);
        // The target is being created, so a missing name means its folder is missing.
        return error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
    }
    // A write that wrote nothing and gave no error is a device fault.
    errno = 0;
    // errno was cleared just above, so a nonzero value here comes from the copy itself.
    DWORD result = vantu::host::copyFully(in, out) ? ERROR_SUCCESS
                   : errno != 0                    ? errorFromErrno(errno)
                                                   : ERROR_WRITE_FAULT;
    // A copy keeps the source's attributes (read-only) and its time of last write.
    ::fchmod(out, st.st_mode & 07777);
    // The first entry sets the access time and the second the modification time, both taken from
    // the source.
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::close(in);
    // close can report a write error that was deferred, so its result counts when the copy itself
    // succeeded.
    if (::close(out) != 0 && result == ERROR_SUCCESS) result = errorFromErrno(errno);
    // A partial or failed target is removed. The error returned is the copy's, not the removal's.
    if (result != ERROR_SUCCESS) vantu::host::inside::remove(host, to, false);
    return result;
}

}  // namespace

BOOL MoveFileExW(LPCWSTR existingName, LPCWSTR newName, DWORD flags) {
    // There is no reboot-time queue here, so a delayed move cannot be honoured.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return fail(ERROR_INVALID_PARAMETER);
    std::string from, to;
    std::u16string fromFull, toFull;
    std::shared_ptr<const vantu::host::HostFolder> host;
    // A rename moves a link itself, never its target.
    if (DWORD e = mapForAccess(existingName, from, &fromFull, false, false, &host); e != ERROR_SUCCESS) return fail(e);
    // Only the source's host folder is kept, and the confined calls below use it for both names.
    if (DWORD e = mapForAccess(newName, to, &toFull, false, false); e != ERROR_SUCCESS) return fail(e);
    struct stat source {
    }, target{};
    if (vantu::host::inside::status(*host, from, source, false) != 0) return fail(vantu::win::missingError(from));
    bool targetExists = vantu::host::inside::status(*host, to, target, false) == 0;
    // The same device and inode means both names reach one file: a change of case on a host that
    // folds case, or another link to it.
    bool sameFile = targetExists && source.st_dev == target.st_dev && source.st_ino == target.st_ino;
    if (sameFile) {
        // A change of case only: rename to the name as given.
        std::u16string given = std::u16string(newName);
        std::string newLast = toUtf8(
            given.substr(given.find_last_of(u"\\/") == std::u16string::npos ? 0 : given.find_last_of(u"\\/") + 1));
        // The mapped target's final component is replaced by the last component as written in
        // newName. For example, renaming "readme.txt" to "C:\Doc\README.TXT" keeps the host folder
        // and renames to "README.TXT".
        to = to.substr(0, to.find_last_of('/') + 1) + newLast;
        if (vantu::host::inside::rename(*host, from, to) != 0) return fail(errorFromErrno(errno));
        return TRUE;
    }
    if (targetExists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
        // Windows replaces neither a folder nor a read-only file, and does not move a folder over
        // an existing file.
        if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode) || !(target.st_mode & S_IWUSR))
            return fail(ERROR_ACCESS_DENIED);
    }
    // The drives are compared by the first character of the full Windows paths, ignoring case.
    bool otherDrive = vantu::host::foldChar(fromFull[0]) != vantu::host::foldChar(toFull[0]);
    // Folders never move across drives, and a file moves across drives only when copying is
    // allowed.
    if (otherDrive && (S_ISDIR(source.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED))) return fail(ERROR_NOT_SAME_DEVICE);
    if (vantu::host::inside::rename(*host, from, to) != 0) {
        // Only EXDEV, meaning different host file systems, falls back to copying. ENOENT means the
        // target's folder is missing.
        if (errno != EXDEV) return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
        // The copy opens both names, links followed inside the drives only: a link is no file to copy.
        if (S_ISLNK(source.st_mode)) return fail(ERROR_NOT_SAME_DEVICE);
        if (DWORD e = copyContent(*host, from, to); e != ERROR_SUCCESS) return fail(e);
        // The source is removed only after a full copy; the result of that removal is not checked.
        vantu::host::inside::remove(*host, from, false);
    }
    // sync flushes every file system, not only the moved file.
    if (flags & MOVEFILE_WRITE_THROUGH) ::sync();
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName) {
    // MoveFileW lets a file move to another drive by copying, as MOVEFILE_COPY_ALLOWED requests.
    return MoveFileExW(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileW(LPCWSTR existingName, LPCWSTR newName, BOOL failIfExists) {
    std::string from, to;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (DWORD e = mapForAccess(existingName, from, nullptr, false, true, &host); e != ERROR_SUCCESS) return fail(e);
    if (DWORD e = mapForAccess(newName, to); e != ERROR_SUCCESS) return fail(e);
    struct stat source {
    }, target{};
    // Links are followed on both names, so a link to a regular file copies that file's content.
    if (vantu::host::inside::status(*host, from, source, true) != 0) return fail(vantu::win::missingError(from));
    if (!S_ISREG(source.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (vantu::host::inside::status(*host, to, target, true) == 0) {
        if (failIfExists) return fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
        // A target that is the source itself would be truncated by copyContent's O_TRUNC before
        // being read.
        if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) return fail(ERROR_SHARING_VIOLATION);
    }
    if (DWORD e = copyContent(*host, from, to); e != ERROR_SUCCESS) return fail(e);
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
    if (fileName == nullptr || findData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string full;
    if (DWORD e = PathMap::fullPath(fileName, full, true); e != ERROR_SUCCESS) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string given(fileName);
    // Windows cannot list a bare drive root or a name ending in a separator, so both report
    // ERROR_FILE_NOT_FOUND.
    if (full.size() <= 3 || given.ends_with(u"\\") || given.ends_with(u"/")) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    size_t slash = full.find_last_of(u'\\');
    // The folder is everything before the last backslash, except at a root. For example,
    // "C:\Dir\*.txt" gives folder "C:\Dir" and pattern "*.txt", while "C:\*.txt" splits at index 2
    // and keeps "C:\".
    std::u16string folder = full.substr(0, slash == 2 ? 3 : slash);
    std::u16string pattern = full.substr(slash + 1);
    std::string dir;
    std::u16string folderFull;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (DWORD e = mapForAccess(folder.c_str(), dir, &folderFull, false, true, &host); e != ERROR_SUCCESS) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    // O_NONBLOCK with O_DIRECTORY keeps the open from waiting on a special file; anything that is
    // not a folder fails here.
    const int listed = vantu::host::inside::open(*host, dir, O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0);
    DIR* d = listed < 0 ? nullptr : ::fdopendir(listed);
    if (d == nullptr) {
        // A missing or non-folder path is ERROR_PATH_NOT_FOUND, as Windows reports for the folder
        // part of a search.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : errorFromErrno(errno));
        if (listed >= 0) ::close(listed);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    bool root = folderFull.size() <= 3;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name(e->d_name);
        // A drive root lists no "." or "..", as on Windows; other folders keep them.
        if (root && (name == "." || name == "..")) continue;
        names.push_back(name);
    }
    ::closedir(d);
    // readdir gives no fixed order, so names are sorted by UTF-8 byte value to make the listing
    // repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::u16string wide = fromUtf8(name);
        if (!wildcardMatch(pattern, wide)) continue;
        WIN32_FIND_DATAW data;
        // Entries that vanish before lstat, or whose names are too long, are dropped silently.
        if (fillFindData(dir + "/" + name, wide, data)) find->entries.push_back(data);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = find->entries[0];
    // The first entry is returned here, so the enumeration resumes at index 1.
    find->next = 1;
    // The last error is set to ERROR_SUCCESS on success.
    SetLastError(ERROR_SUCCESS);
    // HandleTable keeps the FindObject alive until FindClose removes it.
    return vantu::win::HandleTable::add(find);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW findData) {
    // getAs yields null both for an unknown handle and for a handle of another kind.
    auto find = vantu::win::HandleTable::getAs<FindObject>(handle);
    if (!find) return fail(ERROR_INVALID_HANDLE);
    if (findData == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (find->next >= find->entries.size()) return fail(ERROR_NO_MORE_FILES);
    *findData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (!vantu::win::HandleTable::getAs<FindObject>(handle)) return fail(ERROR_INVALID_HANDLE);
    vantu::win::HandleTable::remove(handle);
    return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full;
    if (DWORD e = PathMap::fullPath(fileName, full, true); e != ERROR_SUCCESS) {
        SetLastError(e);
        return 0;
    }
    std::u16string given(fileName);
    bool trailing = given.ends_with(u"\\") || given.ends_with(u"/");
    // A trailing separator in the input is kept, except on a root such as "C:\", which already
    // ends in one.
    if (trailing && full.size() > 3) full += u'\\';
    // When the buffer is too small, the return counts the terminator; on success it does not. For
    // example, "C:\a" needs 5 and returns 4 once copied.
    if (buffer == nullptr || full.size() >= bufferLength) return static_cast<DWORD>(full.size() + 1);
    full.copy(buffer, full.size());
    buffer[full.size()] = 0;
    if (filePart != nullptr) {
        size_t slash = full.find_last_of(u'\\');
        *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength) {
    std::string path;
    std::u16string full;
    // The result is the full Windows path as mapped, including the check against denied paths; an
    // existing path is returned unchanged in form.
    DWORD e = mapForAccess(shortPath, path, &full);
    struct stat st {};
    if (e == ERROR_SUCCESS && !statPath(path, st)) e = vantu::win::missingError(path);
    if (e != ERROR_SUCCESS) {
        SetLastError(e);
        return 0;
    }
    if (longPath == nullptr || full.size() >= bufferLength) return static_cast<DWORD>(full.size() + 1);
    full.copy(longPath, full.size());
    longPath[full.size()] = 0;
    return static_cast<DWORD>(full.size());
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    std::u16string current = PathMap::currentDirectory();
    // The same sizing rule as GetFullPathNameW applies: size plus one when too small, the length
    // alone once copied.
    if (buffer == nullptr || current.size() >= bufferLength) return static_cast<DWORD>(current.size() + 1);
    current.copy(buffer, current.size());
    buffer[current.size()] = 0;
    return static_cast<DWORD>(current.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    if (pathName == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // PathMap decides whether the directory exists and reports the error.
    if (DWORD e = PathMap::setCurrentDirectory(pathName); e != ERROR_SUCCESS) return fail(e);
    return TRUE;
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    // The '?' is replaced by the main drive letter, for example "C:\Windows\Temp\". The folder's
    // existence is not checked.
    std::u16string temp = u"?:\\Windows\\Temp\\";
    temp[0] = static_cast<char16_t>(PathMap::mainDrive());
    if (buffer == nullptr || temp.size() >= bufferLength) return static_cast<DWORD>(temp.size() + 1);
    temp.copy(buffer, temp.size());
    buffer[temp.size()] = 0;
    return static_cast<DWORD>(temp.size());
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
    if (pathName == nullptr || tempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string base(pathName);
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    // At most three prefix characters are used.
    std::u16string pre = prefix == nullptr ? std::u16string() : std::u16string(prefix).substr(0, 3);
    static const char16_t* digits = u"0123456789ABCDEF";
    // Only the low 16 bits count. With no number given, the start is taken from the process id
    // plus the tick count.
    UINT number = unique != 0 ? (unique & 0xFFFF) : static_cast<UINT>((::getpid() + GetTickCount()) & 0xFFFF);
    for (int attempt = 0; attempt < 0x10000; ++attempt) {
        // 0 is the failure return, so the number 0 is skipped.
        if (number == 0) number = 1;
        std::u16string name = base + pre;
        // Four upper-case hex digits, high nibble first. For example, prefix "tmp" and number
        // 0x1A2 give "tmp01A2.TMP".
        for (int shift = 12; shift >= 0; shift -= 4) name += digits[(number >> shift) & 0xF];
        name += u".TMP";
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // With a caller's number, only the name is built: no file is created and its existence is
        // not checked.
        if (unique != 0) {
            name.copy(tempFileName, name.size());
            tempFileName[name.size()] = 0;
            return number;
        }
        // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, which moves on to the next
        // number. Any other error ends the search.
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            name.copy(tempFileName, name.size());
            tempFileName[name.size()] = 0;
            return number;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
        // Numbers wrap at 0x10000, and the loop tries every 16-bit value at most once.
        number = (number + 1) & 0xFFFF;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetLogicalDrives() {
    auto root = vantu::host::Host::root();
    if (!root) return 0;
    DWORD mask = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 stands for A, so a host with only a C drive gives mask 0x4.
        if (driveExists(letter)) mask |= 1u << (letter - 'A');
    }
    SetLastError(ERROR_SUCCESS);
    return mask;
}

UINT GetDriveTypeW(LPCWSTR rootPathName) {
    auto drive = driveOf(rootPathName, false);
    if (!drive || !driveExists(*drive)) return DRIVE_NO_ROOT_DIR;
    // The type comes from the "drives" setting keyed by the letter, defaulting to "fixed".
    std::string type = vantu::host::HostSettings::current()->get("drives", std::string(1, *drive), "fixed");
    struct Name {
        const char* name;
        UINT type;
    } names[] = {{"fixed", DRIVE_FIXED},   {"removable", DRIVE_REMOVABLE}, {"cdrom", DRIVE_CDROM},
                 {"remote", DRIVE_REMOTE}, {"ramdisk", DRIVE_RAMDISK},     {"unknown", DRIVE_UNKNOWN}};
    for (const auto& n : names) {
        if (vantu::host::equalsAsciiNoCase(type, n.name)) return n.type;
    }
    // Setting names are matched ignoring ASCII case; an unrecognised name reports DRIVE_UNKNOWN.
    return DRIVE_UNKNOWN;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes) {
    std::u16string dir = directoryName == nullptr ? PathMap::currentDirectory() : std::u16string(directoryName);
    std::string path;
    std::u16string full;
    if (DWORD e = PathMap::toHost(dir, path, &full); e != ERROR_SUCCESS) return fail(e);
    struct stat st {};
    if (!statPath(path, st) || !S_ISDIR(st.st_mode)) return fail(ERROR_PATH_NOT_FOUND);
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return fail(errorFromErrno(errno));
    // Block counts are multiplied by the fragment size in 64 bits. For example, 1000 blocks of
    // 4096 bytes gives 4096000.
    uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    uint64_t free = static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
    auto settings = vantu::host::HostSettings::current();
    std::string letter(1, static_cast<char>(full[0]));
    // Settings such as "C.free" and "C.total" replace the measured sizes when they are 0 or more.
    // The free override sets both the caller-available and total free counts.
    int64_t freeOverride = settings->getInt("drives", letter + ".free", -1);
    int64_t totalOverride = settings->getInt("drives", letter + ".total", -1);
    if (freeOverride >= 0) available = free = static_cast<uint64_t>(freeOverride);
    if (totalOverride >= 0) total = static_cast<uint64_t>(totalOverride);
    // Nothing can be written to a read-only drive, so Windows reports none of it free.
    const std::u16string root{full[0], u':', u'\\'};
    // The CD check uses the root built from the mapped path's drive letter.
    if (GetDriveTypeW(root.c_str()) == DRIVE_CDROM) available = free = 0;
    if (freeBytesAvailable != nullptr) freeBytesAvailable->QuadPart = available;
    if (totalBytes != nullptr) totalBytes->QuadPart = total;
    if (totalFreeBytes != nullptr) totalFreeBytes->QuadPart = free;
    return TRUE;
}

BOOL GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                           LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize) {
    auto drive = driveOf(rootPathName, false);
    if (!drive || !driveExists(*drive)) return fail(ERROR_PATH_NOT_FOUND);
    auto settings = vantu::host::HostSettings::current();
    // The label comes from the "<letter>.label" setting; with no setting the label is empty.
    std::u16string label = fromUtf8(settings->get("drives", std::string(1, *drive) + ".label", ""));
    bool cd = GetDriveTypeW(rootPathName) == DRIVE_CDROM;
    std::u16string system = cd ? u"CDFS" : u"NTFS";
    if (volumeName != nullptr) {
        // Buffers are checked in order, so ERROR_MORE_DATA on the file system name can follow a
        // volume name already written.
        if (label.size() >= volumeNameSize) return fail(ERROR_MORE_DATA);
        label.copy(volumeName, label.size());
        volumeName[label.size()] = 0;
    }
    if (fileSystemName != nullptr) {
        if (system.size() >= fileSystemNameSize) return fail(ERROR_MORE_DATA);
        system.copy(fileSystemName, system.size());
        fileSystemName[system.size()] = 0;
    }
    // Adding the letter's code gives each drive a different serial.
    if (serialNumber != nullptr) *serialNumber = 0x1C2D3E40u + static_cast<DWORD>(*drive);
    // The component limit and flags are fixed: CD drives report CDFS without preserved case or
    // ACLs, and all others report NTFS.
    if (maximumComponentLength != nullptr) *maximumComponentLength = 255;
    if (fileSystemFlags != nullptr)
        *fileSystemFlags =
            cd ? (FILE_CASE_SENSITIVE_SEARCH | FILE_UNICODE_ON_DISK)
               : (FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK | FILE_PERSISTENT_ACLS);
    return TRUE;
}
