#include "platform/host/RegistryStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/WinError.h"
#include "platform/host/FileLock.h"
#include "platform/host/FileStamp.h"
#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"

namespace vantu::host {

namespace {

struct Cache {
    std::weak_ptr<const HostFolder> kept;
    FileStamp stamp;
    std::shared_ptr<RegistryHive> hive;
    std::string text;  // the file's content the hive was parsed from or written as
};

std::recursive_mutex storeMutex;
Cache caches[2];
// The batch open in this process: its thread holds storeMutex while it lives.
RegistryStore::Batch::State* openBatch = nullptr;

const char* fileName(HiveId hive) { return hive == HiveId::LocalMachine ? "HKLM.reg" : "HKCU.reg"; }

// Loads the hive file; a missing file is an empty hive, a damaged one is refused.
// A hive this process already holds for the same content (`known`, with the text it was parsed from) is taken
// over instead of parsed again.
DWORD load(const HostDir& dir, const std::string& name, std::shared_ptr<RegistryHive>& hive, std::string& text,
           Cache* known = nullptr) {
    text.clear();
    if (!dir.read(name, text)) {
        if (FileStamp::of(dir, name).exists) return ERROR_REGISTRY_IO_FAILED;
        hive = std::make_shared<RegistryHive>();
        return ERROR_SUCCESS;
    }
    if (known && known->hive && !text.empty() && known->text == text) {
        hive = std::move(known->hive);
        return ERROR_SUCCESS;
    }
    auto parsed = RegistryHive::parse(text);
    if (!parsed) return ERROR_REGISTRY_CORRUPT;
    hive = std::make_shared<RegistryHive>(std::move(*parsed));
    return ERROR_SUCCESS;
}

bool sameHost(const Cache& cache, const std::shared_ptr<const HostFolder>& host) {
    return cache.hive && cache.kept.lock() == host;
}

}  // namespace

struct RegistryStore::Batch::State {
    std::shared_ptr<const HostFolder> host;
    HostDir dir;
    std::unique_ptr<FileLock> locks[2];
    std::shared_ptr<RegistryHive> hives[2];
    std::string texts[2];  // what each hive was read from, then what the commit wrote
    DWORD errors[2] = {ERROR_SUCCESS, ERROR_SUCCESS};
    bool changed[2] = {false, false};
    bool dropped = false;  // a batch that joined this one ended without its commit

    // The hive of the batch when one is open for this host, else null.
    static State* of(const std::shared_ptr<const HostFolder>& host) {
        return openBatch != nullptr && openBatch->host == host ? openBatch : nullptr;
    }
};

RegistryStore::Batch::Batch() {
    storeMutex.lock();
    if (openBatch != nullptr) return;
    auto state = std::make_unique<State>();
    state->host = Host::folder();
    if (state->host) state->dir = HostDir::open(*state->host, "registry", true);
    // Always in the order of HiveId, so two batches never wait on each other.
    for (int i = 0; i < 2; ++i) {
        const std::string name = fileName(static_cast<HiveId>(i));
        if (state->dir.valid()) state->locks[i] = std::make_unique<FileLock>(state->dir, name + ".lock", true);
        if (!state->locks[i] || !state->locks[i]->held())
            state->errors[i] = ERROR_REGISTRY_IO_FAILED;
        else {
            // The hive held for the very content of the file is taken over rather than parsed again; it leaves the
            // cache while the batch may change it.
            Cache held = std::move(caches[i]);
            caches[i] = Cache{};
            state->errors[i] =
                load(state->dir, name, state->hives[i], state->texts[i], sameHost(held, state->host) ? &held : nullptr);
        }
    }
    state_ = std::move(state);
    openBatch = state_.get();
}

RegistryStore::Batch::~Batch() {
    if (state_) {
        openBatch = nullptr;
        // A hive the batch did not change is still the file's (the lock kept other writers out).
        State& s = *state_;
        for (int i = 0; i < 2; ++i) {
            if (s.changed[i] || s.errors[i] != ERROR_SUCCESS || !s.hives[i] || caches[i].hive) continue;
            const std::string name = fileName(static_cast<HiveId>(i));
            caches[i] = Cache{s.host, FileStamp::of(s.dir, name), std::move(s.hives[i]), std::move(s.texts[i])};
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
    // Every changed hive is written beside its file before any is renamed into place: a hive that cannot be
    // written leaves both as they were.
    static std::atomic<unsigned> counter{0};
    std::string temps[2];
    DWORD result = ERROR_SUCCESS;
    for (int i = 0; i < 2 && result == ERROR_SUCCESS; ++i) {
        if (!s.changed[i]) continue;
        const std::string name = fileName(static_cast<HiveId>(i));
        // Temporaries of writers killed before their rename: every writer holds the lock while its own exists.
        s.dir.sweepTemporaries(name, true);
        temps[i] = name + ".tmp." + std::to_string(::getpid()) + ".b" + std::to_string(counter++);
        UniqueFd fd(s.dir.openFile(temps[i], O_WRONLY | O_CREAT | O_EXCL, 0644));
        s.texts[i] = s.hives[i]->serialize();
        bool ok = fd.valid() && writeFully(fd.get(), s.texts[i]);
        ok = fd.valid() && ::close(fd.release()) == 0 && ok;
        if (!ok) result = ERROR_REGISTRY_IO_FAILED;
    }
    for (int i = 0; i < 2; ++i) {
        if (temps[i].empty()) continue;
        const std::string name = fileName(static_cast<HiveId>(i));
        if (result == ERROR_SUCCESS && !s.dir.rename(temps[i], name)) result = ERROR_REGISTRY_IO_FAILED;
        if (result != ERROR_SUCCESS) {
            s.dir.remove(temps[i]);
            continue;
        }
        caches[i] = Cache{s.host, FileStamp::of(s.dir, name), s.hives[i], std::move(s.texts[i])};
    }
    return result;
}

std::string RegistryStore::hivePath(HiveId hive) { return Host::registryDir() + "/" + fileName(hive); }

DWORD RegistryStore::read(HiveId id, const std::function<DWORD(const RegistryHive&)>& action) {
    auto host = Host::folder();
    if (!host) return ERROR_REGISTRY_IO_FAILED;
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
    if (Batch::State* batch = Batch::State::of(host)) {
        const int i = static_cast<int>(id);
        return batch->errors[i] != ERROR_SUCCESS ? batch->errors[i] : action(*batch->hives[i]);
    }
    const HostDir dir = HostDir::open(*host, "registry", true);
    if (!dir.valid()) return ERROR_REGISTRY_IO_FAILED;
    const std::string name = fileName(id);
    FileLock lock(dir, name + ".lock", false);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    Cache& cache = caches[static_cast<int>(id)];
    FileStamp stamp = FileStamp::of(dir, name);
    if (!sameHost(cache, host) || !(cache.stamp == stamp)) {
        std::shared_ptr<RegistryHive> hive;
        std::string text;
        if (DWORD e = load(dir, name, hive, text); e != ERROR_SUCCESS) return e;
        cache = Cache{host, stamp, hive, std::move(text)};
    }
    return action(*cache.hive);
}

DWORD RegistryStore::write(HiveId id, const std::function<DWORD(RegistryHive&, bool& changed)>& action) {
    auto host = Host::folder();
    if (!host) return ERROR_REGISTRY_IO_FAILED;
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
    if (Batch::State* batch = Batch::State::of(host)) {
        const int i = static_cast<int>(id);
        if (batch->errors[i] != ERROR_SUCCESS) return batch->errors[i];
        bool changed = false;
        const DWORD result = action(*batch->hives[i], changed);
        batch->changed[i] = batch->changed[i] || changed;
        return result;
    }
    const HostDir dir = HostDir::open(*host, "registry", true);
    if (!dir.valid()) return ERROR_REGISTRY_IO_FAILED;
    const std::string name = fileName(id);
    FileLock lock(dir, name + ".lock", true);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    // The file is read again whatever its stamp says, and the held hive changed in place only where it was made
    // from exactly that content: nothing another process wrote meanwhile is lost. The held hive leaves the cache
    // while the action runs.
    Cache& cache = caches[static_cast<int>(id)];
    Cache held = std::move(cache);
    cache = Cache{};
    std::shared_ptr<RegistryHive> hive;
    std::string text;
    if (DWORD e = load(dir, name, hive, text, sameHost(held, host) ? &held : nullptr); e != ERROR_SUCCESS) return e;
    bool changed = false;
    DWORD result = action(*hive, changed);
    if (changed) {
        // Temporaries of writers killed before their rename: every writer holds the lock while its own exists.
        dir.sweepTemporaries(name, true);
        std::string written = hive->serialize();
        if (!dir.replace(name, written)) return ERROR_REGISTRY_IO_FAILED;
        cache = Cache{host, FileStamp::of(dir, name), hive, std::move(written)};
    } else {
        // An action changes nothing without saying so: the hive is still the file's.
        cache = Cache{host, FileStamp::of(dir, name), hive, std::move(text)};
    }
    return result;
}

}  // namespace vantu::host
