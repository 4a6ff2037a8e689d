#include "platform/host/RegistryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "platform/base/WinError.h"
#include "platform/host/FileLock.h"
#include "platform/host/FileStamp.h"
#include "platform/host/Host.h"

namespace vantu::host {

namespace {

struct Cache {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<RegistryHive> hive;
};

std::recursive_mutex storeMutex;
Cache caches[2];

// Loads the hive file; a missing file is an empty hive, a damaged one is refused.
DWORD load(const std::string& path, std::shared_ptr<RegistryHive>& hive) {
    std::string text;
    if (!readWholeFile(path, text)) {
        if (FileStamp::of(path).exists) return ERROR_REGISTRY_IO_FAILED;
        hive = std::make_shared<RegistryHive>();
        return ERROR_SUCCESS;
    }
    auto parsed = RegistryHive::parse(text);
    if (!parsed) return ERROR_REGISTRY_CORRUPT;
    hive = std::make_shared<RegistryHive>(std::move(*parsed));
    return ERROR_SUCCESS;
}

// Temporary files of writers killed before their rename. Called with the hive's write lock held: every writer
// holds it while its temporary file exists, so any found now is stale.
void removeStaleTemporaries(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string prefix = path.substr(slash + 1) + ".tmp.";
    DIR* dir = ::opendir(path.substr(0, slash).c_str());
    if (dir == nullptr) return;
    while (dirent* e = ::readdir(dir)) {
        if (std::string_view(e->d_name).starts_with(prefix)) ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

std::string RegistryStore::hivePath(HiveId hive) {
    return Host::registryDir() + (hive == HiveId::LocalMachine ? "/HKLM.reg" : "/HKCU.reg");
}

DWORD RegistryStore::read(HiveId id, const std::function<DWORD(const RegistryHive&)>& action) {
    if (!Host::root()) return ERROR_REGISTRY_IO_FAILED;
    std::string path = hivePath(id);
    if (!makeDirectories(Host::registryDir())) return ERROR_REGISTRY_IO_FAILED;
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
    FileLock lock(path + ".lock", false);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    Cache& cache = caches[static_cast<int>(id)];
    FileStamp stamp = FileStamp::of(path);
    if (!cache.hive || cache.path != path || !(cache.stamp == stamp)) {
        std::shared_ptr<RegistryHive> hive;
        if (DWORD e = load(path, hive); e != ERROR_SUCCESS) return e;
        cache = Cache{path, stamp, hive};
    }
    return action(*cache.hive);
}

DWORD RegistryStore::write(HiveId id, const std::function<DWORD(RegistryHive&, bool& changed)>& action) {
    if (!Host::root()) return ERROR_REGISTRY_IO_FAILED;
    std::string path = hivePath(id);
    if (!makeDirectories(Host::registryDir())) return ERROR_REGISTRY_IO_FAILED;
    std::lock_guard<std::recursive_mutex> guard(storeMutex);
    FileLock lock(path + ".lock", true);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    Cache& cache = caches[static_cast<int>(id)];
    cache.hive.reset();
    std::shared_ptr<RegistryHive> hive;
    if (DWORD e = load(path, hive); e != ERROR_SUCCESS) return e;
    bool changed = false;
    DWORD result = action(*hive, changed);
    if (changed) {
        removeStaleTemporaries(path);
        if (!writeFileAtomically(path, hive->serialize())) return ERROR_REGISTRY_IO_FAILED;
        cache = Cache{path, FileStamp::of(path), hive};
    }
    return result;
}

}  // namespace vantu::host
