// Feeds arbitrary bytes to the .vpk package reader as a package file of a simulated host: a damaged archive is
// refused, an entry never lands outside the package folder, and nothing crashes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/worker/PackageArchive.h"
#include "platform/builder/HostBuilder.h"

namespace {

namespace fs = std::filesystem;

std::string hostDir;

void removeHost() {
    std::error_code ec;
    if (!hostDir.empty()) fs::remove_all(hostDir, ec);
}

const std::string& host() {
    if (hostDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "vantu-vpkfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        hostDir = pattern;
        std::atexit(removeHost);
        vantu::host::HostBuilder::create(hostDir, vantu::host::HostOptions{});
        fs::create_directories(hostDir + "/drives/C/bin");
        fs::create_directories(hostDir + "/drives/C/stage");
        ::setenv("VANTU_HOST", hostDir.c_str(), 1);
    }
    return hostDir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = host();
    {
        std::ofstream out(dir + "/drives/C/bin/p.vpk", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Zorv::extractPackage(u"C:\\bin", u"C:\\stage", u"p");
    // Whatever was extracted lies in the package folder and nowhere else.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir + "/drives/C/stage", ec))
        if (e.path().filename() != "p") std::abort();
    fs::remove_all(dir + "/drives/C/stage/p", ec);
    return 0;
}
