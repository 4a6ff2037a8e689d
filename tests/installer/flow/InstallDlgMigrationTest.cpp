// The migration of KorvaneService's old configuration file into its setup file, on a per-test host without the
// install flow.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "installer/flow/InstallDlg.h"
#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "platform/net/NetworkSource.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/HostDefaults.h"
#include "tests/Y4Common/SetupTestUtil.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"
#include "tests/support/TestHost.h"

using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

// Host paths of the profile folder, the old configuration file the migration reads, and the setup
// file it writes.
constexpr char16_t kProfile[] = u"C:\\oBRI\\Server\\profile";
constexpr char16_t kOldFile[] = u"C:\\oBRI\\Server\\profile\\KorvaneServiceConfig.conf";
constexpr char16_t kNewFile[] = u"C:\\oBRI\\Server\\profile\\KorvaneServiceRegistry.dat";

// Both helpers convert byte for byte between std::string and a byte vector, in either direction.
std::string bytesText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<uint8_t> asBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The old file: port 12000 as INT16 (item 1) and UINT16 (item 6).
const std::vector<uint8_t> kOldFile12000 = readHexFixture("setup/KorvaneServiceConfig-12000.hex");

// The children of a text item numbered 0; each entry of the name-server list at item 7 is given as
// one such child list.
std::vector<Item> textItems(const std::string& text) { return Str(0, text).children; }

// The setup file the migration writes for this host, spelled from the file's and the classes' item tables.
std::vector<uint8_t> expectedSetupFile(const std::string& recordName, int32_t servicePort) {
    const std::vector<Item> nic = {U32(1, 0),
                                   Str(2, "10.0.0.5"),
                                   Str(3, "10.0.0.1"),
                                   Str(4, "255.0.0.0"),
                                   Str(5, ""),
                                   Str(6, ""),
                                   Objs(7, {textItems("10.0.0.2"), textItems("10.0.0.3")}),
                                   Bool(8, false),
                                   Bool(9, false),
                                   Str(10, "Local Area Connection"),
                                   Bool(11, false),
                                   Str(12, ""),
                                   U16(13, 0),
                                   U8(14, 0)};
    // Only the first entry of item 3 depends on the old file's port; the other three ports and all
    // of item 2 are fixed.
    const std::vector<Item> lan = {Objs(1, {nic}), Arr<int32_t>(2, {7, 8, 9, 10}),
                                   Arr<int32_t>(3, {servicePort, 11002, 11004, 11003})};
    const std::vector<Item> pirse = {
        Bool(1, false), Bool(2, false), U32(3, 10088), U32(4, 0), Str(5, "pirse.example.net"), Str(6, "")};
    const std::vector<Item> upgrade = {Bool(1, false), Objs(2, {{Str(1, ""), U32(2, 10011), Bool(3, false)}})};
    const std::vector<Item> master = {Bool(1, true),  Str(2, "127.0.0.1"),         U16(3, 11001),
                                      Bool(4, false), Str(5, "pirse.example.net"), U16(6, 10088)};
    const std::vector<Item> general = {Str(1, "oBRI"), U32(2, 0), P(3, zoneItems("Europe/Berlin", 1)),
                                       U16(4, 1),      U8(5, 1),  U32(6, 61),
                                       U8(7, 2),       Str(8, "")};
    // recordName goes into the record under path 1; it is the only part that changes with the
    // run's language.
    return setupFile(
        {P(1, korvaneItems(1, recordName)), P(2, versionItems()), P(3, {P(1, general), P(2, ntpItems())}),
         P(5, {P(1, commonItems()), P(2, lan), P(4, pirse), P(13, upgrade), P(16, master), P(14, mailItems())})});
}

// Each test gets a fresh host and a fake network list, and migrates without running the install
// flow.
class InstallDlgMigrationTest : public HostTest {
protected:
    // Members are built in declaration order, so network_ is fully built before scope_ takes it.
    // Declaring scope_ above network_ would hand it an object not yet constructed.
    InstallDlgMigrationTest() : scope_(network_) {
        network_.adapterList = {{"eth0", {{"10.0.0.5", "255.0.0.0"}}, {"10.0.0.1"}, false}};
    }
    // Runs after the base SetUp so the host exists. The name servers and connection name are keyed
    // by the adapter "eth0" listed in the constructor.
    void SetUp() override {
        HostTest::SetUp();
        setNameServer(u"eth0", u"10.0.0.2,10.0.0.3");
        setConnectionName(u"eth0", u"Local Area Connection");
        selectWestEurope();
    }
    void TearDown() override {
        // The Translator is a single shared instance, and one test switches it to language 1;
        // resetting it here keeps later tests on language 0.
        Zorv::Translator::instance().setLanguage(0);
        HostTest::TearDown();
    }

    // Each call uses a fresh dialog over C:\oBRI, so nothing carries over between migrations in
    // one test.
    void migrate() {
        Zorv::InstallDlg dlg;
        dlg.migrateOldConfiguration(CString(u"C:\\oBRI"));
    }
    // A missing setup file reads as an empty byte vector.
    std::vector<uint8_t> newFile() const { return asBytes(host.readFile(kNewFile).value_or("")); }
    // The temporary file is written beside the setup file; a finished or failed migration must not
    // leave it behind.
    bool temporaryLeft() const { return host.exists(std::u16string(kNewFile) + u".tmp"); }

    Zorv::ScopedProductIdentity identity_{0, 7};
    vantu::net::FakeNetworkSource network_;
    vantu::net::ScopedNetworkSource scope_;
};

}  // namespace

TEST_F(InstallDlgMigrationTest, OldFileBecomesTheSetupFile) {
    host.writeFile(kOldFile, bytesText(kOldFile12000));
    migrate();
    EXPECT_BYTES(newFile(), expectedSetupFile("Korvane Service", 12000));
    EXPECT_FALSE(host.exists(kOldFile));
    EXPECT_FALSE(temporaryLeft());

    // The record carries the name in the language of the run.
    Zorv::Translator::instance().setLanguage(1);
    host.writeFile(kOldFile, bytesText(kOldFile12000));
    migrate();
    EXPECT_BYTES(newFile(), expectedSetupFile("Korvane-Dienst", 12000));
}

TEST_F(InstallDlgMigrationTest, WithoutAnOldFileOnlyTheFolderIsMade) {
    EXPECT_FALSE(host.exists(kProfile));
    migrate();
    EXPECT_TRUE(host.exists(kProfile));
    EXPECT_FALSE(host.exists(kNewFile));
    EXPECT_FALSE(temporaryLeft());
}

// The old file's port is carried over as it reads, 0 included: the service is given what it was configured with.
TEST_F(InstallDlgMigrationTest, PortZeroIsCarriedOver) {
    // An item 1 PATH without items 1 and 6 reads as port 0; one with item 6 = 0 says so outright.
    for (const std::vector<Item>& settings : {std::vector<Item>{Bool(4, true)}, std::vector<Item>{U16(6, 0)}}) {
        // The old file holds only path 1 with the given settings; both variants must yield port 0
        // in the first entry of the LAN ports.
        host.writeFile(kOldFile, bytesText(encode({P(1, settings)})));
        migrate();
        EXPECT_BYTES(newFile(), expectedSetupFile("Korvane Service", 0));
        EXPECT_FALSE(host.exists(kOldFile));
    }
}

TEST_F(InstallDlgMigrationTest, DamagedOldFileIsLeftAsIfMissing) {
    std::vector<uint8_t> damaged = kOldFile12000;
    damaged[0] = 0x48;
    host.writeFile(kOldFile, bytesText(damaged));
    // An existing setup file must stay as it is when the old file cannot be read.
    host.writeFile(kNewFile, "previous");
    migrate();
    EXPECT_EQ(host.readFile(kOldFile), bytesText(damaged));
    EXPECT_EQ(host.readFile(kNewFile), "previous");
    EXPECT_FALSE(temporaryLeft());
    EXPECT_NE(
        host.trace().find("InstallDlg: old configuration C:\\oBRI\\Server\\profile\\KorvaneServiceConfig.conf not "
                          "read: Y4Archive::readHeader()"),
        std::string::npos)
        << host.trace();
}

TEST_F(InstallDlgMigrationTest, FailedWriteKeepsBothFiles) {
    struct Case {
        const char* what;
        std::function<void(const TestHost&)> fault;
    };
    const Case cases[] = {
        // The interface's name is longer than an archive text holds: save fails.
        {"save", [](const TestHost&) { setConnectionName(u"eth0", std::u16string(70000, u'a')); }},
        // The temporary file cannot be made: create fails.
        {"create",
         [](const TestHost& h) { h.makeFolder(u"C:\\oBRI\\Server\\profile\\KorvaneServiceRegistry.dat.tmp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.writeFile(kOldFile, bytesText(kOldFile12000));
        host.writeFile(kNewFile, "previous");
        c.fault(host);
        migrate();
        // Only the "save" case checks the temporary path. In the "create" case the folder the
        // fault made still sits there, so the check would not hold.
        if (std::string(c.what) == "save") {
            EXPECT_FALSE(temporaryLeft());
        }
        EXPECT_EQ(host.readFile(kNewFile), "previous");
        EXPECT_EQ(host.readFile(kOldFile), bytesText(kOldFile12000));
    }
}
