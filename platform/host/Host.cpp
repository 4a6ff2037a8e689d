#include "platform/host/Host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/host/InotifyQueue.h"
#include "platform/host/PathTrust.h"

namespace vantu::host {

namespace {

// The host folder last found to carry the host's marks, held open so that its inode number cannot be reused by
// another folder while it is kept. The path still naming that very folder means the same host: removing the folder or
// putting another in its place is seen by the next call, which then checks the marks afresh. That takes one stat, or
// none while the path is trusted (every folder along it watched for moves and removal) in a call that reads the
// host's change queue anyway; elsewhere the read would cost what the stat does.
class KnownHost {
public:
    std::shared_ptr<const HostFolder> matching(std::string_view path) {
        const bool reading = InotifyQueue::inSnapshot();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (reading && kept_ && kept_->path() == path && PathTrust::hostFolder(kept_->path(), device_, inode_))
                return kept_;
        }
        struct stat st {};
        if (::stat(std::string(path).c_str(), &st) != 0) return nullptr;
        std::shared_ptr<const HostFolder> kept;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!kept_ || kept_->path() != path || st.st_dev != device_ || st.st_ino != inode_) return nullptr;
            kept = kept_;
        }
        if (reading) PathTrust::learnHostFolder(kept->path(), st.st_dev, st.st_ino);
        return kept;
    }

    // Keeps the folder when it carries the host's marks. The marks are checked on the folder opened, so the folder
    // kept is the one checked.
    std::shared_ptr<const HostFolder> checkAndKeep(const std::string& path) {
        const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        auto folder = std::make_shared<const HostFolder>(path, fd);
        struct stat st {
        }, mark{};
        // Marks that are links are no marks: nothing of the host's own is ever reached through a link.
        if (::fstat(fd, &st) != 0 || ::fstatat(fd, "settings.ini", &mark, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(mark.st_mode) || ::fstatat(fd, "drives", &mark, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(mark.st_mode))
            return nullptr;
        std::lock_guard<std::mutex> guard(mutex_);
        kept_ = folder;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        return folder;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const HostFolder> kept_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

KnownHost& knownHost() {
    static KnownHost* instance = new KnownHost;  // never destroyed: used from threads until the process ends
    return *instance;
}

}  // namespace

HostFolder::~HostFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<const HostFolder> Host::folder() {
    const char* value = std::getenv("VANTU_HOST");
    if (value == nullptr || *value == 0) return nullptr;
    // Looked at in place: every file call comes here.
    std::string_view r(value);
    while (r.size() > 1 && r.back() == '/') r.remove_suffix(1);
    if (auto kept = knownHost().matching(r)) return kept;
    return knownHost().checkAndKeep(std::string(r));
}

std::optional<std::string> Host::root() {
    auto f = folder();
    if (!f) return std::nullopt;
    return f->path();
}

bool Host::isHost(const std::string& folder) {
    struct stat st {};
    return ::lstat((folder + "/settings.ini").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::lstat((folder + "/drives").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
