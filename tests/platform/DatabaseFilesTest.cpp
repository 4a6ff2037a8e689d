// Holds on database paths: shared holds stand beside each other, an exclusive one stands alone, within one process
// and across processes, and holding paths leaves no file behind per path.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DatabaseFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHost.h"

namespace {

using vantu::db::PathHold;

// Fixture on the test host that creates C:\data before each test. lockFolder lists what the host
// keeps under its mutex folder, so a test can count the lock files left behind.
class PathHoldTest : public vantu::test::HostTest {
protected:
    void SetUp() override { host.makeFolder(u"C:\\data"); }
    // The names in the host's lock folder.
    std::vector<std::string> lockFolder() const {
        std::vector<std::string> names;
        const std::string dir = host.dir() + "/mutex";
        // A missing folder means no lock files, so it returns empty instead of letting
        // directory_iterator throw.
        if (!std::filesystem::exists(dir)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// acquire reports a refusal as nullptr. Shared holds on one path coexist, and paths match
// regardless of letter case. An exclusive request fails while any shared hold exists.
TEST_F(PathHoldTest, SharedHoldsStandTogetherAnExclusiveOneAlone) {
    auto first = PathHold::acquire(u"C:\\data\\a.db", false);
    auto second = PathHold::acquire(u"C:\\DATA\\A.DB", false);  // the same path in other letter case
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PathHold::acquire(u"C:\\data\\a.db", true), nullptr);
    // Another path is held on its own.
    auto other = PathHold::acquire(u"C:\\data\\b.db", true);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(PathHold::acquire(u"C:\\data\\b.db", false), nullptr);

    // Dropping one of two shared holds is not enough: the exclusive request still fails until the
    // second is reset too.
    first.reset();
    EXPECT_EQ(PathHold::acquire(u"C:\\data\\a.db", true), nullptr);
    second.reset();
    auto exclusive = PathHold::acquire(u"C:\\data\\a.db", true);
    EXPECT_NE(exclusive, nullptr);
    // While a path is held exclusively, both shared and further exclusive requests on it are
    // refused until it is released.
    EXPECT_EQ(PathHold::acquire(u"C:\\data\\a.db", false), nullptr);
    EXPECT_EQ(PathHold::acquire(u"C:\\data\\a.db", true), nullptr);
    exclusive.reset();
    EXPECT_NE(PathHold::acquire(u"C:\\data\\a.db", true), nullptr);
}

TEST_F(PathHoldTest, HoldsOfAnotherProcessCount) {
    vantu::test::ChildProcess child([](vantu::test::ChildChannel& channel) {
        auto hold = PathHold::acquire(u"C:\\data\\a.db", false);
        channel.send(hold ? "holding" : "failed");
        // Blocks for up to 60000 ms, so the shared hold lasts until the parent sends done.
        channel.receive(60000);
        return 0;
    });
    ASSERT_EQ(child.receive(), std::optional<std::string>("holding"));
    // A shared hold in another process blocks an exclusive one here but still admits another
    // shared one.
    EXPECT_EQ(PathHold::acquire(u"C:\\data\\a.db", true), nullptr);
    EXPECT_NE(PathHold::acquire(u"C:\\data\\a.db", false), nullptr);
    child.send("done");
    EXPECT_EQ(child.wait(), std::optional<int>(0));
    // Once the child has exited with 0, its hold is gone and the exclusive request succeeds.
    EXPECT_NE(PathHold::acquire(u"C:\\data\\a.db", true), nullptr);
}

TEST_F(PathHoldTest, ManyPathsLeaveNoFilePerPath) {
    for (int i = 0; i < 50; ++i) {
        // Names run from dbA0 to dbZ0, then from dbA1 to dbX1, giving 50 distinct paths.
        const std::u16string path = u"C:\\data\\db" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + i / 26)) + u".db";
        auto shared = PathHold::acquire(path.c_str(), false);
        ASSERT_NE(shared, nullptr);
        shared.reset();
        ASSERT_NE(PathHold::acquire(path.c_str(), true), nullptr);
    }
    // Each path was held shared, then exclusively, yet at most one entry may remain in the lock
    // folder.
    EXPECT_LE(lockFolder().size(), 1u) << ::testing::PrintToString(lockFolder());
}

}  // namespace
