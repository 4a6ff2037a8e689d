// Feeds arbitrary text to the restore of a dump: whatever the text holds, restore must never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Brenlo/SQLiteAgent.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "platform/builder/HostBuilder.h"

namespace {

// The run's host folder, removed when the run ends.
std::string& hostFolder() {
    static auto* folder = new std::string;
    return *folder;
}

void removeHost() {
    std::error_code ec;
    if (!hostFolder().empty()) std::filesystem::remove_all(hostFolder(), ec);
}

// One host for the whole run: made on the first input in a temporary folder.
void ensureHost() {
    static bool made = false;
    if (made) return;
    made = true;
    char pattern[] = "/tmp/restore-fuzz-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr) std::abort();
    hostFolder() = dir;
    std::atexit(removeHost);
    vantu::host::HostOptions options;
    vantu::host::HostBuilder::create(dir, options);
    ::setenv("VANTU_HOST", dir, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureHost();
    const Zorv::Y4String dumpFile(u"C:\\fuzz.sql");
    const Zorv::Y4String database(u"C:\\fuzz.db");
    Zorv::deleteFile(database);
    {
        const char* root = std::getenv("VANTU_HOST");
        std::ofstream out(std::string(root) + "/drives/C/fuzz.sql", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Zorv::SQLiteAgent agent;
    agent.restore(dumpFile, database);
    return 0;
}
