#include "platform/host/RegistryStore.h"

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
    if (known && known->hive && known->text == text) {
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

std::string RegistryStore::hivePath(HiveId hive) { return Host::registryDir() + "/" + fileName(hive); }

DWORD RegistryStore::read(HiveId id, const std::function<DWORD(const RegistryHive&)>& action) {
    auto host = Host::folder();
    if (!host) return ERROR_REGISTRY_IO_FAILED;
    const HostDir dir = HostDir::open(*host, "registry", true);
    if (!dir.valid()) return ERROR_REGISTRY_IO_FAILED;
    const std::string name = fileName(id);
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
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
    const HostDir dir = HostDir::open(*host, "registry", true);
    if (!dir.valid()) return ERROR_REGISTRY_IO_FAILED;
    const std::string name = fileName(id);
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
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
