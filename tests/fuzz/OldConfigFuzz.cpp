// Feeds arbitrary bytes to the reader of KorvaneService's old configuration file, through a file on a simulated
// host made once for the run. Damaged input must end in a Y4Exception, never in a crash, a hang or an allocation
// the input cannot back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Y4Common/KorvaneServiceConfig.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4File.h"
#include "platform/builder/HostBuilder.h"

namespace {

std::string hostDir;

void removeHost() {
    std::error_code ignored;
    std::filesystem::remove_all(hostDir, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/vantu-oldconfig-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) ::abort();
    hostDir = std::string(pattern) + "/host";
    vantu::host::HostBuilder::create(hostDir, vantu::host::HostOptions{});
    ::setenv("VANTU_HOST", hostDir.c_str(), 1);
    hostDir = pattern;
    std::atexit(removeHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Zorv;
    {
        Y4File file;
        if (!file.create(Y4String(u"C:\\profile\\KorvaneServiceConfig.conf"))) {
            // The first input also makes the folder.
            KorvaneServiceConfig(u"KorvaneServiceConfig.conf", u"C:\\profile");
            if (!file.create(Y4String(u"C:\\profile\\KorvaneServiceConfig.conf"))) ::abort();
        }
        if (size > 0 && file.write(data, static_cast<uint32_t>(size)) != static_cast<int>(size)) ::abort();
    }
    try {
        KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", u"C:\\profile");
    } catch (const Y4Exception&) {
    }
    return 0;
}
