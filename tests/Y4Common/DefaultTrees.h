/*
 * Returns, as literal item trees, the items that default-built setup objects write, so tests can
 * compare the model's output byte for byte. Each function lists the items in the order the
 * matching class writes them, including orders that differ from id order, such as item 13 before
 * item 12 in the version items. A Str with empty text holds only its zero length item.
 */
#pragma once

// The default item trees of the setup classes, spelled from the item tables.

#include "tests/Y4Common/ItemTree.h"

namespace vantu::test::tree {

inline std::vector<Item> versionItems() {
    return {U32(2, 1), U32(1, 1), U32(3, 17), U32(4, 1),  U32(6, 1),  U32(7, 2),
            U32(8, 1), U32(9, 1), U32(10, 1), U32(11, 1), U32(13, 2), U32(12, 1)};
}
inline std::vector<Item> valueItems() { return {U8(1, 0), Str(2, "")}; }
inline std::vector<Item> validValueItems() {
    // Items 3, 4 and 5 are the same nested value tree at its defaults: a zero U8 and an empty
    // text.
    return {U8(1, 0), U8(2, 0), P(3, valueItems()), P(4, valueItems()), P(5, valueItems()), Str(6, ""), U32(7, 0)};
}
inline std::vector<Item> portItems() { return {U8(1, 0), U8(2, 5), U8(3, 8), U8(4, 1), U8(5, 0), U16(6, 0)}; }
inline std::vector<Item> zoneItems(const std::string& id, uint8_t mode) { return {Str(1, id), U8(2, mode)}; }

inline std::vector<Item> systemGeneralItems() {
    // The default zone is given as the zone id text with mode 0 inside PATH 3.
    return {Str(1, ""), U32(2, 0), P(3, zoneItems("Europe/London", 0)), U16(4, 1), U8(5, 1), U32(6, 61),
            U8(7, 2),   Str(8, "")};
}
inline std::vector<Item> ntpItems() { return {Str(1, ""), U16(2, 0), Bool(3, false), Bool(4, false), Bool(5, false)}; }

inline std::vector<Item> actionItems() {
    return {U32(1, 0),      I32(2, -1), Bool(3, false), U32(4, 0), I8(5, -1), I8(6, -1),
            Bool(7, false), U32(8, 0),  Bool(9, false), U8(10, 0), U8(11, 0), Bool(13, false)};
}

inline std::vector<Item> commonItems() {
    return {U32(1, 0), U32(2, 0), U32(3, 0), U32(4, 0), U32(5, 0), U32(6, 0), U32(7, 0), F32(8, 0.0f), U32(9, 0)};
}
inline std::vector<Item> pirseItems() {
    return {Bool(1, false), Bool(2, false), U32(3, 0), U32(4, 0), Str(5, ""), Str(6, "")};
}
inline std::vector<Item> upgradeServerItems() { return {Bool(1, false)}; }
inline std::vector<Item> masterSlaveItems() {
    return {Bool(1, true), Str(2, "127.0.0.1"), U16(3, 0), Bool(4, false), Str(5, ""), U16(6, 0)};
}
inline std::vector<Item> mailItems() {
    return {Bool(1, false), Bool(2, false), Bool(3, false), U32(4, 25), Str(5, ""), Str(6, ""), Str(8, ""), Str(9, "")};
}

// The product records of the server-suite services.
inline std::vector<Item> remoteAccessableItems() {
    std::vector<Item> items;
    // Booleans 1 to 14 are false except 1, 5 and 11; UINT8 items 15 to 17 follow at 0.
    for (uint8_t id = 1; id <= 14; ++id) items.push_back(Bool(id, id == 1 || id == 5 || id == 11));
    for (uint8_t id = 15; id <= 17; ++id) items.push_back(U8(id, 0));
    return items;
}

inline std::vector<Item> adminItems(uint8_t item15) {
    // Item 9 is absent from this record, and item 15 is the caller's value.
    return {Bool(1, false), U8(2, 0),  Bool(3, false), Bool(4, false),  Bool(5, false),
            Bool(6, false), U8(7, 0),  U8(8, 0),       Bool(10, false), U8(11, 0),
            U8(12, 1),      U8(13, 0), U16(14, 0),     U8(15, item15)};
}

// KorvaneService's record (model 30011) with an OEM id and a name.
inline std::vector<Item> korvaneItems(uint32_t oem = 0, const std::string& name = "") {
    // Item 128 comes first, ahead of items 1 to 80, and item 3 is an INT32 array of two values.
    return {U8(128, 1),        U32(1, 10000),
            U32(2, 1),         Arr<int32_t>(3, {30000, 30011}),
            U32(4, oem),       Str(5, name),
            Str(10, ""),       Str(11, ""),
            Str(12, ""),       P(40, remoteAccessableItems()),
            P(41, {U8(1, 1)}), P(80, adminItems(1))};
}

}  // namespace vantu::test::tree
