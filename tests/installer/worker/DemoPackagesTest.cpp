// The demo's package archives as the install worker uses them: unpacked into the staging folder, then the
// client package installed through the Windows Installer driver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "installer/worker/PackageArchive.h"
#include "installer/worker/PackageInstallerMsi.h"
#include "platform/win/Registry.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

class DemoPackagesTest : public vantu::test::HostTest {
protected:
    // Copies the built archives from the build tree into the host's C:\Setup\bin, where the tests
    // point extractPackage.
    void SetUp() override {
        for (const char* name : {"oBRI.vpk", "EpsaryPrograms.vpk"}) {
            std::ifstream in(vantu::test::binaryDir() + "/hostfiles/Setup/bin/" + name, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            // The char name is widened one byte per character, which is enough for these ASCII
            // names.
            host.writeFile(u"C:\\Setup\\bin\\" + std::u16string(name, name + std::char_traits<char>::length(name)),
                           bytes.str());
        }
        // The staging folder must exist before extraction, because extractPackage refuses a
        // staging folder that is missing.
        host.makeFolder(u"C:\\Program Files\\oBRI\\Install\\oBRI(3.3.6OBR3363)");
    }
    static constexpr const char16_t* kStaging = u"C:\\Program Files\\oBRI\\Install\\oBRI(3.3.6OBR3363)";
};

TEST_F(DemoPackagesTest, ClientPackageUnpacksAndInstalls) {
    ASSERT_TRUE(Zorv::extractPackage(u"C:\\Setup\\bin", kStaging, u"oBRI"));
    const std::u16string package = std::u16string(kStaging) + u"\\oBRI";
    EXPECT_TRUE(host.exists(package + u"\\oBRI.msi"));
    EXPECT_TRUE(host.exists(package + u"\\vcredist_x86\\vcredist_x86.exe"));
    EXPECT_TRUE(host.exists(package + u"\\vcredist_x86\\vcredist.msi"));

    Zorv::PackageInstallerMsi msi(nullptr);
    // install must return 0. The programs, the product code and the registry value are checked
    // only after it succeeds.
    ASSERT_EQ(msi.install(kStaging, u"C:\\Program Files\\oBRI", u"oBRI", true), 0u);
    for (const char16_t* program : {u"Client\\D4Uzidiv.exe", u"Client\\Tiwane.exe", u"Client\\mDNSResponder.exe",
                                    u"Server\\KorvaneService.exe", u"Install\\Pindle.exe"}) {
        struct stat st {};
        const std::string path = host.hostPath(u"C:\\Program Files\\oBRI\\" + std::u16string(program));
        // Each installed program must exist on the host side and carry the owner-execute bit, as
        // read by stat.
        EXPECT_TRUE(::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR)) << path;
    }
    std::u16string code;
    EXPECT_TRUE(msi.readProductCode(u"oBRI", code));
    EXPECT_EQ(code, u"{5C0B7A3E-8E41-4D6B-9F2A-3B1C0D4E5F60}");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VANTU", 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR version[64] = {};
    // RegQueryValueExW takes the buffer size in bytes, not characters, so the size is sizeof the
    // whole array.
    DWORD size = sizeof version;
    EXPECT_EQ(RegQueryValueExW(key, u"oBRIVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(version), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The install writes the same OBR_3.3.6(3363) text that ComponentStatesTest treats as the
    // current client build for identity (0, 7).
    EXPECT_EQ(std::u16string(version), u"OBR_3.3.6(3363)");
}

TEST_F(DemoPackagesTest, AdditionalProgramsHoldTheFrameworkInstaller) {
    ASSERT_TRUE(Zorv::extractPackage(u"C:\\Setup\\bin", kStaging, u"EpsaryPrograms"));
    EXPECT_TRUE(host.exists(std::u16string(kStaging) + u"\\EpsaryPrograms\\dotnetfx\\dotnetfx.exe"));
}

}  // namespace
