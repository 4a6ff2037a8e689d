#include "platform/host/FolderIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/host/InotifyQueue.h"
#include "platform/host/Utf.h"

namespace vantu::host {

namespace {

// Folders kept at once: each holds an inotify watch, a per-user resource.
constexpr size_t kMaxFolders = 128;
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

bool isAscii(std::string_view name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Host names (UTF-8) hashed and compared without regard to case as they stand: a listing keeps each name once, and
// names of ASCII characters only, the most, are folded as they are read rather than copied first.
struct FoldedHash {
    size_t operator()(const std::string& name) const {
        uint64_t hash = 14695981039346656037ULL;
        auto add = [&hash](char16_t c) { hash = (hash ^ foldChar(c)) * 1099511628211ULL; };
        if (isAscii(name)) {
            for (const char c : name) add(static_cast<char16_t>(c));
        } else {
            for (const char16_t c : fromUtf8(name)) add(c);
        }
        return static_cast<size_t>(hash);
    }
};

struct FoldedEqual {
    bool operator()(const std::string& a, const std::string& b) const {
        if (!isAscii(a) || !isAscii(b)) return equalsNoCase(fromUtf8(a), fromUtf8(b));
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (foldChar(static_cast<char16_t>(a[i])) != foldChar(static_cast<char16_t>(b[i]))) return false;
        return true;
    }
};

// One folder: its entries (Linux allows names that differ only in case, so several may be alike).
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    std::unordered_multiset<std::string, FoldedHash, FoldedEqual> names;
    uint64_t used = 0;
};

// A Windows name in the form host names take, into a buffer kept between calls.
void hostName(std::u16string_view name, std::string& out) {
    out.clear();
    for (const char16_t c : name) {
        if (c >= 0x80) {
            out = toUtf8(name);
            return;
        }
        out += static_cast<char>(c);
    }
}

class Index {
public:
    std::optional<std::string> find(const std::string& folder, std::u16string_view name, const struct stat* status) {
        std::lock_guard<std::mutex> guard(mutex_);
        prepare();
        drain();
        struct stat st {};
        if (status != nullptr)
            st = *status;
        else if (::stat(folder.c_str(), &st) != 0)
            return std::nullopt;
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        hostName(name, key_);
        if (Listing* listing = kept(st)) return entry(*listing, key_);
        return list(folder, key_);
    }

    FolderIndex::Known known(const struct stat& status, std::u16string_view name) {
        std::lock_guard<std::mutex> guard(mutex_);
        prepare();
        drain();
        if (!S_ISDIR(status.st_mode)) return {};
        Listing* listing = kept(status);
        if (listing == nullptr) return {};
        hostName(name, key_);
        return {true, entry(*listing, key_)};
    }

    void reset() {
        std::lock_guard<std::mutex> guard(mutex_);
        prepare();
        dropAll();
    }

private:
    Listing* kept(const struct stat& st) {
        auto it = byIdentity_.find({st.st_dev, st.st_ino});
        if (it == byIdentity_.end()) return nullptr;
        Listing& listing = byWatch_.at(it->second);
        listing.used = ++clock_;
        return &listing;
    }

    static std::optional<std::string> entry(const Listing& listing, const std::string& key) {
        auto match = listing.names.find(key);
        if (match == listing.names.end()) return std::nullopt;
        return *match;
    }

    // Watches of an earlier queue (before a fork) are gone: the listings kept with them too.
    void prepare() {
        const unsigned epoch = InotifyQueue::shared().epoch();
        if (epoch_ == epoch) return;
        byWatch_.clear();
        byIdentity_.clear();
        epoch_ = epoch;
    }

    // Applies every queued change; called before each answer, so changes made before the call are all seen.
    // A folder removed with its entries brings an event for each entry and then one for itself; its listing goes
    // with the last, so the entries' events are passed over.
    void drain() {
        ending_.clear();
        InotifyQueue::shared().take(
            InotifyQueue::kFolders,
            [this](const inotify_event& event) {
                if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) ending_.insert(event.wd);
            },
            [this](const inotify_event& event) { apply(event); });
    }

    void apply(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            dropAll();
            return;
        }
        auto it = byWatch_.find(event.wd);
        if (it == byWatch_.end()) return;
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
            drop(it);
            return;
        }
        if (event.len == 0 || ending_.count(event.wd) != 0) return;
        key_.assign(event.name);
        auto& names = it->second.names;
        auto [first, last] = names.equal_range(key_);
        auto same = first;
        while (same != last && *same != key_) ++same;
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (same == last) names.insert(key_);
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            if (same != last) names.erase(same);
        }
    }

    std::optional<std::string> list(const std::string& folder, const std::string& key) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return std::nullopt;
        struct stat st {};
        if (::fstat(dir, &st) != 0) {
            ::close(dir);
            return std::nullopt;
        }
        // The watch goes on the very folder opened, whatever its path names by now.
        if (byWatch_.size() >= kMaxFolders) evictOldest();
        const std::string self = "/proc/self/fd/" + std::to_string(dir);
        int wd = InotifyQueue::shared().addWatch(InotifyQueue::kFolders, self, kWatched);
        // A watch already held names another kept folder: the two cannot be told apart, so keep neither.
        if (wd >= 0 && byWatch_.count(wd) != 0) {
            drop(byWatch_.find(wd));
            wd = -1;
        }
        DIR* d = ::fdopendir(dir);
        if (d == nullptr) {
            ::close(dir);
            if (wd >= 0) InotifyQueue::shared().removeWatch(InotifyQueue::kFolders, wd);
            return std::nullopt;
        }
        Listing listing;
        std::optional<std::string> found;
        while (dirent* e = ::readdir(d)) {
            std::string_view entry(e->d_name);
            if (entry == "." || entry == "..") continue;
            std::string name(entry);
            if (!found && FoldedEqual()(name, key)) found = name;
            if (wd >= 0) listing.names.insert(std::move(name));
        }
        ::closedir(d);
        if (wd >= 0) {
            listing.device = st.st_dev;
            listing.inode = st.st_ino;
            listing.used = ++clock_;
            byIdentity_[{st.st_dev, st.st_ino}] = wd;
            byWatch_.emplace(wd, std::move(listing));
        }
        return found;
    }

    void drop(std::unordered_map<int, Listing>::iterator it) {
        InotifyQueue::shared().removeWatch(InotifyQueue::kFolders, it->first);
        byIdentity_.erase({it->second.device, it->second.inode});
        byWatch_.erase(it);
    }

    void dropAll() {
        while (!byWatch_.empty()) drop(byWatch_.begin());
    }

    void evictOldest() {
        auto oldest = byWatch_.begin();
        for (auto it = byWatch_.begin(); it != byWatch_.end(); ++it) {
            if (it->second.used < oldest->second.used) oldest = it;
        }
        if (oldest != byWatch_.end()) drop(oldest);
    }

    std::mutex mutex_;
    std::string key_;                 // the name being looked up or applied, under the lock
    std::unordered_set<int> ending_;  // the watches whose folder goes in the events being applied
    unsigned epoch_ = 0;
    uint64_t clock_ = 0;
    std::unordered_map<int, Listing> byWatch_;
    std::map<std::pair<dev_t, ino_t>, int> byIdentity_;
};

Index& index() {
    static Index* instance = new Index;  // never destroyed: used from threads until the process ends
    return *instance;
}

}  // namespace

std::optional<std::string> FolderIndex::find(const std::string& folder, std::u16string_view name,
                                             const struct stat* status) {
    return index().find(folder, name, status);
}

FolderIndex::Known FolderIndex::known(const struct stat& folder, std::u16string_view name) {
    return index().known(folder, name);
}

void FolderIndex::reset() { index().reset(); }

}  // namespace vantu::host
