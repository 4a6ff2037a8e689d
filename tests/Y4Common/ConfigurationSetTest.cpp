/*
 * Checks how a ConfigurationSet lays out its root: the category list in PATH 255, the version in
 * PATH 2, the valid values in PATH 253, then one PATH per listed category id holding its sub-kinds
 * in list order. setCategories links each category object to the list by setting its categoryId
 * and pointing its categoryEntry at that element's subKinds. Unlisted objects keep id 255 and a
 * null entry. The tests also cover reading the layout back, relinking after a new list, and
 * copies, moves and failed reads, which must leave every link pointing into the set's own list.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Y4Common/ConfigurationSet.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

// Builds a list whose elements keep the given order, and each element adds its sub-kinds in the
// given order through addSubKind, so the tests control both the category order and the sub-kind
// order.
ConfigurationCategory listOf(std::vector<std::pair<uint8_t, std::vector<uint8_t>>> entries) {
    ConfigurationCategory list;
    for (auto& [id, subs] : entries) {
        ConfigurationCategory::Category entry;
        entry.id = id;
        for (uint8_t sub : subs) entry.addSubKind(sub);
        list.categories.push_back(entry);
    }
    return list;
}

// Spells one list element as the archive holds it: item 1 is the id, and item 2 is an object array
// of sub-kind ids that appears only when there are sub-kinds. So categoryEntry(6, {}) is the
// single item U8(1, 6).
std::vector<Item> categoryEntry(uint8_t id, std::vector<uint8_t> subs) {
    std::vector<Item> items{U8(1, id)};
    if (!subs.empty()) {
        std::vector<std::vector<Item>> elements;
        for (uint8_t sub : subs) elements.push_back({U8(1, sub)});
        items.push_back(Objs(2, elements));
    }
    return items;
}

}  // namespace

TEST(ConfigurationSetTest, DefaultSetWritesTheListVersionAndValidValueOnly) {
    const ConfigurationSet set;
    // With no list, PATH 255 is written with no children and no category PATHs follow.
    EXPECT_BYTES(writtenAtRoot(set), encode({P(255), P(2, versionItems()), P(253, validValueItems())}));
}

TEST(ConfigurationSetTest, ListedCategoriesAreWrittenInListAndEntryOrder) {
    ConfigurationSet set;
    // Sub-kinds 2 then 1 under category 3 write ntp before system general, which is list order,
    // not id order. Category 6 lists no sub-kinds and is written as an empty PATH 6.
    set.setCategories(listOf({{3, {2, 1}}, {6, {}}, {5, {16}}}));
    const auto expected = encode({
        P(255, {Objs(1, {categoryEntry(3, {2, 1}), categoryEntry(6, {}), categoryEntry(5, {16})})}),
        P(2, versionItems()),
        P(253, validValueItems()),
        P(3, {P(2, ntpItems()), P(1, systemGeneralItems())}),
        P(6),
        P(5, {P(16, masterSlaveItems())}),
    });
    EXPECT_BYTES(writtenAtRoot(set), expected);

    ConfigurationSet read;
    // Reading the bytes back must give the same bytes and the same links: system to 3, network to
    // 5, and camera, which is unlisted, still unlinked.
    readRoot(expected, read);
    EXPECT_EQ(writtenAtRoot(read), expected);
    EXPECT_EQ(read.system.categoryId, 3);
    EXPECT_EQ(read.network.categoryId, 5);
    EXPECT_EQ(read.camera.categoryId, 255);
    EXPECT_EQ(read.camera.categoryEntry, nullptr);
}

TEST(ConfigurationSetTest, AnIdListedTwiceIsWrittenTwiceIntoOnePath) {
    ConfigurationSet set;
    // The same id listed twice writes two list elements but only one PATH 11, so item 1 = 9
    // appears once.
    set.setCategories(listOf({{11, {}}, {11, {}}}));
    set.remoteControl.item1 = 9;
    // The second write finds the PATH and overwrites its items in place.
    EXPECT_BYTES(writtenAtRoot(set),
                 encode({P(255, {Objs(1, {categoryEntry(11, {}), categoryEntry(11, {})})}), P(2, versionItems()),
                         P(253, validValueItems()), P(11, {U8(1, 9), P(2, portItems())})}));
}

TEST(ConfigurationSetTest, EveryListedCategoryTakesItsVersionAfterARead) {
    std::vector<Item> version = versionItems();
    // Element 8 of the default version items is U32(10, 1); it becomes 5, the version that
    // category 11 should take.
    version[8] = U32(10, 5);
    ConfigurationSet set;
    set.event.version = 7;
    set.accountModification.version = 9;
    // Only 11 and 13 are listed. accountModification is not, so it keeps the 9 set before the
    // read.
    readRoot(encode({P(255, {Objs(1, {categoryEntry(11, {}), categoryEntry(13, {})})}), P(2, version)}), set);
    EXPECT_EQ(set.remoteControl.version, 5);
    EXPECT_EQ(set.event.version, 2);  // eventVersion has no item: its default
    EXPECT_EQ(set.accountModification.version, 9);
    EXPECT_EQ(set.system.version, 1);
}

TEST(ConfigurationSetTest, ListLinksOnlyItsCategories) {
    ConfigurationSet set;
    set.setCategories(listOf({{7, {}}, {11, {}}}));
    EXPECT_EQ(set.audioAlarm.categoryId, 7);
    EXPECT_EQ(set.remoteControl.categoryId, 11);
    EXPECT_EQ(set.audio.categoryId, 255);
    EXPECT_EQ(set.display.categoryEntry, nullptr);
    // The link is the address of the matching element's subKinds: id 11 is element 1 of the list.
    EXPECT_EQ(set.remoteControl.categoryEntry, &set.category.categories[1].subKinds);

    // A new list without 11 unlinks it.
    set.setCategories(listOf({{5, {1}}}));
    EXPECT_EQ(set.remoteControl.categoryId, 255);
    EXPECT_EQ(set.remoteControl.categoryEntry, nullptr);
    EXPECT_EQ(set.network.categoryEntry, &set.category.categories[0].subKinds);
}

TEST(ConfigurationSetTest, ProductInfoIsTheSetsOwnCopy) {
    Y4ProductInfo info(1, 2, 3, 4, u"name");
    const ConfigurationSet set(&info);
    ASSERT_NE(set.productInfo, nullptr);
    // The set holds its own Y4ProductInfo and not the pointer it was given. A default-built set
    // holds none.
    EXPECT_NE(set.productInfo.get(), &info);
    EXPECT_EQ(set.productInfo->name, u"name");
    EXPECT_EQ(ConfigurationSet().productInfo, nullptr);
}

TEST(ConfigurationSetTest, CopiesAndMovesLinkToTheirOwnList) {
    auto source = std::make_unique<ConfigurationSet>();
    source->setCategories(listOf({{3, {2, 1}}, {5, {1, 2, 4, 13, 16, 14}}, {13, {2}}}));
    source->network.lan.ports[7] = 11001;
    const auto expected = writtenAtRoot(*source);

    ConfigurationSet copied(*source);
    ConfigurationSet assigned;
    // These targets hold other lists before the assignment, so any links from those lists must be
    // replaced by links into the copied list.
    assigned.setCategories(listOf({{6, {}}, {4, {1}}}));
    assigned = *source;
    ConfigurationSet moveSource(*source);
    ConfigurationSet moved(std::move(moveSource));
    ConfigurationSet moveAssigned;
    moveAssigned.setCategories(listOf({{4, {1}}}));
    {
        ConfigurationSet temporary(*source);
        moveAssigned = std::move(temporary);
    }
    // Destroying the source before the writes shows that no copy or move still points into the
    // source's list.
    source.reset();

    EXPECT_BYTES(writtenAtRoot(copied), expected);
    EXPECT_BYTES(writtenAtRoot(assigned), expected);
    EXPECT_BYTES(writtenAtRoot(moved), expected);
    EXPECT_BYTES(writtenAtRoot(moveAssigned), expected);
    EXPECT_EQ(assigned.camera.categoryEntry, nullptr);
    EXPECT_EQ(moveAssigned.camera.categoryId, 255);
    // A moved-from set writes like a default one.
    EXPECT_EQ(writtenAtRoot(moveSource), writtenAtRoot(ConfigurationSet()));
}

TEST(ConfigurationSetTest, UnlistedCategoryWrittenDirectlyWritesNothing) {
    ConfigurationSet set;
    set.setCategories(listOf({{5, {1, 2}}}));
    // Network was linked by the first list and unlinked by the second, so writing it on its own
    // gives an empty PATH 1.
    set.setCategories(listOf({{3, {1}}}));
    EXPECT_BYTES(writtenAsPath(set.network), encode({P(1)}));
}

TEST(ConfigurationSetTest, ReadFailingInsideTheListLeavesNoLinkIntoIt) {
    ConfigurationSet set;
    set.setCategories(listOf({{5, {1}}, {3, {1}}}));
    // Three entries, the third with a count of the wrong type: the list grows, then the read throws.
    const auto bytes = encode({P(255, {Objs(1, {categoryEntry(4, {1}), categoryEntry(5, {2}), {U16(1, 3)}})})});
    EXPECT_THROW(readRoot(bytes, set), Y4Exception);
    // Checks category ids 3 to 14: any object still linked after the throw must point at an
    // element of the list the set now holds.
    for (uint8_t id = 3; id <= 14; ++id) {
        const BaseConfig* config = set.categoryBase(id);
        if (config->categoryEntry == nullptr) continue;
        bool inList = false;
        for (const auto& entry : set.category.categories) inList = inList || config->categoryEntry == &entry.subKinds;
        EXPECT_TRUE(inList) << int(id);
    }
    // The objects linked before are still safe to write.
    writtenAtRoot(set);
}

TEST(ConfigurationSetTest, CategoryEntryHandsOutSubKinds) {
    ConfigurationCategory::Category entry;
    // subKind returns the same handle for the same id on every call, even after addSubKind(4)
    // appends a second entry with that id.
    const auto first = entry.subKind(4);
    EXPECT_EQ(entry.subKind(4), first);
    entry.addSubKind(4);
    EXPECT_EQ(entry.subKinds.size(), 2u);
    EXPECT_EQ(entry.subKind(4), first);
    // A copy shares the entries.
    ConfigurationCategory::Category copy = entry;
    EXPECT_EQ(copy.subKinds[0], first);
}

// Copies share their sub-kind entries and valid-value handles; a read into a copy gives it entries of its own and
// leaves the original's list, values and payloads as they were.
TEST(ConfigurationSetTest, ReadingIntoACopyLeavesTheOriginalAsItWas) {
    ConfigurationSet original;
    original.setCategories(listOf({{3, {1, 2}}}));
    original.validValue.item8.push_back(std::make_shared<Y4SetupValidValue::Value>(4, Y4String(u"v")));
    original.validValue.item9.push_back(std::make_shared<Y4SetupValidValue>());
    original.validValue.item9[0]->item1 = 7;
    const auto before = writtenAtRoot(original);

    ConfigurationSet copy(original);
    // Another list for category 3, and valid values with numbers and a payload of their own.
    readRoot(encode({P(255, {Objs(1, {categoryEntry(3, {2, 3})})}),
                     P(253, {Objs(8, {{U8(1, 9), Bin(3, {0xAB, 0xCD})}}), Objs(9, {{U8(1, 8)}})})}),
             copy);
    // The copy's list is replaced by the one read, holding sub-kinds 2 and 3.
    ASSERT_EQ(copy.category.categories.size(), 1u);
    ASSERT_EQ(copy.category.categories[0].subKinds.size(), 2u);
    EXPECT_EQ(copy.category.categories[0].subKinds[0]->id, 2);
    EXPECT_EQ(copy.category.categories[0].subKinds[1]->id, 3);
    EXPECT_EQ(copy.validValue.item8[0]->item1, 9);
    EXPECT_EQ(copy.validValue.item8[0]->payload.size(), 2u);
    EXPECT_EQ(copy.validValue.item9[0]->item1, 8);

    // The original keeps its sub-kinds 1 and 2, its valid-value numbers and its empty payload, and
    // it writes the same bytes as before the copy.
    ASSERT_EQ(original.category.categories[0].subKinds.size(), 2u);
    EXPECT_EQ(original.category.categories[0].subKinds[0]->id, 1);
    EXPECT_EQ(original.category.categories[0].subKinds[1]->id, 2);
    EXPECT_EQ(original.validValue.item8[0]->item1, 4);
    EXPECT_TRUE(original.validValue.item8[0]->payloadEmpty);
    EXPECT_EQ(original.validValue.item9[0]->item1, 7);
    EXPECT_BYTES(writtenAtRoot(original), before);
}
