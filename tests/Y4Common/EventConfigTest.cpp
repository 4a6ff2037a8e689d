/*
 * Tests how EventConfig parts write and read their items. A motion item keeps its grid as one byte
 * per cell and writes both a packed form in item 2 and the byte-per-cell form in item 9. Reading
 * expands a packed item 2 using the grid's columns and rows from the enclosing Motion, and it
 * prefers item 9 when present. Other tests cover Audio's two layouts, reads that skip an absent
 * item, and the order of System's items.
 */
#include <gtest/gtest.h>

#include "Y4Common/EventConfig.h"
#include "tests/Y4Common/DefaultTrees.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

using Motion = EventConfig::Motion;
using MotionItem = Motion::MotionItem;

namespace {

// Items 3 to 8 of a motion item at their defaults, written after the cell items.
std::vector<Item> motionItemTail() {
    return {U32(3, 1), U32(4, 1), U32(5, 1), U32(6, 1), Bool(7, false), P(8, actionItems())};
}

// A Motion PATH whose items 3 and 4 give the columns and rows and whose object array, item 9,
// holds the one given element.
std::vector<Item> motionWith(uint16_t columns, uint16_t rows, std::vector<Item> element) {
    return {U16(1, 0),    U16(2, 0),      U16(3, columns),
            U16(4, rows), Bool(5, false), I32(6, -1),
            U32(7, 0),    U32(8, 0),      Objs(9, {std::move(element)})};
}

}  // namespace

TEST(EventConfigTest, MotionItemPacksItsCellsAndWritesThemByteWise) {
    MotionItem item(3, 2);
    // Six cells for a 3-by-2 grid, one byte each.
    item.cells = {1, 0, 0, 0, 0, 1};
    std::vector<Item> expected{Bool(1, false), Arr<int8_t>(2, {0x0c}), Arr<int8_t>(9, {1, 0, 0, 0, 0, 1})};
    const auto tail = motionItemTail();
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_BYTES(writtenAsPath(item), encode({P(1, expected)}));
}

TEST(EventConfigTest, MotionExpandsAPackedGrid) {
    std::vector<Item> element{Bool(1, false), Arr<int8_t>(2, {0x0c})};
    Motion motion;
    // Only the packed item 2 is present, so the reader expands it into six cells using the 3-by-2
    // grid.
    readPath(encode({P(1, motionWith(3, 2, element))}), motion);
    ASSERT_EQ(motion.items.size(), 1u);
    const MotionItem& item = motion.items[0];
    EXPECT_EQ(item.cells, (std::vector<uint8_t>{1, 0, 0, 0, 0, 1}));
    // After reading it, the item marks its item 2 as one byte per cell, which changes how it is
    // written back below.
    EXPECT_TRUE(item.bytePerCell);
    EXPECT_EQ(item.columns, 3);
    EXPECT_EQ(item.rows, 2);

    // Written back, item 2 holds one byte per cell.
    std::vector<Item> expected{Bool(1, false), Arr<int8_t>(2, {1, 0, 0, 0, 0, 1}), Arr<int8_t>(9, {1, 0, 0, 0, 0, 1})};
    const auto tail = motionItemTail();
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_BYTES(writtenAsPath(item), encode({P(1, expected)}));
}

TEST(EventConfigTest, MotionGridEdgeCases) {
    struct Case {
        const char* name;
        uint16_t columns, rows;
        std::vector<Item> cellItems;
        std::vector<uint8_t> cells;
    };
    // Each case reads one element into a fresh Motion and compares the cells it ends up with.
    const std::vector<Case> cases = {
        // Bytes that are all 0 or 1 are taken as one byte per cell.
        {"packed byte 1", 8, 1, {Arr<int8_t>(2, {1})}, {1}},
        {"item 9 wins", 3, 2, {Arr<int8_t>(2, {0x0c}), Arr<int8_t>(9, {1, 1, 0, 0, 0, 0})}, {1, 1, 0, 0, 0, 0}},
        // Fewer packed bytes than the grid needs: the cells they do not reach are 0.
        {"short grid", 8, 3, {Arr<int8_t>(2, {0x0c})}, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no cells", 4, 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every element starts with item 1 and then carries only the cell items of its case.
        std::vector<Item> element{Bool(1, false)};
        element.insert(element.end(), c.cellItems.begin(), c.cellItems.end());
        Motion motion;
        readPath(encode({P(1, motionWith(c.columns, c.rows, element))}), motion);
        ASSERT_EQ(motion.items.size(), 1u);
        EXPECT_EQ(motion.items[0].cells, c.cells);
    }
}

TEST(EventConfigTest, MotionItemPackingReadsOnlyTheCellsHeld) {
    MotionItem item(8, 2);
    // An 8-by-2 grid holding only eight cells: packing reads just those, so the second packed byte
    // is 0.
    item.cells = {0, 0, 0, 0, 0, 0, 0, 1};
    std::vector<Item> expected{Bool(1, false), Arr<int8_t>(2, {0x01, 0x00}), Arr<int8_t>(9, {0, 0, 0, 0, 0, 0, 0, 1})};
    const auto tail = motionItemTail();
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_BYTES(writtenAsPath(item), encode({P(1, expected)}));
}

TEST(EventConfigTest, AudioWritesItsFirstItemInTheOlderFormToo) {
    EventConfig::Audio audio;
    // Two items, of which only the first has item7 changed, so the top-level copy shows which item
    // it came from.
    audio.items.resize(2);
    audio.items[0].item7 = 4;
    const std::vector<Item> first{Bool(1, false), U8(2, 1),  F32(3, 0), Bool(4, false),
                                  U32(5, 0),      U32(6, 0), U8(7, 4),  P(8, actionItems())};
    std::vector<Item> second = first;
    second[6] = U8(7, 0);
    // All items go into object array 200, then the first item's fields are repeated at the top
    // level.
    std::vector<Item> expected{Objs(200, {first, second})};
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_BYTES(writtenAsPath(audio), encode({P(1, expected)}));

    EventConfig::Audio older;
    // Without item 200, the top-level fields become the single item.
    readPath(encode({P(1, {Bool(1, true), U8(2, 7), U32(6, 3)})}), older);
    ASSERT_EQ(older.items.size(), 1u);
    EXPECT_TRUE(older.items[0].item1);
    EXPECT_EQ(older.items[0].item2, 7);
    EXPECT_EQ(older.items[0].item6, 3u);

    EventConfig::Audio empty;
    // Reading back what a default Audio writes yields one item, whose item2 is its default 1.
    readPath(writtenAsPath(EventConfig::Audio()), empty);
    ASSERT_EQ(empty.items.size(), 1u);
    EXPECT_EQ(empty.items[0].item2, 1);
}

TEST(EventConfigTest, ActionWithoutItem4KeepsIt) {
    EventConfig::ActionToTake action;
    action.item4 = 42;
    // The action read has only item 1, so item 4 keeps the 42 set before.
    readPath(encode({P(1, {U32(1, 5)})}), action);
    EXPECT_EQ(action.item4, 42u);
    EXPECT_EQ(action.item1, 5u);
}

TEST(EventConfigTest, SystemWritesItsListsBeforeItem7) {
    EventConfig::System system;
    system.item8 = {300};
    system.recordCheckSchedules.resize(1);
    const auto written = writtenAsPath(system);
    EventConfig::System read;
    // The list of item 8 and the schedule list of item 6 survive a write and read.
    readPath(written, read);
    EXPECT_EQ(read.item8, std::vector<uint16_t>{300});
    EXPECT_EQ(read.recordCheckSchedules.size(), 1u);
    // Items 8 and 6 come right after item 5's action.
    const auto a = [](uint8_t id) { return P(id, actionItems()); };
    EXPECT_BYTES(written, encode({P(1, {U16(1, 0),
                                        a(2),
                                        a(3),
                                        a(4),
                                        a(5),
                                        Arr<uint16_t>(8, {300}),
                                        Objs(6, {{U8(1, 255), U32(2, 0), U32(3, 0), U16(4, 0)}}),
                                        a(7),
                                        a(9),
                                        U8(10, 50),
                                        a(11),
                                        a(12),
                                        U8(13, 50),
                                        a(14),
                                        U8(15, 0),
                                        U8(16, 50),
                                        a(17),
                                        a(18),
                                        a(19),
                                        a(20),
                                        a(21),
                                        Bool(22, false),
                                        a(23)})}));
}
