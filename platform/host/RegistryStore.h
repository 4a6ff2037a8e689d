#pragma once

// The host's registry hives on disk (<host>/registry/HKLM.reg, HKCU.reg), shared by every process of the host:
// readers take a shared lock, writers an exclusive one and replace the file through a temporary and a rename, so
// a crash leaves either the old or the new hive. Each process caches the parsed hive until the file changes.

#include <functional>
#include <string>

#include "platform/base/WinTypes.h"
#include "platform/host/RegistryHive.h"

namespace vantu::host {

enum class HiveId { LocalMachine, CurrentUser };

class RegistryStore {
public:
    static std::string hivePath(HiveId hive);
    // Runs the action on the current hive; returns its result, or a registry error when the hive cannot be read.
    static DWORD read(HiveId hive, const std::function<DWORD(const RegistryHive&)>& action);
    // Runs the action under the exclusive lock; when it sets `changed`, the hive is written back.
    static DWORD write(HiveId hive, const std::function<DWORD(RegistryHive&, bool& changed)>& action);
};

}  // namespace vantu::host
