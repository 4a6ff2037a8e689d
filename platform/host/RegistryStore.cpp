#include "platform/host/RegistryStore.h"

#include <memory>
#include <mutex>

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
};

std::recursive_mutex storeMutex;
Cache caches[2];

const char* fileName(HiveId hive) { return hive == HiveId::LocalMachine ? "HKLM.reg" : "HKCU.reg"; }

// Loads the hive file; a missing file is an empty hive, a damaged one is refused.
DWORD load(const HostDir& dir, const std::string& name, std::shared_ptr<RegistryHive>& hive) {
    std::string text;
    if (!dir.read(name, text)) {
        if (FileStamp::of(dir, name).exists) return ERROR_REGISTRY_IO_FAILED;
        hive = std::make_shared<RegistryHive>();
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
        if (DWORD e = load(dir, name, hive); e != ERROR_SUCCESS) return e;
        cache = Cache{host, stamp, hive};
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
    Cache& cache = caches[static_cast<int>(id)];
    cache.hive.reset();
    std::shared_ptr<RegistryHive> hive;
    if (DWORD e = load(dir, name, hive); e != ERROR_SUCCESS) return e;
    bool changed = false;
    DWORD result = action(*hive, changed);
    if (changed) {
        // Temporaries of writers killed before their rename: every writer holds the lock while its own exists.
        dir.sweepTemporaries(name, true);
        if (!dir.replace(name, hive->serialize())) return ERROR_REGISTRY_IO_FAILED;
        cache = Cache{host, FileStamp::of(dir, name), hive};
    }
    return result;
}

}  // namespace vantu::host
