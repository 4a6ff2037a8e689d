/*
 * Reads and writes the host's settings text as ordered sections of key/value entries, matching
 * section names and keys without regard to ASCII case. HostSettings::of hands out a parsed copy
 * from one process-wide SettingsCache. That cache watches the host folder through the shared
 * InotifyQueue and re-parses settings.ini only after an event naming the file, a queue overflow or
 * a lost watch; with no watch it compares the file's stamp on every call. update edits the file
 * under its lock file: read, change, sweep leftover temporaries, then replace.
 */
#include "platform/host/HostSettings.h"

#include <sys/inotify.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/host/FileLock.h"
#include "platform/host/FileStamp.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/InotifyQueue.h"

namespace vantu::host {

// Each byte goes through unsigned char before tolower, so bytes above 127 never reach tolower as
// negative values.
bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

HostSettings HostSettings::parse(std::string_view text) {
    HostSettings settings;
    // Lines before any header belong to the unnamed section, created here first so it always leads
    // sections_ and is written back without a header ahead of every named one.
    Section* current = &settings.sectionFor("");
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without a newline is still handled: npos leaves the rest empty and ends the
        // loop after this line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // "[ Windows ]" is trimmed to "Windows" and merged into an existing "windows" section
            // rather than adding a second one; "[]" selects the unnamed section.
            current = &settings.sectionFor(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The split is at the first '=', so "x = a=b" gives key "x" and value "a=b"; repeated keys
        // are kept in file order.
        current->entries.emplace_back(std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1))));
    }
    return settings;
}

// Comments and original spacing are not kept, and a section with no entries is left out, so one
// emptied by remove disappears from the next write.
std::string HostSettings::serialize() const {
    std::string out = "# Settings of a simulated Windows host (vantu-host)\n";
    for (const auto& s : sections_) {
        if (s.entries.empty()) continue;
        if (!s.name.empty()) out += "\n[" + s.name + "]\n";
        for (const auto& [k, v] : s.entries) out += k + " = " + v + "\n";
    }
    return out;
}

const HostSettings::Section* HostSettings::section(std::string_view name) const {
    for (const auto& s : sections_) {
        if (equalsAsciiNoCase(s.name, name)) return &s;
    }
    return nullptr;
}

HostSettings::Section& HostSettings::sectionFor(std::string_view name) {
    for (auto& s : sections_) {
        if (equalsAsciiNoCase(s.name, name)) return s;
    }
    sections_.push_back(Section{std::string(name), {}});
    return sections_.back();
}

std::optional<std::string> HostSettings::get(std::string_view section, std::string_view key) const {
    const Section* s = this->section(section);
    if (s == nullptr) return std::nullopt;
    // Searched from the end, so of "scale = 1" then "scale = 2" the later value, 2, is answered.
    for (auto it = s->entries.rbegin(); it != s->entries.rend(); ++it) {
        if (equalsAsciiNoCase(it->first, key)) return it->second;
    }
    return std::nullopt;
}

std::string HostSettings::get(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto v = get(section, key);
    return v ? *v : std::string(fallback);
}

int64_t HostSettings::getInt(std::string_view section, std::string_view key, int64_t fallback) const {
    auto v = get(section, key);
    if (!v || v->empty()) return fallback;
    try {
        size_t used = 0;
        // Base 0 reads "0x10" as 16 and "010" as 8; trailing text such as "12ms" stops at 2 of 4
        // characters and gives the fallback, as does an out-of-range value through the exception.
        long long n = std::stoll(*v, &used, 0);
        return used == v->size() ? n : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

std::vector<std::string> HostSettings::getAll(std::string_view section, std::string_view key) const {
    std::vector<std::string> out;
    if (const Section* s = this->section(section)) {
        for (const auto& [k, v] : s->entries) {
            if (equalsAsciiNoCase(k, key)) out.push_back(v);
        }
    }
    return out;
}

void HostSettings::set(std::string_view section, std::string_view key, std::string_view value) {
    // The single entry left always moves to the end of its section.
    remove(section, key);
    add(section, key, value);
}

void HostSettings::add(std::string_view section, std::string_view key, std::string_view value) {
    sectionFor(section).entries.emplace_back(std::string(key), std::string(value));
}

void HostSettings::remove(std::string_view section, std::string_view key) {
    // A missing section is created empty here; serialize skips it, so it is never written.
    Section& s = sectionFor(section);
    std::erase_if(s.entries, [&](const auto& e) { return equalsAsciiNoCase(e.first, key); });
}

namespace {

constexpr char kFileName[] = "settings.ini";
constexpr uint32_t kWatched =
    IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// The parsed settings of one host folder, re-read only when the file changed. Changes are learned from an inotify
// watch on the host folder (its events are queued before the changing call returns, so draining the queue before
// each answer sees every edit made before the call, a file put in place by rename included). Without a watch the
// file's stamp is compared on every call.
class SettingsCache {
public:
    std::shared_ptr<const HostSettings> of(const std::shared_ptr<const HostFolder>& host) {
        std::lock_guard<std::mutex> guard(mutex_);
        // Runs before the host comparison, so watches of a queue reopened after a fork are dropped
        // before they could be reused.
        prepare();
        if (watchedHost_.lock() != host) watch(host);
        drain();
        // A cached copy is answered without a look at the file only while a watch stands and no
        // event has marked it stale.
        if (wd_ >= 0 && !stale_ && cached_) return cached_;
        const std::string path = host->path() + "/" + kFileName;
        const HostDir dir = HostDir::open(*host, "", false);
        // No watch: the file's stamp decides, and the cached copy also has to be of the same host
        // path.
        if (wd_ < 0) {
            const FileStamp stamp = FileStamp::of(dir, kFileName);
            if (cached_ && cachedPath_ == path && cachedStamp_ == stamp) return cached_;
            cachedStamp_ = stamp;
        }
        // The file is read after the watch is in place: an edit made while reading marks the cache stale again.
        stale_ = false;
        std::string text;
        // A missing or unreadable file caches empty settings like any other result.
        cached_ = std::make_shared<const HostSettings>(dir.read(kFileName, text) ? HostSettings::parse(text)
                                                                                 : HostSettings());
        cachedPath_ = path;
        return cached_;
    }

private:
    // Watches of an earlier queue (before a fork) are gone: the watch and what it kept current too.
    void prepare() {
        // The epoch moves when the queue is reopened for a forked child; the watch number and the
        // copy it kept current belong to the old queue.
        const unsigned epoch = InotifyQueue::shared().epoch();
        if (epoch_ == epoch) return;
        wd_ = -1;
        watchedHost_.reset();
        cached_.reset();
        epoch_ = epoch;
    }

    void watch(const std::shared_ptr<const HostFolder>& host) {
        if (wd_ >= 0) InotifyQueue::shared().removeWatch(InotifyQueue::kSettings, wd_);
        cached_.reset();
        watchedHost_ = host;
        // The watch goes on the very folder the host check kept, whatever its path names by now.
        const std::string self = "/proc/self/fd/" + std::to_string(host->fd());
        wd_ = InotifyQueue::shared().addWatch(InotifyQueue::kSettings, self, kWatched);
        // Forces a read after every new watch, since edits made before it produced no events.
        stale_ = true;
    }

    void drain() {
        InotifyQueue::shared().take(InotifyQueue::kSettings, [this](const inotify_event& event) { apply(event); });
    }

    void apply(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            // Events may have been lost, so the file is re-read on the next call.
            stale_ = true;
            return;
        }
        // Events of a watch this cache has since dropped are left out.
        if (event.wd != wd_) return;
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
            // The watch is gone: back to comparing stamps until the host is watched again.
            if (event.mask & IN_IGNORED) {
                // Only IN_IGNORED ends the watch; a removal of the folder just marks the copy
                // stale until that event arrives.
                wd_ = -1;
                watchedHost_.reset();
            }
            stale_ = true;
            return;
        }
        // Edits of other files in the host folder leave the cache alone; a file renamed into place
        // arrives as IN_MOVED_TO bearing this name.
        if (event.len != 0 && std::strcmp(event.name, kFileName) == 0) stale_ = true;
    }

    std::mutex mutex_;
    int wd_ = -1;
    bool stale_ = true;
    unsigned epoch_ = 0;
    std::weak_ptr<const HostFolder> watchedHost_;
    std::string cachedPath_;
    FileStamp cachedStamp_;
    std::shared_ptr<const HostSettings> cached_;
};

SettingsCache& settingsCache() {
    static SettingsCache* instance = new SettingsCache;  // never destroyed: used from threads until the process ends
    return *instance;
}

}  // namespace

std::shared_ptr<const HostSettings> HostSettings::current() { return of(Host::folder()); }

std::shared_ptr<const HostSettings> HostSettings::of(const std::shared_ptr<const HostFolder>& host) {
    // Without a host each call gets a fresh empty settings object, never cached.
    if (!host) return std::make_shared<const HostSettings>();
    return settingsCache().of(host);
}

bool HostSettings::update(const std::function<void(HostSettings&)>& change) {
    auto host = Host::folder();
    if (!host) throw HostError("VANTU_HOST is not set or names no host: no simulated Windows host to act on");
    const HostDir dir = HostDir::open(*host, "", false);
    FileLock lock(dir, std::string(kFileName) + ".lock", true);
    // false when the lock could not be taken; the file is then left unread and unchanged.
    if (!lock.held()) return false;
    std::string text;
    HostSettings settings = dir.read(kFileName, text) ? parse(text) : HostSettings();
    change(settings);
    // With the lock held, every leftover temporary of settings.ini is removed, whatever process
    // wrote it.
    dir.sweepTemporaries(kFileName, true);
    return dir.replace(kFileName, settings.serialize());
}

}  // namespace vantu::host
