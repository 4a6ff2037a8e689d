/*
 * Checks at compile time which member types setup::fits accepts for an archive item type. At run
 * time it checks that the tree encoder's bytes for one item of each kind equal a stored hex
 * fixture.
 */
#include <gtest/gtest.h>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Common/SetupFields.h"
#include "tests/Y4Common/SetupTestUtil.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

// The line check: a member must have the width and kind of its item type.
static_assert(setup::fits<Y4Archive::UINT32, int32_t>());
// Signedness is not part of the check: the case above accepts an int32_t member for a UINT32 item.
static_assert(setup::fits<Y4Archive::UINT8, uint8_t>());
// The refused cases cover each way to miss: a wider member, bool standing in for an 8-bit integer,
// a float for an integer and a byte for BOOL.
static_assert(!setup::fits<Y4Archive::UINT16, uint32_t>());
static_assert(!setup::fits<Y4Archive::UINT8, bool>());
static_assert(!setup::fits<Y4Archive::INT32, float>());
static_assert(!setup::fits<Y4Archive::BOOL, uint8_t>());

TEST(SetupFieldsTest, TreeEncoderReproducesTheHandWrittenArchive) {
    // One item of each encoder kind, several with values that need their type's full width, such
    // as 3000000000 for U32, plus a nested PATH, a uint16 array and an object list, so a change to
    // any kind's byte form fails against the fixture.
    const std::vector<Item> root{
        Bool(1, true),
        I8(2, -2),
        U8(3, 200),
        I16(4, -300),
        U16(5, 60000),
        I32(6, -100000),
        U32(7, 3000000000u),
        I64(8, -5000000000),
        U64(9, 0x0102030405060708ull),
        F32(10, 1.5f),
        F64(11, -2.25),
        Bin(12, {'h', 'e', 'l', 'l', 'o'}),
        P(13, {U16(1, 3), P(2, {I32(1, 7)})}),
        Arr<uint16_t>(14, {1, 2, 65535}),
        Objs(15, {{U8(1, 10)}, {U8(1, 20)}}),
    };
    EXPECT_BYTES(encode(root), readHexFixture("archive/every-item.hex"));
}
