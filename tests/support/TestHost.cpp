/*
 * Builds a simulated Windows host in a fresh temporary folder through HostBuilder, points
 * VANTU_HOST at it, and restores the previous VANTU_HOST and working folder on destruction before
 * deleting the folder. The construction order matters: the old environment is captured first, the
 * host is created next, and VANTU_HOST is set last. The file helpers take Windows paths, turn them
 * into host files through PathMap, and then use plain std::filesystem and fstream. Settings
 * changes go through HostSettings::update.
 */
#include "tests/support/TestHost.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

namespace vantu::test {

namespace {

// Uses the same TMPDIR rule as TemporaryFolder::base. mkdtemp rewrites the trailing XXXXXX in
// place, so the returned pattern is the created folder's name.
std::string makeTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vantu-host-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

}  // namespace

TestHost::TestHost() : TestHost(vantu::host::HostOptions{}) {}

TestHost::TestHost(vantu::host::HostOptions options) {
    if (const char* previous = std::getenv("VANTU_HOST")) previousHost_ = previous;
    char cwd[4096];
    // If getcwd fails, previousCwd_ stays empty and the destructor skips the chdir back.
    if (::getcwd(cwd, sizeof cwd) != nullptr) previousCwd_ = cwd;
    dir_ = makeTempDir();
    // With no build folder given, the host is built from the test build tree.
    if (options.buildDir.empty()) options.buildDir = binaryDir();
    vantu::host::HostBuilder::create(dir_, options);
    ::setenv("VANTU_HOST", dir_.c_str(), 1);
}

TestHost::~TestHost() {
    // Returning to the old working folder comes first, since a test may have changed into the host
    // being removed.
    if (!previousCwd_.empty() && ::chdir(previousCwd_.c_str()) != 0) {
        // The old working folder is gone; the host is removed all the same.
    }
    if (previousHost_) {
        ::setenv("VANTU_HOST", previousHost_->c_str(), 1);
    } else {
        ::unsetenv("VANTU_HOST");
    }
    // A waiter thread of a program that just ended may still be writing into the host: try again until it is gone.
    std::error_code ec;
    // Retries every 10 ms for up to 500 ms. ec is reused by both calls so neither throws while the
    // folder is still changing.
    waitUntil(
        [&] {
            std::filesystem::remove_all(dir_, ec);
            return !std::filesystem::exists(dir_, ec);
        },
        std::chrono::milliseconds(500), std::chrono::milliseconds(10));
}

std::string TestHost::hostPath(std::u16string_view windowsPath) const {
    std::string path;
    // toHost reports a nonzero error code when the path cannot map. That becomes an exception
    // here, so every helper below throws for a bad Windows path.
    DWORD error = vantu::host::PathMap::toHost(windowsPath, path);
    if (error != 0) throw std::runtime_error("path does not map into the host, error " + std::to_string(error));
    return path;
}

void TestHost::writeFile(std::u16string_view windowsPath, std::string_view content) const {
    std::filesystem::path path(hostPath(windowsPath));
    // Creates every missing parent. It does nothing when they exist and throws if one cannot be
    // made.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The stream state is checked after the write, so this catches both a failed open and a short
    // write.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> TestHost::readFile(std::u16string_view windowsPath) const {
    std::ifstream in(hostPath(windowsPath), std::ios::binary);
    // A missing or unreadable file gives nullopt, which keeps it apart from an existing empty
    // file.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TestHost::exists(std::u16string_view windowsPath) const {
    std::error_code ec;
    // ec turns filesystem errors into false, but hostPath still throws for a path that does not
    // map.
    return std::filesystem::exists(hostPath(windowsPath), ec);
}

void TestHost::makeFolder(std::u16string_view windowsPath) const {
    std::filesystem::create_directories(hostPath(windowsPath));
}

void TestHost::setSetting(std::string_view section, std::string_view key, std::string_view value) const {
    // setSetting and addSetting differ only in calling set or add on the object
    // HostSettings::update passes in.
    vantu::host::HostSettings::update([&](vantu::host::HostSettings& s) { s.set(section, key, value); });
}

void TestHost::addSetting(std::string_view section, std::string_view key, std::string_view value) const {
    vantu::host::HostSettings::update([&](vantu::host::HostSettings& s) { s.add(section, key, value); });
}

std::string TestHost::trace() const {
    // The log path is fixed under the host folder and is not mapped through PathMap. A missing
    // file leaves the stream unopened and the text empty.
    std::ifstream in(dir_ + "/log/trace.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vantu::test
