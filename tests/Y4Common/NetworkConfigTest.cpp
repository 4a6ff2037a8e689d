/*
 * Tests NetworkConfig's stored form. writtenAsPath output is compared against trees built with
 * encode and P, and readPath reads such trees back. The cases cover sub-configs ordered by the
 * linked category entry, LAN ports stored as parallel key and value arrays, fixed item orders in
 * three classes, and MasterSlave keeping members its input lacks.
 */
#include <gtest/gtest.h>

#include "Y4Common/NetworkConfig.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

TEST(NetworkConfigTest, SubConfigsFollowTheEntryOrder) {
    NetworkConfig network;
    // The entry lists 2, 1, 3, 40. The first three are written in that order, and 40 adds nothing.
    const auto entry = entryOf({2, 1, 3, 40});
    network.categoryEntry = entry.get();
    EXPECT_BYTES(writtenAsPath(network), encode({P(1, {P(2), P(1, commonItems()), P(3)})}));

    // Unlinked: nothing written, nothing read.
    NetworkConfig unlinked;
    unlinked.common.item1 = 5;
    // Without an entry only the empty path is written, even though a member differs from its
    // default.
    EXPECT_BYTES(writtenAsPath(unlinked), encode({P(1)}));
    readPath(encode({P(1, {P(1, {U32(1, 9)})})}), unlinked);
    // The read is ignored, so item1 keeps the 5 set above.
    EXPECT_EQ(unlinked.common.item1, 5u);
}

TEST(NetworkConfigTest, LanPortsAreTwoArrays) {
    NetworkConfig::Lan lan;
    // Keys inserted as 8 then 7 are written as 7, 8 because std::map orders them, and values
    // follow the same order.
    lan.ports[8] = 11002;
    lan.ports[7] = 11001;
    EXPECT_BYTES(writtenAsPath(lan), encode({P(1, {Arr<int32_t>(2, {7, 8}), Arr<int32_t>(3, {11001, 11002})})}));

    struct Case {
        const char* name;
        std::vector<Item> items;
        std::map<int32_t, int32_t> ports;
    };
    const std::vector<Case> cases = {
        {"no keys", {Arr<int32_t>(3, {1})}, {{9, 9}}},
        {"keys alone", {Arr<int32_t>(2, {1})}, {}},
        {"fewer values", {Arr<int32_t>(2, {7, 8}), Arr<int32_t>(3, {70})}, {{7, 70}}},
        {"fewer keys", {Arr<int32_t>(2, {7}), Arr<int32_t>(3, {70, 80})}, {{7, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkConfig::Lan read;
        read.ports[9] = 9;
        readPath(encode({P(1, c.items)}), read);
        EXPECT_EQ(read.ports, c.ports);
    }
}

TEST(NetworkConfigTest, WriteOrdersOfTheIrregularClasses) {
    NetworkConfig::Texting texting;
    EXPECT_BYTES(writtenAsPath(texting), encode({P(1, {Bool(2, false)})}));
    texting.items.resize(1);
    // The list item under id 1 is written only when non-empty, and always after Bool 2.
    EXPECT_BYTES(writtenAsPath(texting), encode({P(1, {Bool(2, false), Objs(1, {{Bool(1, false), Str(2, "")}})})}));

    NetworkConfig::CallbackServer callback;
    callback.item2 = {Y4String("a")};
    callback.item4 = {1};
    // The write order is 1, 2, 4, 3, 5. Each string element is a length under 1 followed by its
    // bytes under 2.
    EXPECT_BYTES(writtenAsPath(callback), encode({P(1, {Bool(1, false), Objs(2, {{U16(1, 1), Bin(2, {'a'})}}),
                                                        Arr<uint16_t>(4, {1}), U32(3, 0), U16(5, 30)})}));

    NetworkConfig::UpgradeServer upgrade;
    upgrade.hosts.emplace_back(Y4String("h"), true, 7);
    EXPECT_BYTES(writtenAsPath(upgrade),
                 encode({P(1, {Bool(1, false), Objs(2, {{Str(1, "h"), U32(2, 7), Bool(3, true)}})})}));
}

TEST(NetworkConfigTest, MasterSlaveKeepsWhatIsAbsent) {
    NetworkConfig::MasterSlave masterSlave;
    masterSlave.item6 = 4;
    // Only items 1 and 3 are present, so item2 keeps its default address and item6 keeps the 4 set
    // before reading.
    readPath(encode({P(1, {Bool(1, false), U16(3, 9)})}), masterSlave);
    EXPECT_FALSE(masterSlave.item1);
    EXPECT_EQ(masterSlave.item2, u"127.0.0.1");
    EXPECT_EQ(masterSlave.item3, 9);
    EXPECT_EQ(masterSlave.item6, 4);
}
