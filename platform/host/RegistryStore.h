#pragma once

// The host's registry hives on disk (<host>/registry/HKLM.reg, HKCU.reg), shared by every process of the host:
// readers take a shared lock, writers an exclusive one and replace the file through a temporary and a rename, so
// a crash leaves either the old or the new hive. Each process keeps the folder and the lock files open between
// calls, and the parsed hive with the file it was read from or written as until another process replaces it.

#include <functional>
#include <memory>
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

    // Writes grouped into one change: while a batch lives, the reads and writes of its thread act on copies of
    // both hives loaded under their exclusive locks (the other processes, and the other threads of this one,
    // wait), and commit() writes each changed hive once. A batch ended without a commit writes nothing. A batch
    // opened while one is open joins it: the outer one writes the whole, and not at all when an inner one ended
    // without its commit. Nothing else may wait on another thread or process while a batch is open.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // ERROR_SUCCESS once the changed hives are written; else the error, with nothing written.
        DWORD commit();

        struct State;  // the hives held, of the batch open on its thread

    private:
        std::unique_ptr<State> state_;  // null in a batch that joined another
        bool committed_ = false;
    };
};

}  // namespace vantu::host
