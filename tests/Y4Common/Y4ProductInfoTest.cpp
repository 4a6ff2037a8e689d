/*
 * Checks product records. It covers a service record's archive form and which members a read
 * replaces, the text form and matching archive bytes, the OEM compatibility cases, how capability
 * members react to absent items, that clone keeps the dynamic class, that a record without models
 * is refused, and the flat stream form, including a count the stream cannot back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "Y4Common/Y4ProductInfo.h"
#include "Y4Common/Y4ProductInfo_oKAL_Service.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

TEST(Y4ProductInfoTest, ServiceRecordArchiveForm) {
    // korvaneServiceProductInfo and korvaneItems both come from the default trees and must agree
    // item for item.
    EXPECT_BYTES(writtenAsPath(korvaneServiceProductInfo), encode({P(1, korvaneItems())}));

    // Starting values that differ from the tree (7, "x" and item9 {4}) show which members the read
    // replaces: oem and name come from the items, and item9 is kept because the tree has no item
    // 9.
    Y4ProductInfo_oKAL_KorvaneService read(7, u"x");
    read.remoteAdminCaps.item9 = {4};
    readPath(encode({P(1, korvaneItems())}), read);
    EXPECT_EQ(read.oem, 0u);
    EXPECT_EQ(read.name, u"");
    EXPECT_EQ(read.remoteAdminCaps.item9, std::set<uint8_t>{4});  // no item 9: kept
    read.remoteAdminCaps.item9.clear();
    // With the kept item9 cleared, the record matches the tree again, so writing it gives the same
    // bytes it was read from.
    EXPECT_EQ(writtenAsPath(read), encode({P(1, korvaneItems())}));
}

TEST(Y4ProductInfoTest, TextForm) {
    // The two models print as a bracketed list, and an empty sw with an empty build still prints
    // its " ()" suffix.
    EXPECT_EQ(korvaneServiceProductInfo.toString().toUtf8(),
              "type=10000, vendor=1, model=[30000, 30011], oem=0, name=\"\", hw=\"\", sw=\" ()\"");
    Y4ProductInfo empty(1, 2, 3, 4, u"n");
    // With models cleared, the text shows [] and the archive writes item 3 as a PATH whose count
    // item 1 is 0 with empty binary data.
    empty.models.clear();
    empty.sw = Y4String("1.0");
    empty.swBuild = Y4String("77");
    EXPECT_EQ(empty.toString().toUtf8(), "type=1, vendor=2, model=[], oem=4, name=\"n\", hw=\"\", sw=\"1.0 (77)\"");
    EXPECT_BYTES(writtenAsPath(empty),
                 encode({P(1, {U8(128, 1), U32(1, 1), U32(2, 2), P(3, {U32(1, 0), Bin(2, {})}), U32(4, 4), Str(5, "n"),
                               Str(10, ""), Str(11, "1.0"), Str(12, "77")})}));
}

TEST(Y4ProductInfoTest, OemCompatibility) {
    struct Case {
        uint32_t a, b;
        bool compatible;
    };
    // Equal values are compatible, 170 and 490 are compatible in either order, and so are 100 with
    // 200, while 140 with 150, 490 with 480 and 170 with 100 are not.
    for (const Case& c : std::vector<Case>{{140, 140, true},
                                           {140, 150, false},
                                           {170, 490, true},
                                           {490, 170, true},
                                           {490, 480, false},
                                           {170, 100, false},
                                           {100, 200, true},
                                           {490, 490, true}}) {
        EXPECT_EQ(isOemCompatible(c.a, c.b), c.compatible) << c.a << ", " << c.b;
    }
    // isCompatible on two records gives the same answer as isOemCompatible on their oem values 140
    // and 150.
    Y4ProductInfo a(1, 1, 1, 140, u""), b(1, 1, 1, 150, u"");
    EXPECT_FALSE(a.isCompatible(b));
    EXPECT_TRUE(isExclusiveOem(480));
    EXPECT_FALSE(isExclusiveOem(490));
}

TEST(Y4ProductInfoTest, AbsentCapabilityItems) {
    Y4ProductInfoCaps::RemoteAccessableCaps caps;
    // Only item 1 is present. item2 and item13 keep their true values, while item14, item15 and
    // item17 are reset to false or 0, so absence is handled member by member.
    caps.item2 = caps.item13 = caps.item14 = true;
    caps.item15 = caps.item17 = 9;
    readPath(encode({P(1, {Bool(1, true)})}), caps);
    EXPECT_TRUE(caps.item1);
    EXPECT_TRUE(caps.item2);
    EXPECT_TRUE(caps.item13);
    EXPECT_FALSE(caps.item14);
    EXPECT_EQ(caps.item15, 0);
    EXPECT_EQ(caps.item17, 0);

    struct Case {
        bool item5;
        uint8_t fallback;
        uint8_t item12, item15;
    };
    // item12 follows item5 as 1 or 0, and item15 ends equal to item15Fallback in both cases: 5
    // with the first case and 1 with the second.
    for (const Case& c : std::vector<Case>{{true, 5, 1, 5}, {false, 1, 0, 1}}) {
        Y4ProductInfoCaps::RemoteAdminCaps admin;
        admin.item15Fallback = c.fallback;
        admin.item13 = 3;
        admin.item14 = 4;
        admin.item9 = {1, 2};
        readPath(encode({P(1, {Bool(5, c.item5), Arr<uint8_t>(9, {7})})}), admin);
        EXPECT_EQ(admin.item12, c.item12);
        EXPECT_EQ(admin.item15, c.item15);
        // item13 and item14 are absent and reset to 0, whatever they held before.
        EXPECT_EQ(admin.item13, 0);
        EXPECT_EQ(admin.item14, 0);
        EXPECT_EQ(admin.item9, std::set<uint8_t>{7});  // a present item 9 replaces the set
    }
}

TEST(Y4ProductInfoTest, CloneKeepsTheClassAndEveryMember) {
    Y4ProductInfo_oKAL_NuvarreService record(3, u"n");
    record.remoteAdminCaps.item9 = {5, 6};
    record.formatVersion = 9;
    // clone hands back a raw owning pointer; the unique_ptr takes it so the copy is freed at the
    // end of the test.
    const std::unique_ptr<Y4ProductInfo> copy(record.clone());
    ASSERT_EQ(typeid(*copy), typeid(Y4ProductInfo_oKAL_NuvarreService));
    const auto& service = static_cast<const Y4ProductInfo_oKAL_NuvarreService&>(*copy);
    EXPECT_EQ(service.remoteAdminCaps.item9, record.remoteAdminCaps.item9);
    EXPECT_EQ(service.remoteAdminCaps.item15Fallback, 1);
    EXPECT_EQ(service.formatVersion, 1);
    EXPECT_EQ(service.models, (std::vector<uint32_t>{30000, 30001}));

    // The accessible base keeps the base's clone.
    const Y4ProductInfo_RemoteAccessable accessable(1, 1, 1, 1, u"");
    const std::unique_ptr<Y4ProductInfo> base(accessable.clone());
    EXPECT_EQ(typeid(*base), typeid(Y4ProductInfo));
}

TEST(Y4ProductInfoTest, MissingModelsAreRefused) {
    Y4ProductInfo record;
    try {
        // Only item 1 (type 5) is present. The read throws kMissingItem for the absent models
        // after type has already been stored, as the check after the catch shows.
        readPath(encode({P(1, {U32(1, 5)})}), record);
        FAIL() << "accepted";
    } catch (const Y4Exception& e) {
        EXPECT_EQ(e.code(), Y4Archive::kMissingItem);
    }
    EXPECT_EQ(record.type, 5u);
}

TEST(Y4ProductInfoTest, StreamForm) {
    Y4MemoryStream s(64, true);
    Y4ProductInfoCaps::RemoteAdminCaps().writeToStream(s);
    // The expected 19 bytes are fixed literally, so any change to the field order or widths of a
    // default RemoteAdminCaps fails here.
    EXPECT_EQ(bytesOf(s), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5}));

    Y4MemoryStream record(64, true);
    korvaneFailoverServiceProductInfo.writeToStream(record);
    // Rewinding to 0 lets the same stream be read back.
    record.seek(0);
    Y4ProductInfo_oKAL_KorvaneFailoverService read(5, u"z");
    // The record is built with other values (5, "z"), so equal text forms show every printed
    // member came from the stream.
    read.readFromStream(record);
    EXPECT_EQ(read.toString(), korvaneFailoverServiceProductInfo.toString());
    // The read consumes exactly what was written, leaving no trailing bytes.
    EXPECT_EQ(record.position(), record.size());

    // A count the stream cannot back is refused before anything is sized from it.
    std::vector<uint8_t> hostile{1, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f};
    Y4MemoryStream h;
    h.attach(hostile.data(), static_cast<uint32_t>(hostile.size()), static_cast<uint32_t>(hostile.size()));
    Y4ProductInfo victim;
    EXPECT_THROW(victim.readFromStream(h), Y4Exception);
}
