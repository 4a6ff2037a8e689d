/*
 * Checks that OsVersionInfo reports the Windows version and product type set up on a TestHost.
 * Each Row gives the host's version string and server flag, plus the expected major, minor and
 * isWindows8 results. A separate test covers a host built with default options.
 */
#include <gtest/gtest.h>

#include <string>

#include "Y4Foundation/OsVersionInfo.h"
#include "tests/support/TestHost.h"

namespace Zorv {
namespace {

struct Row {
    const char* windows;
    bool server;
    DWORD major;
    DWORD minor;
    bool windows8;
};

class OsVersionInfoTest : public testing::TestWithParam<Row> {};

TEST_P(OsVersionInfoTest, ComesFromTheHostRecord) {
    const Row& row = GetParam();
    vantu::host::HostOptions options;
    options.windows = row.windows;
    options.server = row.server;
    vantu::test::TestHost host(options);

    OsVersionInfo version;
    EXPECT_EQ(version.info().dwMajorVersion, row.major);
    EXPECT_EQ(version.info().dwMinorVersion, row.minor);
    EXPECT_EQ(version.info().dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(version.info().dwOSVersionInfoSize, sizeof(OSVERSIONINFOEXW));
    EXPECT_EQ(version.info().wProductType, row.server ? VER_NT_SERVER : VER_NT_WORKSTATION);
    EXPECT_EQ(version.isWindows8(), row.windows8);
}

INSTANTIATE_TEST_SUITE_P(Versions, OsVersionInfoTest,
                         testing::Values(Row{"5.1", false, 5, 1, false}, Row{"6.1", false, 6, 1, false},
                                         Row{"6.2", false, 6, 2, true}, Row{"6.2", true, 6, 2, false},
                                         Row{"6.3", false, 6, 3, false}),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name = std::string("Windows") + info.param.windows;
                             // Every row's version string holds a dot, so find never returns npos
                             // here; "6.2" with server set gives Windows6_2Server.
                             name[name.find('.')] = '_';
                             return name + (info.param.server ? "Server" : "Workstation");
                         });

TEST(OsVersionInfoDefaultTest, DefaultHostIsWindows7Workstation) {
    vantu::test::TestHost host;
    OsVersionInfo version;
    EXPECT_EQ(version.info().dwMajorVersion, 6u);
    EXPECT_EQ(version.info().dwMinorVersion, 1u);
    EXPECT_FALSE(version.isWindows8());
}

}  // namespace
}  // namespace Zorv
