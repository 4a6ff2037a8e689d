/*
 * Checks the archive form of user configuration types. A group's set is written ascending and
 * merged into the set already held on reading, a user read with only item 2 keeps its other
 * members, and the system config writes sub-kinds in its entry's order.
 */
#include <gtest/gtest.h>

#include "Y4Common/SystemConfig.h"
#include "Y4Common/UserConfig.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

TEST(UserConfigTest, GroupSetIsWrittenAscendingAndMergedOnReading) {
    UserConfig::UserGroup group;
    group.item3 = {200, 3, 17};
    // The set holds 3, 17, 200 whatever order it was given in, so the array item lists them
    // ascending; untouched members are written as 0xffffffff and an empty string.
    EXPECT_BYTES(writtenAsPath(group), encode({P(1, {U32(1, 0xffffffff), Str(2, ""), Arr<uint8_t>(3, {3, 17, 200})})}));

    UserConfig::UserGroup read;
    read.item3 = {17, 9};
    readPath(writtenAsPath(group), read);
    // Reading merges rather than replaces: the held 9 survives beside the read 3, 17 and 200, and
    // the duplicate 17 appears once.
    EXPECT_EQ(read.item3, (std::set<uint8_t>{3, 9, 17, 200}));
}

TEST(UserConfigTest, UserWithOnlyItem2KeepsTheRest) {
    UserConfig::User user;
    readPath(encode({P(1, {Str(2, "admin")})}), user);
    EXPECT_EQ(user.item1, 0xffffffffu);
    EXPECT_EQ(user.item2, u"admin");
    EXPECT_FALSE(user.item4);
}

TEST(UserConfigTest, SystemSubKindsFollowTheEntry) {
    SystemConfig system;
    const auto entry = entryOf({2, 1});
    system.categoryEntry = entry.get();
    // The entry lists 2 before 1, so the NTP PATH is written before the general one.
    EXPECT_BYTES(writtenAsPath(system), encode({P(1, {P(2, ntpItems()), P(1, systemGeneralItems())})}));
}
