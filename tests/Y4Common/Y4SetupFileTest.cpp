/*
 * Drives the setup file writer against a test host file system. create needs a stored product
 * record and a target path whose folder exists, save writes the record, the writer's version and
 * the listed categories, and close ends the session and drops the record. The tests pin the byte
 * layout and its Adler-32 sum from byte 8, the error codes 2 and 3, and that a failure or a close
 * without a save leaves any earlier file and no .tmp file. They also check that precondition
 * breaks reach the assert handler, which the fixture turns into exceptions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Common/Y4SetupFile.h"
#include "Y4Foundation/Y4Assert.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"
#include "tests/support/DiskLimit.h"
#include "tests/support/TestHost.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

// Target path for most tests; SetUp writes a file into C:\profile so this folder exists for
// create.
constexpr char16_t kPath[] = u"C:\\profile\\KorvaneServiceRegistry.dat";

// A distinct exception type lets tests tell an assertion from any other runtime_error.
struct AssertFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws in place of ending the program, with "<message>|<function>|<file>|<line>".
void throwingHandler(const Y4String& /*expression*/, const Y4String& message, const Y4String& function,
                     const Y4String& file, int line) {
    // Joining with | lets a single string compare check message, function, file and line at once.
    throw AssertFailure(message.toUtf8() + "|" + function.toUtf8() + "|" + file.toUtf8() + "|" + std::to_string(line));
}

// Tests set a fresh record before each create because close leaves _productInfo null, as the
// checksum test shows.
std::shared_ptr<Y4ProductInfo> record(const std::u16string& name = u"Setup") {
    return std::make_shared<Y4ProductInfo>(2, 1, 30000, 0, Y4String(name));
}

// Expected archive items for record(): type 2, vendor 1, the one model 30000 as an int32 array,
// oem 0 and the name Setup, plus empty hw, sw and build; these must change together with record().
std::vector<Item> recordItems() {
    return {U8(128, 1),  U32(1, 2),   U32(2, 1),  Arr<int32_t>(3, {30000}), U32(4, 0), Str(5, "Setup"),
            Str(10, ""), Str(11, ""), Str(12, "")};
}

// Builds a set whose category list holds the given ids in the given order, each with its
// sub-kinds; save follows this list order, not id order.
ConfigurationSet setListing(std::vector<std::pair<uint8_t, std::vector<uint8_t>>> entries) {
    ConfigurationCategory list;
    for (auto& [id, subs] : entries) {
        ConfigurationCategory::Category entry;
        entry.id = id;
        for (uint8_t sub : subs) entry.addSubKind(sub);
        list.categories.push_back(entry);
    }
    ConfigurationSet set;
    set.setCategories(list);
    return set;
}

std::vector<uint8_t> asBytes(const std::string& s) { return {s.begin(), s.end()}; }

class Y4SetupFileTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The previous handler is kept so TearDown can put it back; otherwise throwingHandler
        // would stay installed for later tests.
        previous_ = g_y4AssertHandler;
        g_y4AssertHandler = throwingHandler;
        host.writeFile(u"C:\\profile\\keep.txt", "x");  // the target folder
    }
    void TearDown() override {
        g_y4AssertHandler = previous_;
        HostTest::TearDown();
    }
    // A missing file reads as no bytes, so a comparison fails instead of the test dereferencing an
    // empty optional.
    std::vector<uint8_t> fileBytes() const { return asBytes(host.readFile(kPath).value_or("")); }
    // The tests check after every close or failure that this sibling of the target, with .tmp
    // added, is gone.
    bool temporaryLeft() const { return host.exists(std::u16string(kPath) + u".tmp"); }

private:
    Y4AssertHandlerFunction previous_ = nullptr;
};

}  // namespace

TEST_F(Y4SetupFileTest, WritesRecordDefaultVersionAndListedCategoriesInListOrder) {
    // Category 2 has no sub-kinds and writes nothing, and 3 comes before 5 because the list puts
    // it there.
    ConfigurationSet set = setListing({{3, {1}}, {2, {}}, {5, {16}}});
    set.version.systemVersion = 9;  // the file carries the writer's own version, not the set's
    set.productInfo = record(u"other");

    Y4SetupFile file;
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    ASSERT_TRUE(file.save(set));
    file.close();

    // Expected layout: the record under 1, the version under 2, then categories 3 and 5, each
    // holding only its listed sub-kind.
    const auto expected = setupFile({P(1, recordItems()), P(2, versionItems()), P(3, {P(1, systemGeneralItems())}),
                                     P(5, {P(16, masterSlaveItems())})});
    EXPECT_BYTES(fileBytes(), expected);
    EXPECT_FALSE(temporaryLeft());
}

TEST_F(Y4SetupFileTest, EmptyListWritesItemsOneAndTwoWithTheirChecksum) {
    Y4SetupFile file;
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    ASSERT_TRUE(file.save(ConfigurationSet()));
    const auto expected = setupFile({P(1, recordItems()), P(2, versionItems())});
    uint32_t sum = 0;
    // save sets checksum before close; it equals the 32-bit value at bytes 4 to 7 of the expected
    // file, read by memcpy in host byte order.
    std::memcpy(&sum, expected.data() + 4, 4);
    EXPECT_EQ(file.checksum, sum);
    file.close();
    EXPECT_BYTES(fileBytes(), expected);
    // close releases the stored record, so the next create needs a new one.
    EXPECT_EQ(file._productInfo, nullptr);
}

TEST_F(Y4SetupFileTest, ChecksumIsAdler32OfEverythingFromByteEight) {
    // A run longer than 5550 bytes passes the sums' intermediate reduction.
    ConfigurationSet set = setListing({{5, {16}}});
    // 9000 characters of 0xff push the file past 15000 bytes, which the next assertion requires.
    set.network.masterSlave.item5 = Y4String(std::u16string(9000, u'\xff'));
    Y4SetupFile file;
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    ASSERT_TRUE(file.save(set));
    file.close();
    const auto bytes = fileBytes();
    ASSERT_GT(bytes.size(), 15000u);
    uint32_t stored = 0;
    std::memcpy(&stored, bytes.data() + 4, 4);
    // adler sums from offset 8 to the end, so the first 8 bytes, the stored sum at 4 to 7 among
    // them, are left out.
    EXPECT_EQ(stored, adler(bytes, 8));
    auto changed = bytes;
    // Flipping the last bit changes the sum, which shows the checksum reaches the file's end.
    changed[bytes.size() - 1] ^= 1;
    EXPECT_NE(adler(changed, 8), stored);
}

TEST_F(Y4SetupFileTest, CloseRightAfterCreateLeavesNoNewFileAndThePreviousOneUntouched) {
    Y4SetupFile file;
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    // A create with no save, then close, writes nothing at the target path.
    file.close();
    EXPECT_FALSE(host.exists(kPath));
    EXPECT_FALSE(temporaryLeft());

    host.writeFile(kPath, "previous");
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    EXPECT_EQ(*host.readFile(kPath), "previous");  // create does not truncate the target
    file.close();
    EXPECT_EQ(*host.readFile(kPath), "previous");
    EXPECT_FALSE(temporaryLeft());
}

TEST_F(Y4SetupFileTest, FailedCreateOrSaveKeepsThePreviousFile) {
    host.writeFile(kPath, "previous");
    Y4SetupFile file;

    // The record's name exceeds what an archive string holds: create's archive write throws.
    file._productInfo = record(std::u16string(70000, u'a'));
    EXPECT_FALSE(file.create(kPath));
    // 3 is the error an archive write failure sets; the failed create still leaves no .tmp file.
    EXPECT_EQ(file._lastError, 3);
    EXPECT_FALSE(temporaryLeft());

    ConfigurationSet set = setListing({{5, {16}}});
    // A 70000-character member fails the same way during save, after create has succeeded.
    set.network.masterSlave.item5 = Y4String(std::u16string(70000, u'a'));
    file.close();
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    EXPECT_FALSE(file.save(set));
    EXPECT_EQ(file._lastError, 3);
    // A failed save leaves checksum at 0 and does not touch the earlier file.
    EXPECT_EQ(file.checksum, 0u);
    file.close();
    // close resets _lastError to 0.
    EXPECT_EQ(file._lastError, 0);
    EXPECT_EQ(*host.readFile(kPath), "previous");
    EXPECT_FALSE(temporaryLeft());
}

TEST_F(Y4SetupFileTest, MissingFolderIsErrorTwoAndReleasesTheMutex) {
    Y4SetupFile file;
    file._productInfo = record();
    EXPECT_FALSE(file.create(u"C:\\missing\\KorvaneServiceRegistry.dat"));
    // A missing folder is error 2, apart from the archive failures' 3.
    EXPECT_EQ(file._lastError, 2);
    file.close();
    // The mutex was released: the same writer creates again on this thread.
    file._productInfo = record();
    EXPECT_TRUE(file.create(kPath));
    file.close();
}

TEST_F(Y4SetupFileTest, PreconditionsAreAssertions) {
    Y4SetupFile file;
    // No record stored (also after a close, which releases it).
    EXPECT_THROW(
        {
            try {
                file.create(kPath);
            } catch (const AssertFailure& e) {
                EXPECT_STREQ(e.what(),
                             "productInfo should be set first!|Zorv::Y4SetupFile::create|Y4Common/Y4SetupFile|39");
                // The inner catch checks the text, then rethrows so EXPECT_THROW still sees the
                // AssertFailure.
                throw;
            }
        },
        AssertFailure);

    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    // A second create while the first is open asserts, even with a new record stored.
    file._productInfo = record();
    try {
        file.create(kPath);
        ADD_FAILURE() << "second create passed";
    } catch (const AssertFailure& e) {
        EXPECT_STREQ(e.what(), "Y4SetupFile is already initialized.|Zorv::Y4SetupFile::create|Y4Common/Y4SetupFile|40");
    }
    file.close();

    file._productInfo = record();
    // After a failed create, save asserts instead of returning false, and close afterwards still
    // frees the writer.
    EXPECT_FALSE(file.create(u"C:\\missing\\x.dat"));
    try {
        file.save(ConfigurationSet());
        ADD_FAILURE() << "save after a failed create passed";
    } catch (const AssertFailure& e) {
        EXPECT_STREQ(e.what(), "No Error Comfirm|Zorv::Y4SetupFile::save|Y4Common/Y4SetupFile|295");
    }
    file.close();
}

TEST_F(Y4SetupFileTest, FullDiskIsAnArchiveErrorAndKeepsThePreviousFile) {
    host.writeFile(kPath, "previous");
    Y4SetupFile file;
    file._productInfo = record();
    {
        // Under the 100-byte DiskLimit create still succeeds and only save fails; the limit ends
        // with this block.
        DiskLimit full(100);
        ASSERT_TRUE(file.create(kPath));
        EXPECT_FALSE(file.save(ConfigurationSet()));
    }
    EXPECT_EQ(file._lastError, 3);
    file.close();
    EXPECT_EQ(*host.readFile(kPath), "previous");
    EXPECT_FALSE(temporaryLeft());
}

// A second save on one writer appends its categories as the first did and writes the whole file anew: the file in
// place is never grown behind its checksum.
TEST_F(Y4SetupFileTest, SecondSaveWritesTheWholeFileAnew) {
    Y4SetupFile file;
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    ASSERT_TRUE(file.save(setListing({{3, {1}}})));
    const auto first = setupFile({P(1, recordItems()), P(2, versionItems()), P(3, {P(1, systemGeneralItems())})});
    EXPECT_BYTES(fileBytes(), first);

    // This set lists only 5, yet the file holds 3 and 5, so categories build up across saves on
    // one writer.
    ASSERT_TRUE(file.save(setListing({{5, {16}}})));
    EXPECT_EQ(file._lastError, 0);
    const auto both = setupFile({P(1, recordItems()), P(2, versionItems()), P(3, {P(1, systemGeneralItems())}),
                                 P(5, {P(16, masterSlaveItems())})});
    EXPECT_BYTES(fileBytes(), both);
    uint32_t stored = 0;
    std::memcpy(&stored, both.data() + 4, 4);
    // checksum matches the new whole file, not the first one.
    EXPECT_EQ(file.checksum, stored);
    file.close();
    EXPECT_BYTES(fileBytes(), both);
    EXPECT_FALSE(temporaryLeft());
}

// When the second file cannot be written, the first stays whole.
TEST_F(Y4SetupFileTest, FailedSecondSaveKeepsTheFirstFile) {
    Y4SetupFile file;
    file._productInfo = record();
    ASSERT_TRUE(file.create(kPath));
    ASSERT_TRUE(file.save(setListing({{3, {1}}})));
    const auto first = fileBytes();
    {
        DiskLimit full(100);
        EXPECT_FALSE(file.save(setListing({{5, {16}}})));
    }
    // The failure sticks after the limit is lifted, until close resets it.
    EXPECT_EQ(file._lastError, 3);
    file.close();
    EXPECT_BYTES(fileBytes(), first);
    EXPECT_FALSE(temporaryLeft());
    // The writer is free again.
    file._productInfo = record();
    EXPECT_TRUE(file.create(kPath));
    file.close();
}
