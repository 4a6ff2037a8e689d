#pragma once

// A simulated Windows host for one test: made in a fresh temporary folder, named by VANTU_HOST for the test's
// process while the object lives, removed afterwards (the previous VANTU_HOST and working folder come back).
//
//   TEST_F(HostTest, Something) { host.writeFile(u"C:\\a.txt", "x"); ... }
//   or: vantu::test::TestHost host; (with HostOptions for another Windows version, drives, programs)

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/builder/HostBuilder.h"

namespace vantu::test {

class TestHost {
public:
    TestHost();
    explicit TestHost(vantu::host::HostOptions options);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // The host folder.
    const std::string& dir() const { return dir_; }
    // The host file of a Windows path (the path must map: valid names, existing drive).
    std::string hostPath(std::u16string_view windowsPath) const;
    // Files by Windows path; writeFile creates the missing folders.
    void writeFile(std::u16string_view windowsPath, std::string_view content) const;
    std::optional<std::string> readFile(std::u16string_view windowsPath) const;
    bool exists(std::u16string_view windowsPath) const;
    void makeFolder(std::u16string_view windowsPath) const;
    // Host settings (see platform/host/HostSettings.h).
    void setSetting(std::string_view section, std::string_view key, std::string_view value) const;
    void addSetting(std::string_view section, std::string_view key, std::string_view value) const;
    // The debug trace log written so far (empty when none).
    std::string trace() const;

private:
    std::string dir_;
    std::optional<std::string> previousHost_;
    std::string previousCwd_;
};

// GoogleTest fixture with a fresh host per test.
class HostTest : public ::testing::Test {
protected:
    TestHost host;
};

}  // namespace vantu::test
