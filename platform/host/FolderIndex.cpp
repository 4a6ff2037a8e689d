#include "platform/host/FolderIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

// The ASCII case of foldChar, without a call per character.
char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

// Host names (UTF-8) hashed and compared without regard to case as they stand: names of ASCII characters only, the
// most, are folded as they are read rather than converted first.
uint32_t foldedHash(std::string_view name) {
    uint64_t hash = 14695981039346656037ULL;
    auto add = [&hash](char16_t c) { hash = (hash ^ c) * 1099511628211ULL; };
    size_t i = 0;
    for (; i < name.size() && static_cast<unsigned char>(name[i]) < 0x80; ++i)
        add(static_cast<char16_t>(foldAscii(name[i])));
    if (i < name.size()) {
        // The units of a non-ASCII name from its start, as the ASCII ones above gave them.
        hash = 14695981039346656037ULL;
        for (const char16_t c : fromUtf8(name)) add(foldChar(c));
    }
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool foldedEqual(std::string_view a, std::string_view b) {
    if (!isAscii(a) || !isAscii(b)) return equalsNoCase(fromUtf8(a), fromUtf8(b));
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

// The entries of one folder (Linux allows names that differ only in case, so several may be alike). An open-addressing
// table (linear probing) keeps a byte of each name's folded hash in one array and the name's place in another: a name
// the folder lacks, as every new file's is, is settled by reading a few adjacent bytes, so a large folder's lookups
// stay within a small, dense array.
class NameSet {
public:
    // An entry equal to `key` without regard to case, or null.
    const std::string* find(std::string_view key) const {
        if (tags_.empty()) return nullptr;
        const uint32_t hash = foldedHash(key);
        const uint8_t tag = tagOf(hash);
        for (size_t i = hash & mask(); tags_[i] != 0; i = (i + 1) & mask()) {
            if (tags_[i] != tag) continue;
            const std::string& name = names_[places_[i]];
            if (foldedEqual(name, key)) return &name;
        }
        return nullptr;
    }

    // Adds the entry unless it is there as written.
    void insert(std::string_view entry) {
        const uint32_t hash = foldedHash(entry);
        if (exact(entry, hash) != kNone) return;
        if (2 * (count_ + 1) > tags_.size()) grow();
        uint32_t place = 0;
        if (free_.empty()) {
            place = static_cast<uint32_t>(names_.size());
            names_.emplace_back(entry);
            hashes_.push_back(hash);
        } else {
            place = free_.back();
            free_.pop_back();
            names_[place].assign(entry);
            hashes_[place] = hash;
        }
        put(place);
        ++count_;
    }

    // Removes the entry as written, when there.
    void erase(std::string_view entry) {
        size_t hole = exact(entry, foldedHash(entry));
        if (hole == kNone) return;
        const uint32_t place = places_[hole];
        names_[place].clear();
        free_.push_back(place);
        --count_;
        // Later slots of the run move back into the hole when their home slot lies at or before it, so that no run
        // a lookup follows is broken.
        for (size_t next = (hole + 1) & mask(); tags_[next] != 0; next = (next + 1) & mask()) {
            const size_t home = hashes_[places_[next]] & mask();
            const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
            if (movable) {
                tags_[hole] = tags_[next];
                places_[hole] = places_[next];
                hole = next;
            }
        }
        tags_[hole] = 0;
    }

private:
    static constexpr size_t kNone = ~size_t{0};

    // A byte of the hash that the slot's position does not give, never 0 (an empty slot).
    static uint8_t tagOf(uint32_t hash) { return static_cast<uint8_t>(0x80 | (hash >> 25)); }
    size_t mask() const { return tags_.size() - 1; }

    size_t exact(std::string_view entry, uint32_t hash) const {
        if (tags_.empty()) return kNone;
        const uint8_t tag = tagOf(hash);
        for (size_t i = hash & mask(); tags_[i] != 0; i = (i + 1) & mask())
            if (tags_[i] == tag && names_[places_[i]] == entry) return i;
        return kNone;
    }

    void put(uint32_t place) {
        const uint32_t hash = hashes_[place];
        size_t i = hash & mask();
        while (tags_[i] != 0) i = (i + 1) & mask();
        tags_[i] = tagOf(hash);
        places_[i] = place;
    }

    void grow() {
        const size_t size = std::max<size_t>(16, 2 * tags_.size());
        tags_.assign(size, 0);
        places_.assign(size, 0);
        for (uint32_t place = 0; place < names_.size(); ++place)
            if (!names_[place].empty()) put(place);
    }

    std::vector<uint8_t> tags_;     // per slot, a power of two of them, at most half in use; 0: empty
    std::vector<uint32_t> places_;  // per slot in use, the entry's place in names_
    std::vector<std::string> names_;
    std::vector<uint32_t> hashes_;  // per place in names_, the entry's folded hash
    std::vector<uint32_t> free_;    // places of names_ emptied, for reuse
    size_t count_ = 0;
};

// One folder's kept listing.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    NameSet names;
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
        const std::string* match = listing.names.find(key);
        if (match == nullptr) return std::nullopt;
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
        if (!ending_.empty()) ending_.clear();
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
        if (event.len == 0 || (!ending_.empty() && ending_.count(event.wd) != 0)) return;
        const std::string_view name(event.name);
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            it->second.names.insert(name);
        else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
            it->second.names.erase(name);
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
            if (!found && foldedEqual(entry, key)) found = std::string(entry);
            if (wd >= 0) listing.names.insert(entry);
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
    std::string key_;                 // the name being looked up, under the lock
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
