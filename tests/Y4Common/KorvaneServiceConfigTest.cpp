/*
 * Tests KorvaneServiceConfig against a test host file system. It checks how the constructor
 * resolves the file path and creates the folder, and how loading reads the older archive layout,
 * whose root item 1 holds the settings. A service port and a second port can each be read from an
 * INT16 item or a UINT16 item, and writing stores both forms. The tests also cover that damaged or
 * oversized files throw with the matching archive code and that a failed load leaves the load
 * mutex free for another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "Y4Common/KorvaneServiceConfig.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "platform/win/ModuleApi.h"
#include "tests/Y4Common/ItemTree.h"
#include "tests/support/TestHost.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

constexpr char16_t kFolder[] = u"C:\\Product\\Server\\profile";
constexpr char16_t kFile[] = u"C:\\Product\\Server\\profile\\KorvaneServiceConfig.conf";

// Copies the encoded bytes into a string, the form host.writeFile takes.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The old file: an archive whose root item 1 holds the settings.
std::string oldFile(std::vector<Item> settings) { return text(encode({P(1, std::move(settings))})); }

class KorvaneServiceConfigTest : public HostTest {
protected:
    // Creates C:\Product\Server so that kFolder is missing one level, the one level the
    // constructor creates.
    void SetUp() override {
        HostTest::SetUp();
        host.makeFolder(u"C:\\Product\\Server");
    }
};

// Exposes the load mutex.
class ProbedConfig : public KorvaneServiceConfig {
public:
    using KorvaneServiceConfig::KorvaneServiceConfig;
    // Exposes the inherited mutex member so a test can lock it from another thread.
    Y4Mutex& loadMutex() { return mutex; }
};

}  // namespace

TEST_F(KorvaneServiceConfigTest, PathIsResolvedAgainstDrivesNetworkPathsAndTheProgramsFolder) {
    // Relative folders resolve against the folder of this module file name, C:\Setup.
    vantu::win::overrideModuleFileName(u"C:\\Setup\\Install.exe");
    host.makeFolder(u"C:\\Setup");
    struct Case {
        const char16_t* folder;
        const char16_t* path;
    };
    const Case cases[] = {
        {kFolder, kFile},
        {u"\\\\server\\share", u"\\\\server\\share\\KorvaneServiceConfig.conf"},
        {u"", u"KorvaneServiceConfig.conf"},
        {u"profile", u"C:\\Setup\\profile\\KorvaneServiceConfig.conf"},
        {u"a\\b", u"C:\\Setup\\a\\b\\KorvaneServiceConfig.conf"},  // relative, and more than one level missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Y4String(c.folder).toUtf8());
        KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", c.folder);
        EXPECT_EQ(config.name, u"KorvaneServiceConfig.conf");
        EXPECT_EQ(config.path, c.path);
    }
    // One level is created, unchecked.
    EXPECT_TRUE(host.exists(kFolder));
    EXPECT_TRUE(host.exists(u"C:\\Setup\\profile"));
    EXPECT_FALSE(host.exists(u"C:\\Setup\\a"));
    // Clears the override so that later tests do not see this module name.
    vantu::win::overrideModuleFileName(u"");

    // A two-character folder throws Y4RangeException from the constructor.
    EXPECT_THROW(KorvaneServiceConfig(u"x.conf", u"ab"), Y4RangeException);
}

TEST_F(KorvaneServiceConfigTest, MissingFileKeepsTheDefaults) {
    KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", kFolder);
    // Without a file, both ports are 11001 and items 9 and 11 are 10011.
    EXPECT_EQ(config.servicePort(), 11001);
    EXPECT_EQ(*config.serviceAddress(), u"0.0.0.0");
    EXPECT_EQ(config.secondPort(), 11001);
    EXPECT_FALSE(config.item4);
    EXPECT_FALSE(config.secondFlag());
    EXPECT_EQ(config.item8, u"");
    EXPECT_EQ(config.item9, 10011);
    EXPECT_EQ(config.item10, u"");
    EXPECT_EQ(config.item11, 10011);
}

TEST_F(KorvaneServiceConfigTest, PortsReadFromTheirTwoForms) {
    struct Case {
        const char* what;
        std::vector<Item> settings;
        uint16_t port, second;
    };
    // The UINT16 items 6 and 7 win over the INT16 items 1 and 3. A negative INT16 is taken as
    // unsigned: -25536 + 65536 = 40000, and -1 gives 65535. When a settings PATH has neither form,
    // the port becomes 0 instead of keeping 11001.
    const Case cases[] = {
        {"both forms: UINT16 wins", {I16(1, 12000), U16(6, 12001), I16(3, 5), U16(7, 6)}, 12001, 6},
        {"INT16 only", {I16(1, 12000), I16(3, 13000)}, 12000, 13000},
        {"negative INT16 is the high port", {I16(1, -25536), I16(3, -1)}, 40000, 65535},
        {"UINT16 only", {U16(6, 40000), U16(7, 40001)}, 40000, 40001},
        {"neither: 0, not the default", {Str(2, "10.1.1.1")}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.writeFile(kFile, oldFile(c.settings));
        KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", kFolder);
        EXPECT_EQ(config.servicePort(), c.port);
        EXPECT_EQ(config.secondPort(), c.second);
        EXPECT_EQ(config.item8, u"");  // absent: the default stays
    }
}

TEST_F(KorvaneServiceConfigTest, EveryItemIsRead) {
    host.writeFile(
        kFile, oldFile({I16(1, 100), U16(6, 12000), Str(2, "192.168.0.9"), I16(3, 200), U16(7, 12001), Bool(4, true),
                        Bool(5, true), Str(8, "eight"), U16(9, 9), Str(10, "ten"), U16(11, 11)}));
    KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", kFolder);
    EXPECT_EQ(config.servicePort(), 12000);
    EXPECT_EQ(*config.serviceAddress(), u"192.168.0.9");
    EXPECT_EQ(config.secondPort(), 12001);
    EXPECT_TRUE(config.item4);
    EXPECT_TRUE(config.secondFlag());
    EXPECT_EQ(config.item8, u"eight");
    EXPECT_EQ(config.item9, 9);
    EXPECT_EQ(config.item10, u"ten");
    EXPECT_EQ(config.item11, 11);

    // A file without item 1 reads nothing.
    host.writeFile(kFile, text(encode({U32(2, 7)})));
    KorvaneServiceConfig empty(u"KorvaneServiceConfig.conf", kFolder);
    EXPECT_EQ(empty.servicePort(), 11001);
}

TEST_F(KorvaneServiceConfigTest, WrittenFormHasBothPortForms) {
    KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", kFolder);
    config.port = 40000;
    Y4MemoryStream stream(64, true);
    Y4Archive archive;
    archive.open(stream, true);
    archive.writeObject(1, config);
    const std::vector<uint8_t> written(stream.buffer(), stream.buffer() + stream.size());
    // Port 40000 is written as INT16 -25536 beside UINT16 40000, so readers of either form get it;
    // the second port likewise appears as items 3 and 7.
    EXPECT_EQ(written,
              encode({P(1, {I16(1, -25536), U16(6, 40000), Str(2, "0.0.0.0"), I16(3, 11001), U16(7, 11001),
                            Bool(4, false), Bool(5, false), Str(8, ""), U16(9, 10011), Str(10, ""), U16(11, 10011)})}));
}

TEST_F(KorvaneServiceConfigTest, DamagedFilesThrowAndReleaseTheMutex) {
    std::string badMagic = oldFile({I16(1, 1)});
    // Zeroing the first byte breaks the archive header's magic.
    badMagic[0] = 0;
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
        uint64_t size = 0;  // the file grown to this size (sparse), when not 0
    };
    const Case cases[] = {
        {"bad magic", badMagic, Y4Archive::kBadMagic},
        {"item 1 is no PATH", text(encode({U32(1, 5)})), Y4Archive::kTypeMismatch},
        {"port of another type", oldFile({U32(1, 5)}), Y4Archive::kTypeMismatch},
        {"port of another size", oldFile({Item{1, 4, {1, 2, 3, 4}, {}}}), Y4Archive::kSizeMismatch},
        {"truncated", oldFile({I16(1, 1)}).substr(0, 35), Y4Archive::kDamaged},
        {"over the size bound", oldFile({I16(1, 1)}), Y4Archive::kDamaged, ConfigFile::kMaxFileSize + 1ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.writeFile(kFile, c.bytes);
        if (c.size != 0) std::filesystem::resize_file(host.hostPath(kFile), c.size);
        try {
            KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", kFolder);
            ADD_FAILURE() << "no exception";
        } catch (const Y4Exception& e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }

    // A file exactly at the bound is read.
    host.writeFile(kFile, oldFile({I16(1, 7)}));
    // At exactly kMaxFileSize the file is accepted, and the trailing zero bytes do not stop item 1
    // being read.
    std::filesystem::resize_file(host.hostPath(kFile), ConfigFile::kMaxFileSize);
    EXPECT_EQ(KorvaneServiceConfig(u"KorvaneServiceConfig.conf", kFolder).servicePort(), 7);

    // After a throwing load another thread can take the mutex.
    host.writeFile(kFile, badMagic);
    host.writeFile(u"C:\\Product\\Server\\profile\\good.conf", oldFile({I16(1, 3)}));
    // The constructor loads good.conf first; the path is then pointed at the damaged file so that
    // only the explicit load() throws.
    ProbedConfig config(u"good.conf", kFolder);
    config.path = kFile;
    EXPECT_THROW(config.load(), Y4Exception);
    auto other = std::async(std::launch::async, [&] {
        config.loadMutex().lock();
        config.loadMutex().unlock();
    });
    // If the failed load still held the mutex, the other thread would block and the wait would
    // time out.
    EXPECT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// A valid file far larger than the few hundred bytes of a usual one, with long texts and an item of another
// version beside the port, is read like any other.
TEST_F(KorvaneServiceConfigTest, LargeValidFileIsRead) {
    const std::string address(60000, 'a');
    host.writeFile(kFile, oldFile({I16(1, 12000), Str(2, address), Str(8, std::string(60000, 'b')),
                                   Bin(40, std::vector<uint8_t>(1 << 20, 0x5A))}));
    ASSERT_GT(host.readFile(kFile)->size(), 1u << 20);
    KorvaneServiceConfig config(u"KorvaneServiceConfig.conf", kFolder);
    EXPECT_EQ(config.servicePort(), 12000);
    EXPECT_EQ(config.serviceAddress()->toUtf8(), address);
}
