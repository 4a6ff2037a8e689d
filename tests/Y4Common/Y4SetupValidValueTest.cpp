/*
 * Checks the archive form of valid-value descriptions. Items 11 and 12 are read and written only
 * together with the item 10 list, a value's payload is appended on each read, and nesting past a
 * depth limit is refused as damaged.
 */
#include <gtest/gtest.h>

#include "Y4Common/Y4SetupValidValue.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

TEST(Y4SetupValidValueTest, Items11And12GoWithTheListOfItem10) {
    Y4SetupValidValue value;
    value.item11 = 5;
    // item11 of 5 is not written while item10 is empty, so the bytes equal the default tree.
    EXPECT_BYTES(writtenAsPath(value), encode({P(1, validValueItems())}));

    Y4SetupValidValue read;
    // Without item 10, items 11 and 12 are skipped and item11 stays 0.
    readPath(encode({P(1, {U32(11, 4), U32(12, 4)})}), read);
    EXPECT_EQ(read.item11, 0u);

    std::vector<Item> withList = validValueItems();
    withList.push_back(Objs(10, {validValueItems()}));
    withList.push_back(U32(11, 4));
    withList.push_back(U32(12, 6));
    readPath(encode({P(1, withList)}), read);
    EXPECT_EQ(read.item10.size(), 1u);
    EXPECT_EQ(read.item11, 4u);
    EXPECT_EQ(read.item12, 6u);
    // With the one-entry list present, writing back gives the same items, 11 and 12 included.
    EXPECT_BYTES(writtenAsPath(read), encode({P(1, withList)}));
}

TEST(Y4SetupValidValueTest, ValuePayloadIsWrittenOnceReadAndAppends) {
    EXPECT_BYTES(writtenAsPath(Y4SetupValidValue::Value(3, u"t")), encode({P(1, {U8(1, 3), Str(2, "t")})}));

    Y4SetupValidValue::Value value;
    const auto bytes = encode({P(1, {U8(1, 0), Str(2, ""), Bin(3, {1, 2, 3})})});
    readPath(bytes, value);
    // Reading item 3 clears payloadEmpty, and writing writes the 3 payload bytes once, so the
    // bytes come back unchanged.
    EXPECT_FALSE(value.payloadEmpty);
    ASSERT_EQ(value.payload.size(), 3u);
    EXPECT_EQ(writtenAsPath(value), bytes);
    // A second read of the same bytes appends, giving 6 payload bytes.
    readPath(bytes, value);
    EXPECT_EQ(value.payload.size(), 6u);
}

TEST(Y4SetupValidValueTest, NestingPastTheDepthLimitIsRefused) {
    // Item 9 lists one value whose item 9 lists one value, and so on: each level is two PATHs deep.
    Item inner = P(2);
    // 200 levels of two PATHs each, plus the outer ones, nest more than 400 PATHs deep.
    for (int level = 0; level < 200; ++level) inner = P(2, {P(9, {U32(1, 1), inner})});
    Y4SetupValidValue value;
    try {
        readPath(encode({P(1, {P(9, {U32(1, 1), inner})})}), value);
        FAIL() << "nesting accepted";
    } catch (const Y4Exception& e) {
        EXPECT_EQ(e.code(), Y4Archive::kDamaged);
    }
}
