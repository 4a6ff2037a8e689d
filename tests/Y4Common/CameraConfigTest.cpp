/*
 * Checks how CameraConfig is encoded, using the tree helpers. The Ptz part writes its texts as
 * item 8 objects and their keys as the item 9 array, then the port fields as items 3 to 7 and
 * again inside item 10. Reading takes the port from item 10 when it is present and otherwise from
 * items 3 to 7, and it pairs texts with keys only when the counts match. A whole CameraConfig
 * writes the sub-kind trees that follow its category entry.
 */
#include <gtest/gtest.h>

#include "Y4Common/CameraConfig.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

TEST(CameraConfigTest, PtzWritesTextsBeforeKeysAndPortCopies) {
    CameraConfig::Ptz ptz;
    ptz.texts[9] = Y4String("b");
    ptz.texts[2] = Y4String("a");
    ptz.port.item1 = 4;
    // Texts come out in key order, 2 before 9, whatever order they were inserted in.
    EXPECT_BYTES(writtenAsPath(ptz),
                 encode({P(1, {Objs(8, {{U16(1, 1), Bin(2, {'a'})}, {U16(1, 1), Bin(2, {'b'})}}),
                               Arr<uint16_t>(9, {2, 9}), U8(3, 4), U8(4, 5), U8(5, 8), U8(6, 1), U8(7, 0),
                               P(10, {U8(1, 4), U8(2, 5), U8(3, 8), U8(4, 1), U8(5, 0), U16(6, 0)})})}));
}

TEST(CameraConfigTest, PtzReadsThePortFromTheOlderItems) {
    struct Case {
        std::vector<Item> items;
        std::vector<uint8_t> port;
    };
    const std::vector<Case> cases = {
        {{U8(3, 1), U8(4, 2), U8(5, 3), U8(6, 4), U8(7, 5)}, {1, 2, 3, 4, 5}},
        {{}, {0, 0, 0, 0, 0}},
        {{U8(4, 9)}, {0, 9, 0, 0, 0}},
        // Item 10 wins over the older items.
        {{U8(3, 1), P(10, {U8(1, 7)})}, {7, 6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        CameraConfig::Ptz ptz;
        // Every field starts at 6. Older items that are missing read as 0, but fields absent from
        // item 10 keep the 6.
        ptz.port.item1 = ptz.port.item2 = ptz.port.item3 = ptz.port.item4 = ptz.port.item5 = 6;
        ptz.port.item6 = 77;
        readPath(encode({P(1, c.items)}), ptz);
        EXPECT_EQ(
            (std::vector<uint8_t>{ptz.port.item1, ptz.port.item2, ptz.port.item3, ptz.port.item4, ptz.port.item5}),
            c.port);
        // item6 stays 77 in every case, including the one where item 10 lacks its sixth item.
        EXPECT_EQ(ptz.port.item6, 77);
    }
}

TEST(CameraConfigTest, PtzTextsNeedEqualCounts) {
    CameraConfig::Ptz ptz;
    ptz.texts[1] = Y4String("kept");
    // One text against two keys: the pair is ignored and the earlier map is left as it was.
    readPath(encode({P(1, {Objs(8, {{U16(1, 0)}}), Arr<uint16_t>(9, {1, 2}), P(10, portItems())})}), ptz);
    ASSERT_EQ(ptz.texts.size(), 1u);
    EXPECT_EQ(ptz.texts[1], u"kept");

    // A repeated key keeps the later text.
    readPath(
        encode({P(1, {Objs(8, {{U16(1, 1), Bin(2, {'x'})}, {U16(1, 1), Bin(2, {'y'})}}), Arr<uint16_t>(9, {5, 5})})}),
        ptz);
    ASSERT_EQ(ptz.texts.size(), 1u);
    EXPECT_EQ(ptz.texts[5], u"y");
}

TEST(CameraConfigTest, SubKindsFollowTheEntry) {
    CameraConfig camera;
    // Of the ids in this entry, only 2 produces a tree in the output.
    const auto entry = entryOf({2, 7});
    camera.categoryEntry = entry.get();
    EXPECT_BYTES(writtenAsPath(camera),
                 encode({P(1, {P(2, {U8(3, 0), U8(4, 5), U8(5, 8), U8(6, 1), U8(7, 0), P(10, portItems())})})}));
}
