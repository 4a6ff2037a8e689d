/*
 * Tests how DisplayConfig writes and reads its containers. A set is written as a sorted UINT8
 * array. The map in item 9 is written as a sorted key array (item 9) followed by a value array
 * (item 10) in key order, and reading pairs the two arrays back into the map.
 */
#include <gtest/gtest.h>

#include "Y4Common/DisplayConfig.h"
#include "tests/Y4Common/SetupTestUtil.h"

using namespace Zorv;
using namespace vantu::test;
using namespace vantu::test::tree;

namespace {

// Puts items 3 to 8 at their defaults ahead of the given items, so each case varies only the
// container items.
std::vector<Item> displayItems(std::vector<Item> tail) {
    std::vector<Item> items{U16(3, 0), U8(4, 0), U16(5, 0), Bool(6, false), U8(7, 0), U16(8, 0)};
    items.insert(items.end(), tail.begin(), tail.end());
    return items;
}

}  // namespace

TEST(DisplayConfigTest, MapIsWrittenAsKeysThenValues) {
    DisplayConfig display;
    display.item9[3] = 500;
    display.item9[1] = 7;
    display.item2 = {200, 3, 17};
    // Keys 1 and 3 come out sorted, with values 7 and 500 in the same order; the set {200, 3, 17}
    // comes out as 3, 17, 200.
    EXPECT_BYTES(writtenAsPath(display),
                 encode({P(1, {Arr<uint8_t>(2, {3, 17, 200}), U16(3, 0), U8(4, 0), U16(5, 0), Bool(6, false), U8(7, 0),
                               U16(8, 0), Arr<uint8_t>(9, {1, 3}), Arr<uint16_t>(10, {7, 500})})}));
}

TEST(DisplayConfigTest, MapReading) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::map<uint8_t, uint16_t> map;
    };
    // The map starts as {9: 9}. When either array is missing it stays as it was; otherwise it is
    // replaced by the pairs read, and a repeated key keeps its last value (4 becomes 41).
    const std::vector<Case> cases = {
        {"keys without values", {Arr<uint8_t>(9, {1})}, {{9, 9}}},
        {"values without keys", {Arr<uint16_t>(10, {1})}, {{9, 9}}},
        {"equal counts", {Arr<uint8_t>(9, {4, 2}), Arr<uint16_t>(10, {40, 20})}, {{2, 20}, {4, 40}}},
        // Unequal counts pair up to the shorter array.
        {"fewer values", {Arr<uint8_t>(9, {4, 2, 6}), Arr<uint16_t>(10, {40})}, {{4, 40}}},
        {"fewer keys", {Arr<uint8_t>(9, {4}), Arr<uint16_t>(10, {40, 20})}, {{4, 40}}},
        {"repeated key", {Arr<uint8_t>(9, {4, 4}), Arr<uint16_t>(10, {40, 41})}, {{4, 41}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayConfig display;
        display.item9[9] = 9;
        readPath(encode({P(1, displayItems(c.items))}), display);
        EXPECT_EQ(display.item9, c.map);
    }
}

TEST(DisplayConfigTest, SetsMergeOnReading) {
    DisplayConfig display;
    display.item1 = {17, 9};
    readPath(encode({P(1, {Arr<uint8_t>(1, {3, 17, 200})})}), display);
    // Reading adds to the set instead of replacing it: {17, 9} and {3, 17, 200} give {3, 9, 17,
    // 200}.
    EXPECT_EQ(display.item1, (std::set<uint8_t>{3, 9, 17, 200}));
}
