/*
 * Implements ShellExecute and the shell's copy, delete and make-folder calls over the host folder.
 * ShellExecuteExW resolves the file to a program image, starts it through startProgram, and
 * reports a failure both as a Win32 error and as an SE_ERR code in hInstApp. SHFileOperationW
 * expands its list of sources, whose last components may hold wildcards, into host paths. It then
 * deletes or copies each one by walking from the folder descriptor that PathConfinement::resolve
 * ends on, using *at calls that never follow a link. SHCreateDirectoryExW makes each missing level
 * in turn through the confined makeFolder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/PathMap.h"
#include "platform/host/Utf.h"
#include "platform/host/Wildcard.h"
#include "platform/proc/CommandLine.h"
#include "platform/proc/ProcessStart.h"
#include "platform/win/ErrorApi.h"
#include "platform/win/FileSupport.h"
#include "platform/win/HandleApi.h"
#include "platform/win/KernelObject.h"
#include "platform/win/ProcessApi.h"
#include "platform/win/ShellApi.h"

using namespace vantu::proc;
using vantu::host::PathMap;
using vantu::host::wideString;

namespace {

namespace fs = std::filesystem;

// Every code not listed, including ones unrelated to memory, is reported as SE_ERR_OOM.
int shellError(DWORD e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
            return SE_ERR_FNF;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return SE_ERR_PNF;
        case ERROR_ACCESS_DENIED:
            return SE_ERR_ACCESSDENIED;
        case ERROR_BAD_EXE_FORMAT:
            return SE_ERR_NOASSOC;
        default:
            return SE_ERR_OOM;
    }
}

// Reads a run of null-terminated strings that ends at an empty one, e.g. "a\0b\0\0" gives {"a",
// "b"}; a null list gives none.
std::vector<std::u16string> splitList(LPCWSTR list) {
    std::vector<std::u16string> out;
    if (!list) return out;
    while (*list) {
        std::u16string item = wideString(list);
        list += item.size() + 1;
        out.push_back(std::move(item));
    }
    return out;
}

// Host paths of one source entry (its last component may hold wildcards).
DWORD expand(const std::u16string& source, std::vector<fs::path>& out) {
    std::string hostPath;
    DWORD e = PathMap::toHost(source, hostPath, nullptr, true);
    if (e != 0) return e;
    fs::path p(hostPath);
    std::string pattern = p.filename().string();
    // Without a wildcard the path must exist, or the call fails with ERROR_FILE_NOT_FOUND.
    if (pattern.find_first_of("*?") == std::string::npos) {
        std::error_code ec;
        if (!fs::exists(p, ec)) return ERROR_FILE_NOT_FOUND;
        out.push_back(p);
        return 0;
    }
    std::error_code ec;
    // A wildcard with no match adds nothing and still returns 0; names of any kind, files or
    // folders, are added in the order the directory yields them, and the walk stops at the first
    // iteration error.
    for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::u16string name = vantu::host::fromUtf8(it->path().filename().string());
        std::u16string pat = vantu::host::fromUtf8(pattern);
        // '*' and '?' without regard to case.
        if (vantu::host::wildcardMatch(std::u16string_view(pat), std::u16string_view(name), [](char16_t a, char16_t b) {
                return vantu::host::foldChar(a) == vantu::host::foldChar(b);
            }))
            out.push_back(it->path());
    }
    return 0;
}

}  // namespace

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
    // The verb, the window and every mask bit except SEE_MASK_NOCLOSEPROCESS are not used.
    if (!info || info->cbSize < sizeof(SHELLEXECUTEINFOW) || !info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string file = wideString(info->lpFile);
    std::u16string params = info->lpParameters ? wideString(info->lpParameters) : u"";
    std::u16string image;
    DWORD error = resolveProgram(file, image);
    StartRequest req;
    StartResult result;
    if (error == 0) {
        // The resolved image is quoted in the command line, while the journal line keeps the
        // caller's spelling of the file.
        req.commandLine = quoteArgument(image) + (params.empty() ? u"" : u" " + params);
        req.journalLine = file + (params.empty() ? u"" : u" " + params);
        if (info->lpDirectory && *info->lpDirectory) {
            req.currentDirectory = wideString(info->lpDirectory);
            req.hasCurrentDirectory = true;
        }
        req.showWindow = info->nShow;
        // The new program runs at the caller's own integrity.
        req.integrity = currentIntegrity();
        req.how = "ShellExecute";
        error = startProgram(req, result);
    }
    // When resolveProgram fails, startProgram is never called; either failure sets both the SE_ERR
    // code and the last error.
    if (error != 0) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(shellError(error)));
        SetLastError(error);
        return FALSE;
    }
    // Any value above 32 means success to ShellExecute callers.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
    HANDLE process = handleOfChild(result.pid, result.startTime);
    // Without SEE_MASK_NOCLOSEPROCESS, the handle opened for the child is closed at once.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
        info->hProcess = process;
    } else if (process) {
        CloseHandle(process);
    }
    return TRUE;
}

// The result is hInstApp: 42 on success, an SE_ERR code on failure.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

namespace {

bool deniedHostPath(const fs::path& hostPath) {
    // A host path that has no Windows form is not denied by this check.
    auto windowsPath = PathMap::toWindows(hostPath.string());
    return windowsPath && vantu::win::isDeniedPath(*windowsPath);
}

// A copy reads every file below the source and writes its counterpart below the destination: a denied one on
// either side fails the copy, as opening it would.
bool copyDenied(const fs::path& source, const fs::path& destination) {
    // A file source checks just its own two paths; a folder source also checks each entry and its
    // counterpart below the destination.
    if (deniedHostPath(source) || deniedHostPath(destination)) return true;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return false;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = fs::relative(it->path(), source, ec);
        if (deniedHostPath(it->path()) || deniedHostPath(destination / relative)) return true;
    }
    return false;
}

}  // namespace

namespace {

// The trees are walked from descriptors: each name below the folder the confinement walk ended on is taken with
// *at calls that never follow a link, so a link swapped in anywhere meanwhile is acted on as a link (removed or
// copied as one), never followed out of the host.
bool removeBelow(int folder, const char* name) {
    struct stat st {};
    // A name that is already gone counts as removed, so a removal made meanwhile is not a failure.
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        // O_NOFOLLOW makes a link swapped in after fstatat fail to open instead of being entered.
        const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (dir == nullptr) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        bool ok = true;
        while (dirent* e = ::readdir(dir)) {
            const std::string_view entry(e->d_name);
            // ok is the right operand, so the walk goes on after a failed entry; the folder itself
            // is removed only if all its entries were.
            if (entry != "." && entry != "..") ok = removeBelow(::dirfd(dir), e->d_name) && ok;
        }
        ::closedir(dir);
        return ok && ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
    }
    return ::unlinkat(folder, name, 0) == 0;
}

// Copies the name below `from` to the name below `to` (overwriting files, merging folders, links as links).
bool copyBelow(int from, const char* name, int to, const char* target) {
    struct stat st {};
    if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(from, name, text, sizeof text - 1);
        // One byte is held back for the terminator; an empty or failed read of the link fails the
        // copy.
        if (n <= 0) return false;
        text[n] = 0;
        ::unlinkat(to, target, 0);
        return ::symlinkat(text, to, target) == 0;
    }
    if (S_ISDIR(st.st_mode)) {
        // An existing folder at the target is merged into rather than failing.
        if (::mkdirat(to, target, 0777) != 0 && errno != EEXIST) return false;
        const int source = ::openat(from, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // O_PATH is enough, since the destination is used only as the folder for *at calls.
        const int destination = ::openat(to, target, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = source < 0 || destination < 0 ? nullptr : ::fdopendir(source);
        if (dir == nullptr) {
            for (int fd : {source, destination})
                if (fd >= 0) ::close(fd);
            return false;
        }
        bool ok = true;
        while (dirent* e = ::readdir(dir)) {
            const std::string_view entry(e->d_name);
            // An entry that fails is recorded, and its siblings are still copied.
            if (entry != "." && entry != "..") ok = copyBelow(::dirfd(dir), e->d_name, destination, e->d_name) && ok;
        }
        ::closedir(dir);
        ::close(destination);
        return ok;
    }
    // Devices, fifos and sockets are not copied.
    if (!S_ISREG(st.st_mode)) return false;
    // O_NONBLOCK keeps an open on a fifo swapped in after fstatat from waiting for a writer.
    const int in = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat target_st {};
    // An existing file of several links may be one outside the host: never written.
    if (::fstatat(to, target, &target_st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target_st.st_mode) &&
        target_st.st_nlink > 1) {
        ::close(in);
        return false;
    }
    // O_TRUNC overwrites an existing file; O_NOFOLLOW makes a link at the target fail to open.
    const int out = ::openat(to, target, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    bool ok = out >= 0;
    char buffer[65536];
    // Interrupted reads and writes are retried, and partial writes are continued; reaching end of
    // file is success, while a read error or a write of zero bytes fails the copy.
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    // The mode and times are copied only after all the data; their results are not checked.
    if (ok) {
        ::fchmod(out, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // A failing close also fails the copy, since a deferred write error can surface there.
    if (out >= 0 && ::close(out) != 0) ok = false;
    return ok;
}

}  // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW op) {
    // Returns its error code directly, 0 on success; every source is expanded before anything
    // changes, so a bad source leaves the files untouched.
    if (!op || !op->pFrom) return ERROR_INVALID_PARAMETER;
    auto host = vantu::host::Host::folder();
    if (!host) return ERROR_PATH_NOT_FOUND;
    std::vector<fs::path> sources;
    for (const auto& s : splitList(op->pFrom))
        if (DWORD e = expand(s, sources)) return static_cast<int>(e);
    if (op->wFunc == FO_DELETE) {
        // Stops at the first source that fails, reported as ERROR_ACCESS_DENIED; sources before it
        // are already gone.
        for (const auto& s : sources) {
            vantu::host::InsideName at;
            if (vantu::host::PathConfinement::resolve(*host, s.string(), false, at) != ERROR_SUCCESS ||
                !removeBelow(at.folder.get(), at.name.c_str()))
                return ERROR_ACCESS_DENIED;
        }
        return 0;
    }
    // Only delete and copy are implemented; the flags are not read.
    if (op->wFunc != FO_COPY) return ERROR_CALL_NOT_IMPLEMENTED;
    auto targets = splitList(op->pTo);
    // Exactly one destination is accepted.
    if (targets.size() != 1) return ERROR_INVALID_PARAMETER;
    std::string to;
    if (DWORD e = PathMap::toHost(targets[0], to)) return static_cast<int>(e);
    struct stat st {};
    bool intoFolder = vantu::host::inside::status(*host, to, st, true) == 0 && S_ISDIR(st.st_mode);
    // Several sources going to a missing target make it a folder, e.g. a.txt and b.txt to C:\out
    // become C:\out\a.txt and C:\out\b.txt.
    if (!intoFolder && sources.size() > 1) {
        if (SHCreateDirectoryExW(nullptr, targets[0].c_str(), nullptr) != ERROR_SUCCESS) return ERROR_PATH_NOT_FOUND;
        intoFolder = true;
    }
    for (const auto& s : sources) {
        // One source going to a target that is not a folder is copied to that very name.
        fs::path dest = intoFolder ? fs::path(to) / s.filename() : fs::path(to);
        // Denial is checked one source at a time, so sources copied before a denied one stay
        // copied.
        if (copyDenied(s, dest)) return ERROR_ACCESS_DENIED;
        // The destination's folder is made as a Windows path below the drive, each level a confined call.
        const fs::path parent = dest.parent_path();
        // A missing parent is made; its result is not checked, since a failure surfaces in the
        // resolve below.
        if (auto windowsParent = PathMap::toWindows(parent.string());
            windowsParent && vantu::host::inside::status(*host, parent.string(), st, true) != 0)
            SHCreateDirectoryExW(nullptr, windowsParent->c_str(), nullptr);
        // Links inside the tree are copied as links: following them could bring in files from outside the host.
        vantu::host::InsideName source, target;
        if (vantu::host::PathConfinement::resolve(*host, s.string(), false, source) != ERROR_SUCCESS ||
            vantu::host::PathConfinement::resolve(*host, dest.string(), false, target) != ERROR_SUCCESS ||
            !copyBelow(source.folder.get(), source.name.c_str(), target.folder.get(), target.name.c_str()))
            return ERROR_ACCESS_DENIED;
    }
    return 0;
}

// Returns its code directly; an existing path gives ERROR_ALREADY_EXISTS when it is a folder and
// ERROR_FILE_EXISTS otherwise.
int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
    if (!path) return ERROR_BAD_PATHNAME;
    std::string hostPath;
    std::shared_ptr<const vantu::host::HostFolder> host;
    if (DWORD e = PathMap::toHost(wideString(path), hostPath, nullptr, false, true, &host)) return static_cast<int>(e);
    struct stat st {};
    if (vantu::host::inside::status(*host, hostPath, st, true) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    // Each missing level made on the folder the confinement walk ends on.
    const std::string drive = host->path() + "/drives/";
    // Searching from two past the drives prefix skips the one-letter drive folder, so
    // "<host>/drives/c/a/b" makes ".../c/a" and then ".../c/a/b".
    for (size_t end = hostPath.find('/', drive.size() + 2);; end = hostPath.find('/', end + 1)) {
        const std::string level = hostPath.substr(0, end);
        // A level that already exists (EEXIST) is passed over.
        if (vantu::host::inside::makeFolder(*host, level, 0777) != 0 && errno != EEXIST)
            return errno == EACCES ? ERROR_ACCESS_DENIED : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
        // The whole path, taken when end is npos, is the last level made.
        if (end == std::string::npos) break;
    }
    return ERROR_SUCCESS;
}
