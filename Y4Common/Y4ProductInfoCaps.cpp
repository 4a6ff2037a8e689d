/*
 * Archive and stream forms for three capability objects. RemoteAccessableCaps's fourteen flags and
 * three numbers are reached through small pointer tables, so a loop index i maps to flag item i+1
 * or number item i+15. The stream form writes those same members in the same order, one byte each.
 * RemoteAdminCaps handles its members one by one. Its set item9 is stored as a byte array, and a
 * few items read from an archive take fallbacks when absent. checkAvailable guards counts read
 * from a stream.
 */
#include "Y4Common/Y4ProductInfoCaps.h"

#include <vector>

#include "Y4Foundation/Y4Exception.h"

namespace Zorv::Y4ProductInfoCaps {

namespace {

// Index 0-13 maps to item1-item14; callers only pass indices in that range.
bool* flagsOf(RemoteAccessableCaps& c, int i) {
    bool* const flags[] = {&c.item1, &c.item2, &c.item3,  &c.item4,  &c.item5,  &c.item6,  &c.item7,
                           &c.item8, &c.item9, &c.item10, &c.item11, &c.item12, &c.item13, &c.item14};
    return flags[i];
}

// Index 0-2 maps to item15-item17.
uint8_t* numbersOf(RemoteAccessableCaps& c, int i) {
    uint8_t* const numbers[] = {&c.item15, &c.item16, &c.item17};
    return numbers[i];
}

// A count read from a stream sizes nothing before the bytes it claims are known to be there.
void checkAvailable(const Y4Stream& stream, uint64_t needed) {
    if (needed > stream.available()) throw Y4Exception(u"Y4ProductInfo::readFromStream()", Y4Archive::kDamaged);
}

}  // namespace

void RemoteAccessableCaps::writeToArchive(Y4Archive& archive) const {
    // The helpers take a non-const reference, so the write paths cast const away and only read
    // through the returned pointers.
    auto& self = const_cast<RemoteAccessableCaps&>(*this);
    for (int i = 0; i < 14; ++i) archive.writeBool(static_cast<uint8_t>(i + 1), *flagsOf(self, i));
    for (int i = 0; i < 3; ++i) archive.writeUInt8(static_cast<uint8_t>(i + 15), *numbersOf(self, i));
}

void RemoteAccessableCaps::readFromArchive(Y4Archive& archive) {
    for (int i = 0; i < 14; ++i) {
        bool value = false;
        // For flags 1-13, a missing item leaves the member as it was. For item 14 (i == 13), value
        // is assigned even when readBool reports the item missing, so the flag takes whatever
        // value holds, starting from false.
        if (archive.readBool(static_cast<uint8_t>(i + 1), value) || i == 13) *flagsOf(*this, i) = value;
    }
    for (int i = 0; i < 3; ++i) {
        uint8_t value = 0;
        // The result of the read is ignored and value, starting at 0, is always assigned to the
        // number.
        archive.readUInt8(static_cast<uint8_t>(i + 15), value);
        *numbersOf(*this, i) = value;
    }
}

void RemoteAccessableCaps::writeToStream(Y4Stream& stream) const {
    auto& self = const_cast<RemoteAccessableCaps&>(*this);
    // Stream form: 14 flag bytes of 1 or 0, then the 3 numbers, 17 bytes in all.
    for (int i = 0; i < 14; ++i) stream.writeUInt8(*flagsOf(self, i) ? 1 : 0);
    for (int i = 0; i < 3; ++i) stream.writeUInt8(*numbersOf(self, i));
}

void RemoteAccessableCaps::readFromStream(Y4Stream& stream) {
    // Any nonzero byte reads as true.
    for (int i = 0; i < 14; ++i) *flagsOf(*this, i) = stream.readUInt8() != 0;
    for (int i = 0; i < 3; ++i) *numbersOf(*this, i) = stream.readUInt8();
}

void CharacterSetCaps::writeToArchive(Y4Archive& archive) const { archive.writeUInt8(1, item1); }
void CharacterSetCaps::readFromArchive(Y4Archive& archive) { archive.readUInt8(1, item1); }
void CharacterSetCaps::writeToStream(Y4Stream& stream) const { stream.writeUInt8(item1); }
void CharacterSetCaps::readFromStream(Y4Stream& stream) { item1 = stream.readUInt8(); }

void RemoteAdminCaps::writeToArchive(Y4Archive& archive) const {
    archive.writeBool(1, item1);
    archive.writeUInt8(2, item2);
    archive.writeBool(3, item3);
    archive.writeBool(4, item4);
    archive.writeBool(5, item5);
    archive.writeBool(6, item6);
    archive.writeUInt8(7, item7);
    archive.writeUInt8(8, item8);
    // An empty set writes no item 9, and reading such a record leaves item9 unchanged. The set is
    // copied into a vector because the array write needs contiguous bytes; the set's order makes
    // them ascending.
    if (!item9.empty()) {
        const std::vector<uint8_t> values(item9.begin(), item9.end());
        archive.writeInt8Array(9, reinterpret_cast<const int8_t*>(values.data()), static_cast<uint32_t>(values.size()));
    }
    archive.writeBool(10, item10);
    archive.writeUInt8(11, item11);
    archive.writeUInt8(12, item12);
    archive.writeUInt8(13, item13);
    archive.writeUInt16(14, item14);
    archive.writeUInt8(15, item15);
}

void RemoteAdminCaps::readFromArchive(Y4Archive& archive) {
    archive.readBool(1, item1);
    archive.readUInt8(2, item2);
    archive.readBool(3, item3);
    archive.readBool(4, item4);
    archive.readBool(5, item5);
    archive.readBool(6, item6);
    archive.readUInt8(7, item7);
    archive.readUInt8(8, item8);
    // Only when item 9 is found is it sized and read. The read set replaces item9, and duplicate
    // bytes in the record collapse into one element.
    if (archive.findItem(9, Y4Archive::PATH, 0)) {
        const uint32_t count = archive.readArrayCount(9);
        std::vector<uint8_t> values(count);
        archive.readInt8Array(9, reinterpret_cast<int8_t*>(values.data()), 0, 0);
        item9 = std::set<uint8_t>(values.begin(), values.end());
    }
    archive.readBool(10, item10);
    archive.readUInt8(11, item11);
    // Fallbacks for older records: a missing item 12 follows item5 (true gives 1, false gives 0),
    // so item 5 must be read first. Missing items 13 and 14 become 0, and a missing item 15
    // becomes item15Fallback, which the admin services set to 1.
    if (!archive.readUInt8(12, item12)) item12 = item5 ? 1 : 0;
    if (!archive.readUInt8(13, item13)) item13 = 0;
    if (!archive.readUInt16(14, item14)) item14 = 0;
    if (!archive.readUInt8(15, item15)) item15 = item15Fallback;
}

void RemoteAdminCaps::writeToStream(Y4Stream& stream) const {
    // The eight leading members go out one byte each, bools as 0 or 1, in item-number order rather
    // than member order.
    for (uint8_t v : {static_cast<uint8_t>(item1), item2, static_cast<uint8_t>(item3), static_cast<uint8_t>(item4),
                      static_cast<uint8_t>(item5), static_cast<uint8_t>(item6), item7, item8}) {
        stream.writeUInt8(v);
    }
    // item9 is written as a 4-byte count followed by one byte per value, ascending.
    stream.writeUInt32(static_cast<uint32_t>(item9.size()));
    for (uint8_t v : item9) stream.writeUInt8(v);
    stream.writeUInt8(item10 ? 1 : 0);
    stream.writeUInt8(item11);
    stream.writeUInt8(item12);
    stream.writeUInt8(item13);
    stream.writeUInt16(item14);
    stream.writeUInt8(item15);
}

void RemoteAdminCaps::readFromStream(Y4Stream& stream) {
    item1 = stream.readUInt8() != 0;
    item2 = stream.readUInt8();
    item3 = stream.readUInt8() != 0;
    item4 = stream.readUInt8() != 0;
    item5 = stream.readUInt8() != 0;
    item6 = stream.readUInt8() != 0;
    item7 = stream.readUInt8();
    item8 = stream.readUInt8();
    const uint32_t count = stream.readUInt32();
    // A count of 0 leaves item9 as it was, as in the archive form.
    if (count != 0) {
        // This check runs before anything is allocated: a count of 0xFFFFFFFF with 20 bytes left
        // throws kDamaged instead of sizing a 4 GiB vector.
        checkAvailable(stream, count);
        std::vector<uint8_t> values(count);
        stream.read(values.data(), count);
        item9 = std::set<uint8_t>(values.begin(), values.end());
    }
    item10 = stream.readUInt8() != 0;
    item11 = stream.readUInt8();
    item12 = stream.readUInt8();
    item13 = stream.readUInt8();
    item14 = stream.readUInt16();
    item15 = stream.readUInt8();
}

}  // namespace Zorv::Y4ProductInfoCaps
