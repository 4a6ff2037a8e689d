#include "platform/host/PathMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/host/FolderIndex.h"
#include "platform/host/Host.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathConfinement.h"
#include "platform/host/PathTrust.h"
#include "platform/host/Utf.h"

namespace vantu::host {

namespace {

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t upperLetter(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c; }

std::mutex cwdMutex;
std::u16string cwd;
std::string cwdHost;

}  // namespace

bool PathMap::isValidComponent(std::u16string_view name, bool allowWildcards) {
    for (char16_t c : name) {
        if (c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u':') return false;
        if ((c == u'?' || c == u'*') && !allowWildcards) return false;
    }
    return true;
}

char PathMap::mainDrive() {
    std::string main = HostSettings::current()->get("drives", "main", "C");
    if (!main.empty() && std::isalpha(static_cast<unsigned char>(main[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(main[0])));
    return 'C';
}

std::u16string PathMap::currentDirectory() {
    std::string root = Host::root().value_or("");
    std::lock_guard<std::mutex> guard(cwdMutex);
    if (cwd.empty() || cwdHost != root) {
        cwd.clear();
        char buffer[4096];
        if (!root.empty() && ::getcwd(buffer, sizeof buffer) != nullptr) {
            if (auto mapped = toWindows(buffer)) cwd = *mapped;
        }
        if (cwd.empty()) {
            cwd = u"?:\\";
            cwd[0] = static_cast<char16_t>(mainDrive());
        }
        cwdHost = root;
    }
    return cwd;
}

DWORD PathMap::setCurrentDirectory(std::u16string_view path) {
    std::u16string full;
    std::string hostPath;
    std::shared_ptr<const HostFolder> host;
    DWORD error = toHost(path, hostPath, &full, false, true, &host);
    if (error != ERROR_SUCCESS) return error;
    // The real working folder follows, so relative paths opened by libraries land in the same place: the very
    // folder the confinement walk reached.
    const int fd = inside::open(*host, hostPath, O_PATH | O_DIRECTORY);
    if (fd < 0)
        return errno == ENOTDIR ? ERROR_DIRECTORY : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    const bool changed = ::fchdir(fd) == 0;
    ::close(fd);
    if (!changed) return ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> guard(cwdMutex);
    cwd = full;
    cwdHost = Host::root().value_or("");
    return ERROR_SUCCESS;
}

namespace {

// Whether a path is already in full form ("X:\a\b": no other separator, no empty, "." or ".." component, no wildcard
// and no character a name may not hold), so that it needs no splitting and joining: only its drive letter changes.
bool isFullForm(std::u16string_view path) {
    if (path.size() < 3 || path.size() >= MAX_PATH || !isLetter(path[0]) || path[1] != u':' || path[2] != u'\\')
        return false;
    size_t start = 3;
    for (size_t i = 3; i <= path.size(); ++i) {
        const char16_t c = i < path.size() ? path[i] : u'\\';
        if (c == u'\\') {
            const std::u16string_view part = path.substr(start, i - start);
            if (part == u"." || part == u"..") return false;
            if (part.empty() && !(i == 3 && path.size() == 3)) return false;
            start = i + 1;
        } else if (c < 0x20 || c == u'/' || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u':' ||
                   c == u'?' || c == u'*') {
            return false;
        }
    }
    return true;
}

}  // namespace

DWORD PathMap::fullPath(std::u16string_view path, std::u16string& full, bool allowWildcards) {
    full.clear();
    if (path.empty()) return ERROR_INVALID_NAME;
    if (isFullForm(path)) {
        full.assign(path);
        full[0] = upperLetter(full[0]);
        return ERROR_SUCCESS;
    }
    std::u16string p(path);
    for (auto& c : p) {
        if (c == u'/') c = u'\\';
    }
    // "\\?\" takes a drive path as it is; its "UNC\" form names a share, and "\\.\" names devices
    // (COM1, pipes, volumes): none of those lies on a host drive.
    if (p.starts_with(u"\\\\?\\")) {
        p.erase(0, 4);
        if (p.size() < 2 || !isLetter(p[0]) || p[1] != u':') return ERROR_BAD_NETPATH;
    }
    if (p.starts_with(u"\\\\")) return ERROR_BAD_NETPATH;

    char16_t drive = 0;
    std::u16string base;  // the folder a relative path starts from, without the drive
    std::u16string rest;
    if (p.size() >= 2 && p[1] == u':') {
        if (!isLetter(p[0])) return ERROR_INVALID_NAME;
        drive = upperLetter(p[0]);
        rest = p.substr(2);
        if (!rest.starts_with(u"\\")) {
            std::u16string current = currentDirectory();
            if (upperLetter(current[0]) == drive) base = current.substr(2);
        }
    } else {
        std::u16string current = currentDirectory();
        drive = upperLetter(current[0]);
        rest = p;
        if (!rest.starts_with(u"\\")) base = current.substr(2);
    }

    std::vector<std::u16string> parts;
    auto walk = [&](std::u16string_view text) -> DWORD {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(u'\\', start);
            if (end == std::u16string_view::npos) end = text.size();
            std::u16string_view part = text.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == u".") continue;
            if (part == u"..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            bool last = end == text.size();
            if (!isValidComponent(part, allowWildcards && last)) return ERROR_INVALID_NAME;
            parts.emplace_back(part);
        }
        return ERROR_SUCCESS;
    };
    if (DWORD e = walk(base); e != ERROR_SUCCESS) return e;
    if (DWORD e = walk(rest); e != ERROR_SUCCESS) return e;

    full = u"?:\\";
    full[0] = drive;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) full += u'\\';
        full += parts[i];
    }
    if (full.size() >= MAX_PATH) {
        full.clear();
        return ERROR_FILENAME_EXCED_RANGE;
    }
    return ERROR_SUCCESS;
}

DWORD PathMap::toHost(std::u16string_view path, std::string& hostPath, std::u16string* windowsPath, bool allowWildcards,
                      bool followLast, std::shared_ptr<const HostFolder>* hostFolder, bool confinedUse) {
    hostPath.clear();
    // The full and host paths are built in buffers the thread keeps: a run of calls allocates nothing for them.
    thread_local std::u16string full;
    thread_local std::string exact;
    if (DWORD e = fullPath(path, full, allowWildcards); e != ERROR_SUCCESS) return e;
    auto host = Host::folder();
    if (!host) return ERROR_PATH_NOT_FOUND;
    if (hostFolder != nullptr) *hostFolder = host;

    // The components after the drive, with the host path they make when every one is written as it exists.
    size_t partCount = 0;
    std::u16string_view lastPart;
    for (size_t start = 3; start < full.size();) {
        size_t end = full.find(u'\\', start);
        if (end == std::u16string::npos) end = full.size();
        ++partCount;
        lastPart = std::u16string_view(full).substr(start, end - start);
        start = end + 1;
    }
    exact.clear();
    exact.reserve(host->path().size() + 10 + 3 * full.size());
    exact += host->path();
    exact += "/drives/";
    exact += static_cast<char>(full[0]);
    const size_t driveEnd = exact.size();
    size_t parentEnd = exact.size();
    if (partCount > 0) {
        exact += '/';
        const size_t first = exact.size();
        appendUtf8(exact, std::u16string_view(full).substr(3));
        std::replace(exact.begin() + static_cast<std::ptrdiff_t>(first), exact.end(), '\\', '/');
        parentEnd = exact.rfind('/');
    }
    struct stat st {};
    size_t exactParts = 0;
    // The folder's status when it is a folder as written (no link), for the index to know it by.
    std::optional<struct stat> parentStatus;
    bool parentLooked = false;
    auto lookAtParent = [&] {
        parentLooked = true;
        if (partCount > 1 && ::lstat(exact.substr(0, parentEnd).c_str(), &st) == 0) {
            exactParts = partCount - 1;
            if (S_ISDIR(st.st_mode)) parentStatus = st;
        }
    };
    // A caller that acts only through the confined calls, which refuse a link leading out themselves, needs no walk
    // for a last name whose folder's kept listing holds it as written or holds no name of any case like it.
    // A folder whose path is trusted needs no look-up either; one just looked up is trusted from here on.
    if (confinedUse && partCount > 1) {
        const std::string_view relative =
            std::string_view(exact).substr(host->path().size() + 1, parentEnd - host->path().size() - 1);
        const std::optional<struct stat> trusted = PathTrust::folder(host, relative);
        if (trusted) {
            parentLooked = true;
            exactParts = partCount - 1;
            parentStatus = trusted;
        } else {
            lookAtParent();
        }
        if (parentStatus) {
            const FolderIndex::Known known = FolderIndex::known(*parentStatus, lastPart);
            if (known.kept && (!known.entry || *known.entry == std::string_view(exact).substr(parentEnd + 1))) {
                if (!trusted) PathTrust::learnFolder(host, std::string(relative), *parentStatus);
                hostPath.assign(exact);
                if (windowsPath != nullptr) windowsPath->assign(full);
                return ERROR_SUCCESS;
            }
        }
    }
    std::string current = exact.substr(0, driveEnd);
    std::vector<std::u16string_view> parts;
    parts.reserve(partCount);
    for (size_t start = 3; start < full.size();) {
        size_t end = full.find(u'\\', start);
        if (end == std::u16string::npos) end = full.size();
        parts.push_back(std::u16string_view(full).substr(start, end - start));
        start = end + 1;
    }
    // Most paths name existing files, or new files in existing folders, exactly as written. The confinement walk
    // of the path as written tells whether it exists; when it does, that walk is the final check and no name needs
    // a search. Else one lstat tells whether the folder exists as written.
    bool exactFound = false;
    bool exactChecked = false;
    if (!parts.empty()) {
        if (DWORD e = PathConfinement::check(*host, exact, followLast, &exactFound); e != ERROR_SUCCESS) return e;
        exactChecked = true;
        if (exactFound) {
            hostPath = exact;
            if (windowsPath != nullptr) *windowsPath = full;
            return ERROR_SUCCESS;
        }
    }
    if (!parentLooked) lookAtParent();
    if (exactParts == 0 && (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return ERROR_PATH_NOT_FOUND;

    std::u16string resolved = full.substr(0, 3);
    bool searching = true;
    // The full path already walked for confinement.
    bool checked = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::u16string_view part = parts[i];
        std::string name = toUtf8(part);
        if (searching && i >= exactParts) {
            const std::string exactName = current + "/" + name;
            const bool lastPart = i + 1 == parts.size();
            // The path as written was walked above and found missing.
            const bool walkedMissing = lastPart && exactChecked && exactName == exact;
            if (walkedMissing || ::lstat(exactName.c_str(), &st) != 0) {
                // The folder is listed only once it is known to lie inside the host. For the last name the walk
                // of the path as written passes through the folder; when no other case of the name exists, that
                // walk is the final check too.
                if (!walkedMissing) {
                    DWORD e = lastPart ? PathConfinement::check(*host, exactName, followLast)
                                       : PathConfinement::check(*host, current, true);
                    if (e != ERROR_SUCCESS) return e;
                }
                const bool knownFolder = walkedMissing && parentStatus;
                if (auto found = FolderIndex::find(current, part, knownFolder ? &*parentStatus : nullptr)) {
                    name = *found;
                } else {
                    searching = false;
                    checked = lastPart;
                }
            }
        }
        current += "/" + name;
        if (resolved.size() > 3) resolved += u'\\';
        resolved += searching ? fromUtf8(name) : std::u16string(part);
    }
    if (!checked) {
        if (DWORD e = PathConfinement::check(*host, current, followLast); e != ERROR_SUCCESS) return e;
    }
    hostPath = current;
    if (windowsPath != nullptr) *windowsPath = resolved;
    return ERROR_SUCCESS;
}

std::optional<std::u16string> PathMap::toWindows(const std::string& hostPath) {
    auto root = Host::root();
    if (!root) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = fs::absolute(fs::path(hostPath), ec).lexically_normal();
    if (ec) return std::nullopt;
    std::vector<fs::path> roots{fs::absolute(fs::path(*root), ec).lexically_normal()};
    fs::path canonical = fs::weakly_canonical(fs::path(*root), ec);
    if (!ec) roots.push_back(canonical);
    for (const auto& r : roots) {
        fs::path relative = target.lexically_relative(r / "drives");
        if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") continue;
        auto it = relative.begin();
        std::string letter = it->string();
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) continue;
        std::u16string out = u"?:\\";
        out[0] = static_cast<char16_t>(std::toupper(static_cast<unsigned char>(letter[0])));
        bool first = true;
        for (++it; it != relative.end(); ++it) {
            if (it->empty()) continue;
            if (!first) out += u'\\';
            out += fromUtf8(it->string());
            first = false;
        }
        return out;
    }
    return std::nullopt;
}

}  // namespace vantu::host
