#include "platform/host/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/WinError.h"
#include "platform/host/FileLock.h"
#include "platform/host/FileStamp.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/host/InotifyQueue.h"

namespace vantu::host {

namespace {

constexpr int kHives = 2;

// A hive as this process last read or wrote it.
struct Held {
    std::shared_ptr<RegistryHive> hive;  // null when none is held
    std::string text;                    // the file's content it was parsed from or written as
    UniqueFd file;                       // that file, kept open: while it is, no other file can come to have its inode
    FileStamp seen;                      // the file's status then (not existing: the hive of a missing file)
};

// The registry folder of the current host as this process keeps it between calls: its descriptor, the lock files
// open, the hives held.
struct Folder {
    std::weak_ptr<const HostFolder> host;
    unsigned generation = 0;  // forkGeneration() when opened: a forked child opens its own
    HostDir dir;
    LockFile locks[kHives];
    Held held[kHives];
    bool swept[kHives] = {false, false};  // whether the temporaries of killed writers were looked for once
};

std::recursive_mutex storeMutex;
// Shared with the batch open on it, which keeps its locks held even when a call for another host replaces it.
std::shared_ptr<Folder> openFolder;
// The batch open in this process: its thread holds storeMutex while it lives.
RegistryStore::Batch::State* openBatch = nullptr;

const char* fileName(HiveId hive) { return hive == HiveId::LocalMachine ? "HKLM.reg" : "HKCU.reg"; }

// The registry folder of the host, opened when this process has not yet (or only its parent before a fork) with the
// lock file of the hive; null when either cannot be opened.
Folder* folderOf(const std::shared_ptr<const HostFolder>& host, int hive) {
    const unsigned generation = forkGeneration();
    if (!openFolder || openFolder->generation != generation || openFolder->host.lock() != host) {
        // Closing what a parent's fork handed down releases none of the parent's locks: it keeps its own descriptors.
        openFolder.reset();
        auto folder = std::make_shared<Folder>();
        folder->host = host;
        folder->generation = generation;
        folder->dir = HostDir::open(*host, "registry", true);
        if (!folder->dir.valid()) return nullptr;
        openFolder = std::move(folder);
    }
    Folder& folder = *openFolder;
    LockFile& lock = folder.locks[hive];
    if (!lock.valid() && !lock.open(folder.dir, std::string(fileName(static_cast<HiveId>(hive))) + ".lock"))
        return nullptr;
    return &folder;
}

// The lock of one hive, released when the object ends.
class HeldLock {
public:
    HeldLock(const LockFile& lock, bool exclusive) : lock_(lock.lock(exclusive) ? &lock : nullptr) {}
    ~HeldLock() {
        if (lock_ != nullptr) lock_->unlock();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return lock_ != nullptr; }

private:
    const LockFile* lock_;
};

// The whole content of an open regular file, expected to be `size` bytes long (a short read is its end).
bool readAll(int fd, off_t size, std::string& content) {
    content.resize(static_cast<size_t>(size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == content.size()) content.resize(content.size() * 2);
        const size_t want = content.size() - done;
        const ssize_t n = ::pread(fd, content.data() + done, want, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < want) break;
    }
    content.resize(done);
    return true;
}

// Makes `held` the hive of the file as it is now. What is held is kept when it was made from the file's very
// content: with `exact` the content is read again and compared whatever the status says (a file rewritten in place
// may keep its size and times), else an unchanged status of the same file says so. A missing file is an empty
// hive; a damaged one is refused, leaving nothing held.
DWORD refresh(const HostDir& dir, const std::string& name, Held& held, bool exact) {
    struct stat st {};
    if (!dir.stat(name, st)) {
        if (held.hive && !held.seen.exists) return ERROR_SUCCESS;
        held = Held{std::make_shared<RegistryHive>(), {}, {}, {}};
        return ERROR_SUCCESS;
    }
    const FileStamp now = FileStamp::of(st);
    std::string text;
    if (held.hive && held.file.valid() && held.seen.sameFile(now)) {
        if (!exact && held.seen == now) return ERROR_SUCCESS;
        if (readAll(held.file.get(), now.size, text) && text == held.text) {
            held.seen = now;
            return ERROR_SUCCESS;
        }
    }
    UniqueFd file(dir.openFile(name, O_RDONLY));
    const FileStamp opened = file.valid() ? FileStamp::of(file.get()) : FileStamp{};
    if (!opened.exists || !readAll(file.get(), opened.size, text)) {
        held = Held{};
        return ERROR_REGISTRY_IO_FAILED;
    }
    // The same content under another file (rewritten unchanged) keeps the hive held rather than parsing it again.
    if (!held.hive || text.empty() || text != held.text) {
        auto parsed = RegistryHive::parse(text);
        if (!parsed) {
            held = Held{};
            return ERROR_REGISTRY_CORRUPT;
        }
        held.hive = std::make_shared<RegistryHive>(std::move(*parsed));
    }
    held.text = std::move(text);
    held.file = std::move(file);
    held.seen = opened;
    return ERROR_SUCCESS;
}

// A writer marks the hive's lock file while its temporary exists, so the next writer learns of one killed before
// its rename (the kernel let its lock go).
bool markedWriting(const LockFile& lock) {
    char mark = 0;
    return ::pread(lock.fd(), &mark, 1, 0) == 1 && mark == '1';
}

void markWriting(const LockFile& lock, bool writing) {
    [[maybe_unused]] const ssize_t n = ::pwrite(lock.fd(), writing ? "1" : "0", 1, 0);
}

// Before a hive is written under its lock: removes the temporaries of writers killed before their rename, once
// for those of before this process and whenever a writer left its mark (every writer of the hive holds the lock
// while its own temporary exists, so all of them may go); then marks the writing.
void prepareWriting(Folder& folder, int hive) {
    const LockFile& lock = folder.locks[hive];
    if (!folder.swept[hive] || markedWriting(lock)) {
        folder.dir.sweepTemporaries(fileName(static_cast<HiveId>(hive)), true);
        folder.swept[hive] = true;
    }
    markWriting(lock, true);
}

// Writes the text into a new temporary beside the hive file; its name, with the open file, or "" on failure.
std::string writeTemporary(const HostDir& dir, const std::string& name, const std::string& text, UniqueFd& file) {
    static std::atomic<unsigned> counter{0};
    std::string temp = name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    // Open for reading too: the file is kept as the one the hive was written as.
    file.reset(dir.openFile(temp, O_RDWR | O_CREAT | O_EXCL, 0644));
    if (!file.valid()) return {};
    if (writeFully(file.get(), text)) return temp;
    file.reset();
    dir.remove(temp);
    return {};
}

}  // namespace

struct RegistryStore::Batch::State {
    std::shared_ptr<const HostFolder> host;
    std::shared_ptr<Folder> folder;  // null when neither hive could be locked
    bool locked[kHives] = {false, false};
    Held held[kHives];  // the hives loaded under the locks, then what the commit wrote
    DWORD errors[kHives] = {ERROR_SUCCESS, ERROR_SUCCESS};
    bool changed[kHives] = {false, false};
    bool dropped = false;  // a batch that joined this one ended without its commit

    // The batch when one is open for this host, else null. A host named again by its variable is a new object
    // for the same folder: it is the batch's all the same, whose locks a call of its own would otherwise wait on.
    static State* of(const std::shared_ptr<const HostFolder>& host) {
        if (openBatch == nullptr || !host || !openBatch->host) return nullptr;
        if (openBatch->host == host) return openBatch;
        struct stat a {};
        struct stat b {};
        return ::fstat(openBatch->host->fd(), &a) == 0 && ::fstat(host->fd(), &b) == 0 && a.st_dev == b.st_dev &&
                       a.st_ino == b.st_ino
                   ? openBatch
                   : nullptr;
    }
};

RegistryStore::Batch::Batch() {
    storeMutex.lock();
    if (openBatch != nullptr) return;
    auto state = std::make_unique<State>();
    state->host = Host::folder();
    // Always in the order of HiveId, so two batches never wait on each other.
    for (int i = 0; i < kHives; ++i) {
        Folder* folder = state->host ? folderOf(state->host, i) : nullptr;
        if (folder == nullptr || !folder->locks[i].lock(true)) {
            state->errors[i] = ERROR_REGISTRY_IO_FAILED;
            continue;
        }
        state->folder = openFolder;
        state->locked[i] = true;
        // The held hive leaves the folder while the batch may change it.
        Held& held = folder->held[i];
        state->errors[i] = refresh(folder->dir, fileName(static_cast<HiveId>(i)), held, true);
        state->held[i] = std::move(held);
        held = Held{};
    }
    state_ = std::move(state);
    openBatch = state_.get();
}

RegistryStore::Batch::~Batch() {
    if (state_) {
        openBatch = nullptr;
        State& s = *state_;
        for (int i = 0; i < kHives; ++i) {
            if (!s.locked[i]) continue;
            // A hive the batch did not change is still the file's (the lock kept other writers out).
            if (!s.changed[i] && s.errors[i] == ERROR_SUCCESS && s.held[i].hive)
                s.folder->held[i] = std::move(s.held[i]);
            s.folder->locks[i].unlock();
        }
        state_.reset();
    } else if (!committed_ && openBatch != nullptr) {
        openBatch->dropped = true;
    }
    storeMutex.unlock();
}

DWORD RegistryStore::Batch::commit() {
    if (committed_) return ERROR_SUCCESS;
    committed_ = true;
    if (!state_) return ERROR_SUCCESS;
    State& s = *state_;
    if (s.dropped) return ERROR_CANCELLED;
    if (!s.changed[0] && !s.changed[1]) return ERROR_SUCCESS;
    // Every changed hive is written beside its file before any is renamed into place: a hive that cannot be
    // written leaves both as they were.
    std::string temps[kHives];
    UniqueFd files[kHives];
    std::string texts[kHives];
    bool marked[kHives] = {false, false};
    DWORD result = ERROR_SUCCESS;
    for (int i = 0; i < kHives && result == ERROR_SUCCESS; ++i) {
        if (!s.changed[i]) continue;
        const std::string name = fileName(static_cast<HiveId>(i));
        prepareWriting(*s.folder, i);
        marked[i] = true;
        texts[i] = s.held[i].hive->serialize();
        temps[i] = writeTemporary(s.folder->dir, name, texts[i], files[i]);
        if (temps[i].empty()) result = ERROR_REGISTRY_IO_FAILED;
    }
    for (int i = 0; i < kHives; ++i) {
        if (temps[i].empty()) continue;
        const HostDir& dir = s.folder->dir;
        if (result == ERROR_SUCCESS && !dir.rename(temps[i], fileName(static_cast<HiveId>(i))))
            result = ERROR_REGISTRY_IO_FAILED;
        if (result != ERROR_SUCCESS) {
            dir.remove(temps[i]);
            continue;
        }
        const FileStamp seen = FileStamp::of(files[i].get());
        s.folder->held[i] = Held{std::move(s.held[i].hive), std::move(texts[i]), std::move(files[i]), seen};
    }
    for (int i = 0; i < kHives; ++i)
        if (marked[i]) markWriting(s.folder->locks[i], false);
    return result;
}

std::string RegistryStore::hivePath(HiveId hive) { return Host::registryDir() + "/" + fileName(hive); }

DWORD RegistryStore::read(HiveId id, const std::function<DWORD(const RegistryHive&)>& action) {
    auto host = Host::folder();
    if (!host) return ERROR_REGISTRY_IO_FAILED;
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
    const int i = static_cast<int>(id);
    if (Batch::State* batch = Batch::State::of(host))
        return batch->errors[i] != ERROR_SUCCESS ? batch->errors[i] : action(*batch->held[i].hive);
    Folder* folder = folderOf(host, i);
    if (folder == nullptr) return ERROR_REGISTRY_IO_FAILED;
    HeldLock lock(folder->locks[i], false);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    Held& held = folder->held[i];
    if (DWORD e = refresh(folder->dir, fileName(id), held, false); e != ERROR_SUCCESS) return e;
    // The action may start a batch or another call of this thread, which may replace what is held meanwhile.
    const std::shared_ptr<const RegistryHive> hive = held.hive;
    return action(*hive);
}

DWORD RegistryStore::write(HiveId id, const std::function<DWORD(RegistryHive&, bool& changed)>& action) {
    auto host = Host::folder();
    if (!host) return ERROR_REGISTRY_IO_FAILED;
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
    const int i = static_cast<int>(id);
    if (Batch::State* batch = Batch::State::of(host)) {
        if (batch->errors[i] != ERROR_SUCCESS) return batch->errors[i];
        bool changed = false;
        const DWORD result = action(*batch->held[i].hive, changed);
        batch->changed[i] = batch->changed[i] || changed;
        return result;
    }
    Folder* folder = folderOf(host, i);
    if (folder == nullptr) return ERROR_REGISTRY_IO_FAILED;
    HeldLock lock(folder->locks[i], true);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    // The hive held is changed only where it was made from exactly the file's content: nothing another process
    // wrote meanwhile is lost. It leaves the folder while the action runs.
    const std::string name = fileName(id);
    Held held = std::move(folder->held[i]);
    folder->held[i] = Held{};
    if (DWORD e = refresh(folder->dir, name, held, true); e != ERROR_SUCCESS) return e;
    bool changed = false;
    const DWORD result = action(*held.hive, changed);
    // An action changes nothing without saying so: the hive is still the file's.
    if (!changed) {
        folder->held[i] = std::move(held);
        return result;
    }
    prepareWriting(*folder, i);
    std::string text = held.hive->serialize();
    UniqueFd file;
    const std::string temp = writeTemporary(folder->dir, name, text, file);
    const bool written = !temp.empty() && folder->dir.rename(temp, name);
    if (!written && !temp.empty()) folder->dir.remove(temp);
    markWriting(folder->locks[i], false);
    if (!written) return ERROR_REGISTRY_IO_FAILED;
    const FileStamp seen = FileStamp::of(file.get());
    folder->held[i] = Held{std::move(held.hive), std::move(text), std::move(file), seen};
    return result;
}

}  // namespace vantu::host
