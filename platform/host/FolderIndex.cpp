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

// One folder: its entries by folded name (Linux allows names that differ only in case, so a key may hold several).
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    std::unordered_multimap<std::u16string, std::string> names;
    uint64_t used = 0;
};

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
        const std::u16string key = foldCase(name);
        if (Listing* listing = kept(st)) return entry(*listing, key);
        return list(folder, key);
    }

    FolderIndex::Known known(const struct stat& status, std::u16string_view name) {
        std::lock_guard<std::mutex> guard(mutex_);
        prepare();
        drain();
        if (!S_ISDIR(status.st_mode)) return {};
        Listing* listing = kept(status);
        if (listing == nullptr) return {};
        key_.assign(name);
        for (char16_t& c : key_) c = foldChar(c);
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

    static std::optional<std::string> entry(const Listing& listing, const std::u16string& key) {
        auto match = listing.names.find(key);
        if (match == listing.names.end()) return std::nullopt;
        return match->second;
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
        const std::string_view entry(event.name);
        foldInto(entry, key_);
        auto& names = it->second.names;
        auto [first, last] = names.equal_range(key_);
        auto same = first;
        while (same != last && same->second != entry) ++same;
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (same == last) names.emplace(key_, entry);
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            if (same != last) names.erase(same);
        }
    }

    // The folded UTF-16 form of a host name, into a buffer kept between calls: every change event of a folder comes
    // through here.
    static void foldInto(std::string_view name, std::u16string& out) {
        out.clear();
        for (const char c : name) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                out = foldCase(fromUtf8(name));
                return;
            }
            out += foldChar(static_cast<char16_t>(c));
        }
    }

    std::optional<std::string> list(const std::string& folder, const std::u16string& key) {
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
            std::u16string folded = foldCase(fromUtf8(entry));
            if (!found && folded == key) found = std::string(entry);
            if (wd >= 0) listing.names.emplace(std::move(folded), std::string(entry));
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
    std::u16string key_;              // the name being looked up or applied, under the lock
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
