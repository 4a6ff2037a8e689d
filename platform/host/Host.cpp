#include "platform/host/Host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace vantu::host {

namespace {

// The host folder last found to carry the host's marks, held open so that its inode number cannot be reused by
// another folder while it is kept. The path still naming that very folder (one stat) means the same host: removing
// the folder or putting another in its place is seen by the next call, which then checks the marks afresh.
class KnownHost {
public:
    bool matches(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return false;
        std::lock_guard<std::mutex> guard(mutex_);
        return fd_ >= 0 && path == path_ && st.st_dev == device_ && st.st_ino == inode_;
    }

    // Keeps the folder when it carries the host's marks; false when it does not. The marks are checked on the folder
    // opened, so the folder kept is the one checked.
    bool checkAndKeep(const std::string& path) {
        const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {
        }, mark{};
        if (::fstat(fd, &st) != 0 || ::fstatat(fd, "settings.ini", &mark, 0) != 0 || !S_ISREG(mark.st_mode) ||
            ::fstatat(fd, "drives", &mark, 0) != 0 || !S_ISDIR(mark.st_mode)) {
            ::close(fd);
            return false;
        }
        std::lock_guard<std::mutex> guard(mutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        path_ = path;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        return true;
    }

private:
    std::mutex mutex_;
    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

KnownHost& knownHost() {
    static KnownHost* instance = new KnownHost;  // never destroyed: used from threads until the process ends
    return *instance;
}

}  // namespace

std::optional<std::string> Host::root() {
    const char* value = std::getenv("VANTU_HOST");
    if (value == nullptr || *value == 0) return std::nullopt;
    std::string r(value);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    if (knownHost().matches(r) || knownHost().checkAndKeep(r)) return r;
    return std::nullopt;
}

bool Host::isHost(const std::string& folder) {
    struct stat st {};
    return ::stat((folder + "/settings.ini").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::stat((folder + "/drives").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Host::requireRoot() {
    auto r = root();
    if (!r) throw HostError("VANTU_HOST is not set or names no host: no simulated Windows host to act on");
    return *r;
}

std::string Host::path(std::string_view relative) {
    std::string r = requireRoot();
    if (!relative.empty()) {
        r += '/';
        r += relative;
    }
    return r;
}

std::string Host::driveDir(char letter) {
    return path("drives/") + static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) return false;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace vantu::host
