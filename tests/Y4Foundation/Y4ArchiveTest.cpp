/*
 * Exercises Y4Archive, a tree of id-tagged items stored in a Y4Stream, where typed leaves sit
 * under PATHs that hold children. Fixtures under tests/data/archive are read into test objects,
 * checked value by value, written back byte for byte, dumped with toString and damaged at known
 * offsets to check each refusal code. Other tests build archives from scratch to pin the layout,
 * in-place rewrites, arrays, object groups and listener events. They also compare a plain
 * Y4MemoryStream, whose buffer the archive uses directly, with VectorStream and
 * CountingMemoryStream, which it reaches only through their calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"

using namespace Zorv;

namespace {

// Copies the first size() bytes of the stream's buffer, whatever the stream's position.
std::vector<uint8_t> bytesOf(const Y4MemoryStream& s) { return {s.buffer(), s.buffer() + s.size()}; }

Y4MemoryStream streamOf(const std::vector<uint8_t>& bytes) {
    Y4MemoryStream s(16, true);
    s.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Rewinds, so an archive opened on the result starts reading at byte 0.
    s.seek(0);
    return s;
}

// The objects stored in tests/data/archive/every-item.hex.
struct Element : Y4Object {
    uint8_t value = 0;
    ~Element() override = default;
    void writeToArchive(Y4Archive& a) const override { a.writeUInt8(1, value); }
    void readFromArchive(Y4Archive& a) override { a.readUInt8(1, value); }
};

struct Inner : Y4Object {
    int32_t value = 0;
    ~Inner() override = default;
    void writeToArchive(Y4Archive& a) const override { a.writeInt32(1, value); }
    void readFromArchive(Y4Archive& a) override { a.readInt32(1, value); }
};

struct Nested : Y4Object {
    uint16_t value = 0;
    Inner inner;
    ~Nested() override = default;
    void writeToArchive(Y4Archive& a) const override {
        a.writeUInt16(1, value);
        a.writeObject(2, inner);
    }
    void readFromArchive(Y4Archive& a) override {
        a.readUInt16(1, value);
        a.readObject(2, inner);
    }
};

// Writes one item of each kind under ids 1 to 15 in order, matching the dump checked in
// FixtureDumpsAsIndentedText.
struct Everything : Y4Object {
    bool b = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    char binary[5] = {};
    Nested nested;
    std::vector<uint16_t> array;
    std::vector<std::shared_ptr<Element>> elements;

    ~Everything() override = default;
    void writeToArchive(Y4Archive& a) const override {
        a.writeBool(1, b);
        a.writeInt8(2, i8);
        a.writeUInt8(3, u8);
        a.writeInt16(4, i16);
        a.writeUInt16(5, u16);
        a.writeInt32(6, i32);
        a.writeUInt32(7, u32);
        a.writeInt64(8, i64);
        a.writeUInt64(9, u64);
        a.writeFloat(10, f32);
        a.writeDouble(11, f64);
        // The size is the array's fixed 5 bytes, so a stored payload of another length is refused
        // with kSizeMismatch when read.
        a.writeBinary(12, binary, sizeof binary);
        a.writeObject(13, nested);
        // An array is stored as a PATH holding a count item and a BINARY payload, as item 14 of
        // the dump shows.
        a.writeUInt16Array(14, array.data(), static_cast<uint32_t>(array.size()));
        a.writeObjects(15, elements.begin(), elements.end());
    }
    void readFromArchive(Y4Archive& a) override {
        a.readBool(1, b);
        a.readInt8(2, i8);
        a.readUInt8(3, u8);
        a.readInt16(4, i16);
        a.readUInt16(5, u16);
        a.readInt32(6, i32);
        a.readUInt32(7, u32);
        a.readInt64(8, i64);
        a.readUInt64(9, u64);
        a.readFloat(10, f32);
        a.readDouble(11, f64);
        a.readBinary(12, binary, sizeof binary);
        a.readObject(13, nested);
        // Arrays and object lists are optional here. findItem with PATH checks that the item
        // exists before the vector is sized from its stored count. A start of 0 with a count of 0
        // then reads the whole array.
        if (a.findItem(14, Y4Archive::PATH, 0)) {
            array.resize(a.readArrayCount(14));
            a.readUInt16Array(14, array.data(), 0, 0);
        }
        if (a.findItem(15, Y4Archive::PATH, 0)) {
            elements.resize(a.readArrayCount(15));
            // Each slot is given an Element before readObjects reads into the vector.
            for (auto& e : elements) e = std::make_shared<Element>();
            a.readObjects(15, elements);
        }
    }
};

// Runs action and returns the code of a thrown Y4Exception, or -1 when nothing is thrown. Other
// exception types pass through.
int32_t codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Y4Exception& e) {
        return e.code();
    }
    return -1;
}

}  // namespace

TEST(Y4ArchiveTest, FixtureReadsEveryItemAndWritesBackByteIdentical) {
    const std::vector<uint8_t> fixture = vantu::test::readHexFixture("archive/every-item.hex");
    // The damage offsets in DamagedArchivesAreRefused assume this 350-byte layout.
    ASSERT_EQ(fixture.size(), 350u);
    Y4MemoryStream in = streamOf(fixture);
    Y4Archive reader;
    reader.open(in, false);
    Everything e;
    e.readFromArchive(reader);

    EXPECT_TRUE(e.b);
    EXPECT_EQ(e.i8, -2);
    EXPECT_EQ(e.u8, 200);
    EXPECT_EQ(e.i16, -300);
    EXPECT_EQ(e.u16, 60000);
    EXPECT_EQ(e.i32, -100000);
    EXPECT_EQ(e.u32, 3000000000u);
    EXPECT_EQ(e.i64, -5000000000LL);
    EXPECT_EQ(e.u64, 0x0102030405060708ULL);
    EXPECT_EQ(e.f32, 1.5f);
    EXPECT_EQ(e.f64, -2.25);
    EXPECT_EQ(std::string(e.binary, 5), "hello");
    EXPECT_EQ(e.nested.value, 3);
    EXPECT_EQ(e.nested.inner.value, 7);
    EXPECT_EQ(e.array, (std::vector<uint16_t>{1, 2, 65535}));
    ASSERT_EQ(e.elements.size(), 2u);
    EXPECT_EQ(e.elements[0]->value, 10);
    EXPECT_EQ(e.elements[1]->value, 20);

    Y4MemoryStream out(64, true);
    Y4Archive writer;
    writer.open(out, true);
    e.writeToArchive(writer);
    // Writing the same values in the same order into a fresh archive must rebuild the fixture
    // exactly, so the layout depends only on the sequence of write calls.
    EXPECT_EQ(bytesOf(out), fixture);

    // Writing the same values again into the read archive overwrites in place and changes nothing.
    e.writeToArchive(reader);
    EXPECT_EQ(bytesOf(in), fixture);
}

TEST(Y4ArchiveTest, FixtureDumpsAsIndentedText) {
    Y4MemoryStream in = streamOf(vantu::test::readHexFixture("archive/every-item.hex"));
    Y4Archive archive;
    archive.open(in, false);
    // The stream is moved to 123 to show that toString puts the caller's position back when it is
    // done.
    in.seek(123);
    const Y4String text = archive.toString();
    EXPECT_EQ(in.position(), 123u);
    // Leaves show their values and BINARY shows .... Arrays (14) and object lists (15) appear as
    // PATHs with the count at id 1, followed by the payload or by one PATH per element.
    EXPECT_EQ(text, Y4String(u"{\n"
                             u"  [1:BOOL]=true\n"
                             u"  [2:INT8]=-2\n"
                             u"  [3:UINT8]=200\n"
                             u"  [4:INT16]=-300\n"
                             u"  [5:UINT16]=60000\n"
                             u"  [6:INT32]=-100000\n"
                             u"  [7:UINT32]=3000000000\n"
                             u"  [8:INT64]=-5000000000\n"
                             u"  [9:UINT64]=72623859790382856\n"
                             u"  [10:FLOAT32]=1.500000\n"
                             u"  [11:FLOAT64]=-2.250000\n"
                             u"  [12:BINARY]=...\n"
                             u"  [13:PATH]\n"
                             u"    [1:UINT16]=3\n"
                             u"    [2:PATH]\n"
                             u"      [1:INT32]=7\n"
                             u"  [14:PATH]\n"
                             u"    [1:UINT32]=3\n"
                             u"    [2:BINARY]=...\n"
                             u"  [15:PATH]\n"
                             u"    [1:UINT32]=2\n"
                             u"    [2:PATH]\n"
                             u"      [1:UINT8]=10\n"
                             u"    [3:PATH]\n"
                             u"      [1:UINT8]=20\n"
                             u"}"));
}

TEST(Y4ArchiveTest, DamagedArchivesAreRefused) {
    const std::vector<uint8_t> fixture = vantu::test::readHexFixture("archive/every-item.hex");
    // Writes v little-endian into four bytes at offset at. Offsets follow the layout pinned in
    // NewArchiveLayout: magic in bytes 0-3, version at 4, reserved at 12, root header at 20 with
    // its type at 21 and first-child offset at 26, and the first item at 30. Each item header
    // holds id, type, a 4-byte next offset at +2 and a 4-byte size at +6, which for a PATH holds
    // its first child.
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // code: what reading the objects gives; dumpCode: what the dump gives (-1: no refusal, since the damage lies
    // outside what that walk looks at).
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        int32_t code;
        int32_t dumpCode;
    };
    // Examples: setting item 183's next to 30 sends the chain back to the first item. 349 is the
    // fixture's last byte, too close to the end for a header. Offset 268 + 6 is a leaf's size, so
    // the read refuses it as kSizeMismatch while the dump calls it kDamaged.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, Y4Archive::kBadMagic, Y4Archive::kBadMagic},
        {"truncated in the magic", [](auto& b) { b.resize(3); }, Y4Archive::kBadMagic, Y4Archive::kBadMagic},
        {"truncated in the root", [](auto& b) { b.resize(25); }, Y4Archive::kBadHeader, Y4Archive::kBadHeader},
        {"truncated in the first item", [](auto& b) { b.resize(35); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"truncated in a payload", [](auto& b) { b.resize(187); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"truncated in a nested PATH", [](auto& b) { b.resize(235); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"truncated in the object array", [](auto& b) { b.resize(345); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"wrong magic", [](auto& b) { b[0] = 0x48; }, Y4Archive::kBadMagic, Y4Archive::kBadMagic},
        {"newer version", [](auto& b) { b[4] = 2; }, Y4Archive::kNewerVersion, Y4Archive::kNewerVersion},
        {"reserved byte set", [](auto& b) { b[12] = 1; }, Y4Archive::kBadHeader, Y4Archive::kBadHeader},
        {"root is no PATH", [](auto& b) { b[21] = 7; }, Y4Archive::kBadHeader, Y4Archive::kBadHeader},
        {"looping chain", [&](auto& b) { put32(b, 183 + 2, 30); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"chain into itself", [&](auto& b) { put32(b, 30 + 2, 30); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"PATH containing itself", [&](auto& b) { put32(b, 220 + 6, 220); }, -1, Y4Archive::kDamaged},
        {"PATH containing its parent", [&](auto& b) { put32(b, 230 + 2, 198); }, -1, Y4Archive::kDamaged},
        {"array count larger than the file", [&](auto& b) { put32(b, 264, 0x7fffffff); }, Y4Archive::kDamaged, -1},
        {"object count larger than the file", [&](auto& b) { put32(b, 304, 100000); }, Y4Archive::kDamaged, -1},
        {"first child past the end", [&](auto& b) { put32(b, 26, 5000); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"next at the last byte", [&](auto& b) { put32(b, 30 + 2, 349); }, Y4Archive::kDamaged, Y4Archive::kDamaged},
        {"next far past the end", [&](auto& b) { put32(b, 41 + 2, 0xfffffff6); }, Y4Archive::kDamaged,
         Y4Archive::kDamaged},
        {"child inside the archive header", [&](auto& b) { put32(b, 198 + 6, 4); }, Y4Archive::kDamaged,
         Y4Archive::kDamaged},
        {"nested child past the end", [&](auto& b) { put32(b, 284 + 6, 0xffffffff); }, Y4Archive::kDamaged,
         Y4Archive::kDamaged},
        {"payload size past the end", [&](auto& b) { put32(b, 268 + 6, 0xfffffff0); }, Y4Archive::kSizeMismatch,
         Y4Archive::kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy of the fixture, so earlier cases cannot affect later
        // ones.
        std::vector<uint8_t> bytes = fixture;
        c.damage(bytes);
        Y4MemoryStream in = streamOf(bytes);
        Everything e;
        EXPECT_EQ(codeOf([&] {
                      Y4Archive archive;
                      archive.open(in, false);
                      e.readFromArchive(archive);
                      uint8_t type;
                      archive.itemInfo(99, &type, nullptr);  // walks the whole root chain
                  }),
                  c.code);
        // The dump walks every item and must refuse the same archive.
        in.seek(0);
        // A second archive is opened on the rewound stream for the dump, so no state from the
        // failed read carries over.
        const int32_t dumpCode = codeOf([&] {
            Y4Archive archive;
            archive.open(in, false);
            archive.toString();
        });
        EXPECT_EQ(dumpCode, c.dumpCode);
    }
}

TEST(Y4ArchiveTest, StoredSizesAreCheckedBeforeCallersUseThem) {
    const std::vector<uint8_t> fixture = vantu::test::readHexFixture("archive/binary-leaf.hex");
    // Item 5 is the first child at 30, so its 10-byte header ends at 40 and the 139-byte fixture
    // leaves exactly 99 payload bytes. A stored size of 100 overruns by one.
    ASSERT_EQ(fixture.size(), 139u);
    struct Case {
        uint32_t stored;
        bool damaged;
    } cases[] = {{99, false}, {100, true}, {0x00100000, true}, {0xFFFFFFF8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<uint8_t> bytes = fixture;
        // Bytes 36 to 39 are item 5's size field (30 + 6), written little-endian.
        for (int i = 0; i < 4; ++i) bytes[36 + i] = static_cast<uint8_t>(c.stored >> (8 * i));
        Y4MemoryStream in = streamOf(bytes);
        Y4Archive archive;
        archive.open(in, false);
        auto failure = [&](const std::function<void()>& action) -> std::pair<int32_t, Y4String> {
            try {
                action();
            } catch (const Y4Exception& e) {
                return {e.code(), e.where()};
            }
            return {-1, Y4String()};
        };
        uint8_t type = 0;
        uint32_t size = 0;
        auto info = failure([&] { archive.itemInfo(5, &type, &size); });
        auto dataSize = failure([&] { size = archive.readDataSize(5); });
        // Both calls must refuse before handing out the size, and each names itself in where().
        if (c.damaged) {
            EXPECT_EQ(info, std::make_pair(int32_t{Y4Archive::kDamaged}, Y4String(u"Y4Archive::itemInfo()")));
            EXPECT_EQ(dataSize, std::make_pair(int32_t{Y4Archive::kDamaged}, Y4String(u"Y4Archive::readDataSize()")));
        } else {
            EXPECT_EQ(info.first, -1);
            EXPECT_EQ(dataSize.first, -1);
            EXPECT_EQ(type, Y4Archive::BINARY);
            EXPECT_EQ(size, 99u);
        }
    }
}

TEST(Y4ArchiveTest, NewArchiveLayout) {
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    // A new archive is 30 bytes: these five leading bytes, then zeros up to and including the root
    // header at 20 to 29.
    std::vector<uint8_t> expected = {0x47, 0x91, 0x56, 0x63, 0x01};
    expected.resize(30, 0);
    EXPECT_EQ(bytesOf(s), expected);
    EXPECT_EQ(a.toString(), Y4String(u"{\n}"));

    a.writeUInt32(5, 7);
    ASSERT_EQ(s.size(), 44u);
    // A leaf is a 10-byte header (id 5, type 7, next 0, size 4) plus a 4-byte payload. It is
    // appended at 30, so the archive grows from 30 to 44.
    const uint8_t first[] = {5, 7, 0, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(s.buffer() + 30, first, sizeof first));
    EXPECT_EQ(s.buffer()[26], 30);  // root's first child
    // The second leaf is appended at 44, and the first item's next field at 30 + 2 is linked to
    // it.
    a.writeUInt32(6, 8);
    EXPECT_EQ(s.size(), 58u);
    EXPECT_EQ(s.buffer()[32], 44);  // next of the first item

    // Same id and type: overwritten in place.
    a.writeUInt32(5, 9);
    EXPECT_EQ(s.size(), 58u);
    // Byte 40 is the low byte of the first payload, at 30 + 10.
    EXPECT_EQ(s.buffer()[40], 9);
    // The same id with another type is refused rather than replaced.
    EXPECT_EQ(codeOf([&] { a.writeUInt16(5, 1); }), Y4Archive::kTypeMismatch);

    a.writeBinary(7, "abcde", 5);
    // A BINARY keeps its stored length: a write or read of another length is refused with
    // kSizeMismatch.
    EXPECT_EQ(codeOf([&] { a.writeBinary(7, "abc", 3); }), Y4Archive::kSizeMismatch);
    char buffer[3];
    EXPECT_EQ(codeOf([&] { a.readBinary(7, buffer, 3); }), Y4Archive::kSizeMismatch);

    uint32_t untouched = 1234;
    // A missing item makes read return false and leaves the target unchanged, while readDataSize
    // throws kMissingItem instead.
    EXPECT_FALSE(a.readUInt32(99, untouched));
    EXPECT_EQ(untouched, 1234u);
    EXPECT_EQ(codeOf([&] { a.readDataSize(99); }), Y4Archive::kMissingItem);
    EXPECT_EQ(a.readDataSize(7), 5u);
    EXPECT_EQ(codeOf([&] { a.pathInto(99); }), Y4Archive::kNoSuchChild);
    EXPECT_EQ(a.leavePath(), 1);
}

TEST(Y4ArchiveTest, DumpShowsValuesAndUnknownTypes) {
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    a.writeUInt32(5, 7);
    a.addPath(1);
    a.pathInto(1);
    a.writeUInt16(1, 3);
    a.leavePath();
    EXPECT_EQ(a.toString(), Y4String(u"{\n  [5:UINT32]=7\n  [1:PATH]\n    [1:UINT16]=3\n}"));

    a.writeBool(2, true);
    s.buffer()[s.size() - 1] = 2;  // a BOOL byte other than 1 is true as well
    // third is where item 3's header starts, so third + 1 is its type byte.
    const uint32_t third = s.size();
    a.writeUInt8(3, 1);
    a.writeInt8(4, -1);
    s.buffer()[third + 1] = 13;  // an unknown type: shown, and the walk goes on
    EXPECT_EQ(a.toString(), Y4String(u"{\n  [5:UINT32]=7\n  [1:PATH]\n    [1:UINT16]=3\n  [2:BOOL]=true\n"
                                     u"  [3:UNKNOWN(13)]\n  [4:INT8]=-1\n}"));

    // Breaking the magic makes toString throw. The position is left at 4 instead of being restored
    // to 7.
    s.buffer()[0] = 0;
    s.seek(7);
    EXPECT_EQ(codeOf([&] { a.toString(); }), Y4Archive::kBadMagic);
    EXPECT_EQ(s.position(), 4u);
}

TEST(Y4ArchiveTest, ArraysReadRangesAndRefuseAnotherCount) {
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    const int16_t values[] = {10, -20, 30};
    // Stored as a PATH holding the count and the element bytes.
    a.writeInt16Array(3, values, 3);
    EXPECT_EQ(a.readArrayCount(3), 3u);

    int16_t out[3] = {};
    // A start of 1 and a count of 2 copy elements 1 and 2 into out[0] and out[1].
    EXPECT_TRUE(a.readInt16Array(3, out, 1, 2));
    EXPECT_EQ(out[0], -20);
    EXPECT_EQ(out[1], 30);
    // A refused range throws Y4RangeException carrying lower, upper and the offending value. The
    // archive is still inside the array's PATH at that point, so the lambda leaves it.
    auto rangeOf = [&](uint32_t start, uint32_t count) {
        try {
            a.readInt16Array(3, out, start, count);
        } catch (const Y4RangeException& e) {
            EXPECT_EQ(e.where(), Y4String(u"read...Array"));
            a.leavePath();
            return std::vector<int32_t>{e.range().lower, e.range().upper, e.range().value};
        }
        return std::vector<int32_t>{};
    };
    // Start 3 lies past the last index 2, so it is reported as value 3 against 0..2. Start 1 with
    // count 3 would end at index 3, so it is reported against 1..2.
    EXPECT_EQ(rangeOf(3, 1), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(rangeOf(1, 3), (std::vector<int32_t>{1, 2, 3}));
    // A count of 0 means up to the end, so start 3 with count 0 reads nothing and succeeds. An
    // absent array makes the read return false.
    EXPECT_TRUE(a.readInt16Array(3, out, 3, 0));
    EXPECT_FALSE(a.readInt16Array(4, out, 0, 0));
    EXPECT_EQ(codeOf([&] { a.readArrayCount(4); }), Y4Archive::kMissingItem);

    // Another element count is refused and the stored array stays.
    const int16_t longer[] = {1, 2, 3, 4};
    // The refused write is also left inside the array's PATH, hence the leavePath before the next
    // lookup.
    EXPECT_EQ(codeOf([&] { a.writeInt16Array(3, longer, 4); }), Y4Archive::kSizeMismatch);
    a.leavePath();
    EXPECT_EQ(a.readArrayCount(3), 3u);
    const int16_t same[] = {7, 8, 9};
    // The same count is accepted and overwritten in place.
    a.writeInt16Array(3, same, 3);
    EXPECT_TRUE(a.readInt16Array(3, out, 0, 0));
    EXPECT_EQ(out[2], 9);

    const int8_t bytes[] = {-1, 2};
    const int32_t words[] = {-70000, 70000};
    a.writeInt8Array(5, bytes, 2);
    a.writeInt32Array(6, words, 2);
    int8_t b[2];
    int32_t w[2];
    EXPECT_TRUE(a.readInt8Array(5, b, 0, 0));
    EXPECT_TRUE(a.readInt32Array(6, w, 0, 0));
    EXPECT_EQ(b[0], -1);
    EXPECT_EQ(w[0], -70000);
}

TEST(Y4ArchiveTest, ArchiveInsideAStreamUsesAbsolutePositions) {
    Y4MemoryStream s(16, true);
    // Eight filler bytes place the archive at offset 8, and every stored offset counts from the
    // stream's start.
    s.fill(0xee, 8);
    Y4Archive a;
    a.open(s, true);
    a.writeUInt8(1, 1);
    EXPECT_EQ(s.buffer()[8 + 26], 38);  // root header at 28, its first child at 38
    // open starts from the stream's current position, so the reader must be opened at 8 as well.
    s.seek(8);
    Y4Archive reader;
    reader.open(s, false);
    uint8_t v = 0;
    EXPECT_TRUE(reader.readUInt8(1, v));
    EXPECT_EQ(v, 1);
}

TEST(Y4ArchiveTest, SwappingFieldWiseStreamReversesValuesAndHeaders) {
    Y4MemoryStream s(16, true);
    s.setSwapsBytes(true);
    s.setFieldWise(true);
    Y4Archive a;
    a.open(s, true);
    // With both flags set, each header field is stored byte-reversed, so the new archive's fourth
    // byte, 0x63, comes first.
    EXPECT_EQ(s.buffer()[0], 0x63);
    a.writeUInt32(1, 0x01020304);
    EXPECT_EQ(s.buffer()[29], 30);  // first child, big-endian
    // The UINT32 payload starts at 40 with its high byte, 0x01.
    EXPECT_EQ(s.buffer()[40], 1);
    const uint16_t arr[] = {0x0102};
    a.writeUInt16Array(2, arr, 1);
    Y4Archive reader;
    s.seek(0);
    // Reading through the same swapping stream turns both the leaf and the array element back into
    // their written values.
    reader.open(s, false);
    uint32_t v = 0;
    EXPECT_TRUE(reader.readUInt32(1, v));
    EXPECT_EQ(v, 0x01020304u);
    uint16_t back = 0;
    EXPECT_TRUE(reader.readUInt16Array(2, &back, 0, 0));
    EXPECT_EQ(back, 0x0102);
}

namespace {

// A stream that is no memory stream, so the archive goes through the stream's own calls.
class VectorStream : public Y4Stream {
public:
    std::vector<uint8_t> bytes;
    uint32_t at = 0;
    bool isValid() const override { return true; }
    uint32_t size() const override { return static_cast<uint32_t>(bytes.size()); }
    uint32_t position() const override { return at; }
    void seek(uint32_t position) override { at = position; }
    uint32_t read(void* buffer, uint32_t n) override {
        // Clamps n to the bytes left after at, so a read at or past the end returns 0.
        n = std::min<uint32_t>(n, size() > at ? size() - at : 0);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
    uint32_t write(const void* buffer, uint32_t n) override {
        // Writing past the end grows the vector, and resize zero-fills any gap before at.
        if (bytes.size() < at + n) bytes.resize(at + n);
        std::memcpy(bytes.data() + at, buffer, n);
        at += n;
        return n;
    }
    uint32_t fill(uint8_t byte, uint32_t n) override {
        if (bytes.size() < at + n) bytes.resize(at + n);
        std::memset(bytes.data() + at, byte, n);
        at += n;
        return n;
    }
    void clear() override { bytes.clear(), at = 0; }
};

}  // namespace

TEST(Y4ArchiveTest, MemoryStreamsHoldTheBytesOtherStreamsAreWritten) {
    // The archive stores headers and leaves straight into a memory stream's buffer; any other stream gets them
    // through its write calls. Both must hold the same bytes, with and without swapping, new and rewritten.
    const std::vector<uint8_t> fixture = vantu::test::readHexFixture("archive/every-item.hex");
    Y4MemoryStream in = streamOf(fixture);
    Y4Archive reader;
    reader.open(in, false);
    Everything e;
    e.readFromArchive(reader);
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapping" : "little-endian");
        Y4MemoryStream memory(16, true);
        VectorStream other;
        memory.setSwapsBytes(swap);
        other.setSwapsBytes(swap);
        // Each stream gets a fresh archive that writes e twice. The second pass must only
        // overwrite what the first wrote.
        for (Y4Stream* s : {static_cast<Y4Stream*>(&memory), static_cast<Y4Stream*>(&other)}) {
            Y4Archive a;
            a.open(*s, true);
            e.writeToArchive(a);
            e.writeToArchive(a);  // in place
        }
        EXPECT_EQ(bytesOf(memory), other.bytes);
        // Only the unswapped output can match the little-endian fixture.
        if (!swap) {
            EXPECT_EQ(bytesOf(memory), fixture);
        }
    }
}

namespace {

// A memory stream of a derived class: the archive leaves its buffer alone and goes through its calls.
class CountingMemoryStream : public Y4MemoryStream {
public:
    CountingMemoryStream() : Y4MemoryStream(16, true) {}
    // Counts advance calls. The test below needs at least one, which shows the archive went
    // through the override.
    void advance(uint32_t n) override {
        ++advances;
        Y4MemoryStream::advance(n);
    }
    int advances = 0;
};

// Leaves, a binary, objects nested three deep and an object array in groups, then a leaf and a nested object
// rewritten in place and a new leaf behind them.
struct Deep : Y4Object {
    uint32_t count = 0;
    double scale = 0;
    char name[16] = {};
    Nested nested;
    std::vector<Element> elements;
    bool rewrite = false;
    ~Deep() override = default;
    void writeToArchive(Y4Archive& a) const override {
        a.writeUInt32(1, count);
        a.writeDouble(2, scale);
        a.writeBinary(3, name, sizeof name);
        a.writeObject(4, nested);
        a.writeObjects(5, elements.begin(), elements.end());
        // Rewrites item 1 in place with count + 1, so a count of 7 reads back as 8. It then
        // rewrites the nested object and adds item 6.
        if (rewrite) {
            a.writeUInt32(1, count + 1);
            a.writeObject(4, nested);
            a.writeInt8(6, -6);
        }
    }
    void readFromArchive(Y4Archive& a) override {
        a.readUInt32(1, count);
        a.readDouble(2, scale);
        a.readBinary(3, name, sizeof name);
        a.readObject(4, nested);
        // Sizes the vector from the stored count before readObjects fills it.
        elements.assign(a.readArrayCount(5), Element());
        a.readObjects(5, elements);
    }
};

}  // namespace

TEST(Y4ArchiveTest, NestedLevelsHoldTheSameBytesWhateverTheStream) {
    // A plain memory stream is written and read in its buffer, item by item at the end of each level; every other
    // stream through its calls. Both must hold the same bytes at every level and read back the same values.
    Deep d;
    d.count = 7;
    d.scale = 2.5;
    std::memcpy(d.name, "fifteen letters", 16);
    d.nested.value = 300;
    d.nested.inner.value = -9;
    // 600 elements need three groups of at most 255 each.
    d.elements.resize(600);
    // i * 3 wraps modulo 256 in uint8_t; for example, i = 100 stores 44.
    for (size_t i = 0; i < d.elements.size(); ++i) d.elements[i].value = static_cast<uint8_t>(i * 3);
    for (bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "appended");
        d.rewrite = rewrite;
        Y4MemoryStream plain(16, true);
        CountingMemoryStream derived;
        VectorStream other;
        for (Y4Stream* s :
             {static_cast<Y4Stream*>(&plain), static_cast<Y4Stream*>(&derived), static_cast<Y4Stream*>(&other)}) {
            s->fill(0xEE, 3);  // the archive starts behind other bytes
            Y4Archive a;
            a.open(*s, true);
            a.writeObject(1, d);
            a.writeUInt8(2, 2);
        }
        // The derived memory stream must match as well, even though the archive reaches it through
        // calls.
        EXPECT_EQ(bytesOf(plain), other.bytes);
        EXPECT_EQ(bytesOf(derived), other.bytes);
        EXPECT_GT(derived.advances, 0);

        for (Y4Stream* s : {static_cast<Y4Stream*>(&plain), static_cast<Y4Stream*>(&other)}) {
            // Each reader opens at 3, where the archive begins.
            s->seek(3);
            Y4Archive a;
            a.open(*s, false);
            Deep back;
            ASSERT_TRUE(a.readObject(1, back));
            EXPECT_EQ(back.count, rewrite ? 8u : 7u);
            EXPECT_EQ(back.scale, 2.5);
            EXPECT_EQ(std::memcmp(back.name, d.name, 16), 0);
            EXPECT_EQ(back.nested.value, 300);
            EXPECT_EQ(back.nested.inner.value, -9);
            ASSERT_EQ(back.elements.size(), 600u);
            for (size_t i = 0; i < back.elements.size(); ++i) ASSERT_EQ(back.elements[i].value, d.elements[i].value);
            uint8_t u8 = 0;
            EXPECT_TRUE(a.readUInt8(2, u8));
            EXPECT_EQ(u8, 2);
            // After readObject and the leaf read, the reader is back at the root level, which is
            // depth 1.
            EXPECT_EQ(a.depth(), 1);
        }
    }
}

namespace {

// Rewrites its first leaf in place after writing it, then adds a second one.
struct Rewriting : Y4Object {
    ~Rewriting() override = default;
    void writeToArchive(Y4Archive& a) const override {
        a.writeInt32(1, 1);
        a.writeInt32(1, 2);
        a.writeInt32(2, 3);
    }
    void readFromArchive(Y4Archive&) override {}
};

struct EventRecorder : Y4Archive::Listener {
    std::vector<std::pair<char, int>> events;
    void itemAdded(Y4Archive&, uint8_t id) override { events.push_back({'+', id}); }
    void itemUpdated(Y4Archive&, uint8_t id) override { events.push_back({'=', id}); }
};

// Appends, then what may come after appends made in place: lookups of them, rewrites in place (here and deeper down,
// below PATHs that got their first child in place), ids lower than those written, PATHs left and entered again, a
// listener set and unset within a level, the lowest and highest ids. Returns what was read back on the way.
std::vector<int64_t> appendAndLookUp(Y4Archive& a, EventRecorder& recorder) {
    std::vector<int64_t> seen;
    uint8_t u8 = 0;
    uint8_t type = 0;
    uint32_t size = 0;
    a.writeUInt32(1, 100);
    a.writeUInt8(3, 3);
    a.writeInt16(5, -5);
    // findItem's result, true here, goes into seen as 1.
    seen.push_back(a.findItem(3, Y4Archive::UINT8, 1));
    seen.push_back(a.readUInt8(3, u8) ? u8 : -1);
    a.writeUInt8(3, 33);  // in place
    a.writeUInt8(2, 2);   // lower than the ids before it
    a.writeUInt8(7, 7);
    a.addPath(9);
    a.pathInto(9);
    a.writeUInt8(1, 91);
    a.writeObject(3, Rewriting());  // a rewrite two levels below the root's and PATH 9's first children
    a.writeUInt8(4, 94);
    a.leavePath();
    a.pathInto(9);
    seen.push_back(a.readUInt8(1, u8) ? u8 : -1);
    seen.push_back(a.readUInt8(4, u8) ? u8 : -1);
    a.leavePath();

    // With the listener set, this yields: item 10 added, the object's inner item 1 and then item
    // 11 added, and item 10 updated.
    a.setListener(&recorder);
    a.writeUInt8(10, 10);
    a.writeObject(11, Inner());
    a.writeUInt8(10, 11);
    a.setListener(nullptr);
    // No events while the listener is null. Inside PATH 13, only item 2, written after the
    // listener is set again, is reported.
    a.writeUInt8(12, 12);
    a.addPath(13);
    a.pathInto(13);
    a.writeUInt8(1, 1);
    a.setListener(&recorder);
    a.writeUInt8(2, 2);
    a.leavePath();
    a.setListener(nullptr);
    // Encodes type and size as type * 1000 + size, so UINT8 item 12 gives UINT8 * 1000 + 1.
    seen.push_back(a.itemInfo(12, &type, &size) ? type * 1000 + size : -1);
    // INT16 item 5 stores 2 bytes.
    seen.push_back(a.readDataSize(5));

    // PATH 14 is entered once while empty, then gains its first child on a second entry.
    a.addPath(14);
    a.pathInto(14);
    a.leavePath();
    a.pathInto(14);
    a.writeUInt8(1, 141);
    a.leavePath();
    a.pathInto(14);
    seen.push_back(a.readUInt8(1, u8) ? u8 : -1);
    a.leavePath();

    a.addPath(15);
    a.pathInto(15);
    // Ids 0 and 255 are both valid, and each is rewritten once in place.
    a.writeUInt8(0, 0);
    a.writeUInt8(255, 255);
    a.writeUInt8(255, 254);
    a.writeUInt8(0, 1);
    a.leavePath();
    return seen;
}

}  // namespace

TEST(Y4ArchiveTest, AppendsInPlaceAreFoundByLookupsRewritesAndListenersAfterThem) {
    // Appends to a plain memory stream go in place without entering the chain's index; lookups, rewrites, lower ids
    // and listeners that come after them must find and link every item where the calls of other streams put them.
    EventRecorder plainEvents, otherEvents;
    Y4MemoryStream plain(16, true);
    VectorStream other;
    std::vector<int64_t> plainSeen, otherSeen;
    {
        Y4Archive a;
        a.open(plain, true);
        plainSeen = appendAndLookUp(a, plainEvents);
    }
    {
        Y4Archive a;
        a.open(other, true);
        otherSeen = appendAndLookUp(a, otherEvents);
    }
    EXPECT_EQ(bytesOf(plain), other.bytes);
    EXPECT_EQ(plainSeen, otherSeen);
    // Expected values in order: findItem true, 3 before the rewrite, 91 and 94 from PATH 9, item
    // 12's encoded type and size, item 5's 2 bytes, and 141 from PATH 14.
    EXPECT_EQ(plainSeen, (std::vector<int64_t>{1, 3, 91, 94, Y4Archive::UINT8 * 1000 + 1, 2, 141}));
    EXPECT_EQ(plainEvents.events, otherEvents.events);
    EXPECT_EQ(plainEvents.events,
              (std::vector<std::pair<char, int>>{{'+', 10}, {'+', 1}, {'+', 11}, {'=', 10}, {'+', 2}}));

    // A fresh reader finds every item.
    plain.seek(0);
    // A fresh reader follows only the stored links, so it shows whether the in-place appends were
    // linked into the chains.
    Y4Archive b;
    b.open(plain, false);
    uint8_t u8 = 0;
    int32_t i32 = 0;
    EXPECT_TRUE(b.readUInt8(3, u8));
    EXPECT_EQ(u8, 33);
    EXPECT_TRUE(b.readUInt8(2, u8));
    EXPECT_EQ(u8, 2);
    EXPECT_TRUE(b.readUInt8(12, u8));
    b.pathInto(9);
    EXPECT_TRUE(b.readUInt8(4, u8));
    EXPECT_EQ(u8, 94);
    b.pathInto(3);
    EXPECT_TRUE(b.readInt32(1, i32));
    EXPECT_EQ(i32, 2);
    EXPECT_TRUE(b.readInt32(2, i32));
    EXPECT_EQ(i32, 3);
    b.leavePath();
    b.leavePath();
    b.pathInto(15);
    EXPECT_TRUE(b.readUInt8(255, u8));
    EXPECT_EQ(u8, 254);
    EXPECT_TRUE(b.readUInt8(0, u8));
    EXPECT_EQ(u8, 1);
}

TEST(Y4ArchiveTest, ObjectArraysUseGroupsFrom255Elements) {
    for (uint32_t n : {0u, 1u, 254u, 255u, 600u}) {
        SCOPED_TRACE(n);
        std::vector<Element> written(n);
        for (uint32_t i = 0; i < n; ++i) written[i].value = static_cast<uint8_t>(i * 7);
        Y4MemoryStream s(256, true);
        Y4Archive a;
        a.open(s, true);
        a.writeObjects(9, written.begin(), written.end());

        a.pathInto(9);
        if (n >= 255) {
            // Element ids start at 2, after the count at id 1. From 255 elements on, they are
            // split into groups of 255 under ids 2, 3 and so on. For n = 600, (599 / 255) = 2
            // gives lastGroup 4, holding 600 - 2 * 255 = 90. For n = 255, lastGroup is 2 and holds
            // all 255.
            const uint32_t lastGroup = 2 + (n - 1) / 255;
            uint32_t inLast = 0;
            a.pathInto(static_cast<uint8_t>(lastGroup));
            for (uint32_t id = 1; id <= 255; ++id) inLast += a.findItem(static_cast<uint8_t>(id), Y4Archive::PATH, 0);
            a.leavePath();
            EXPECT_EQ(inLast, n - (lastGroup - 2) * 255);
            EXPECT_FALSE(a.findItem(static_cast<uint8_t>(lastGroup + 1), Y4Archive::PATH, 0));
        } else if (n != 0) {
            // Below 255 elements, each sits directly under ids 2 to n + 1.
            EXPECT_TRUE(a.findItem(static_cast<uint8_t>(n + 1), Y4Archive::PATH, 0));
            EXPECT_FALSE(a.findItem(static_cast<uint8_t>(n + 2), Y4Archive::PATH, 0));
        }
        a.leavePath();

        std::vector<Element> read(a.readArrayCount(9));
        ASSERT_EQ(read.size(), n);
        EXPECT_TRUE(a.readObjects(9, read));
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(read[i].value, written[i].value);
        if (n > 300) {
            std::vector<Element> part(3);
            // Elements 253 to 255 straddle the first two groups. part[2] is element 255, the first
            // of the second group.
            EXPECT_TRUE(a.readObjects(9, part, 253, 3));
            EXPECT_EQ(part[2].value, written[255].value);
        }
    }
}

TEST(Y4ArchiveTest, ListenerHearsAddedAndUpdatedItems) {
    struct Recorder : Y4Archive::Listener {
        std::vector<std::pair<char, int>> events;
        void itemAdded(Y4Archive&, uint8_t id) override { events.push_back({'+', id}); }
        void itemUpdated(Y4Archive&, uint8_t id) override { events.push_back({'=', id}); }
    } recorder;
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    a.setListener(&recorder);
    a.writeUInt8(1, 1);
    a.writeUInt8(1, 2);
    Inner inner;
    a.writeObject(2, inner);
    a.writeObject(2, inner);
    // An object write reports its inner items before its own id, and a repeated object write
    // reports each of them as updated.
    EXPECT_EQ(recorder.events,
              (std::vector<std::pair<char, int>>{{'+', 1}, {'=', 1}, {'+', 1}, {'+', 2}, {'=', 1}, {'=', 2}}));
}

TEST(Y4ArchiveTest, WritesAfterRewritesAndReentriesLinkWhereAFreshReadFindsThem) {
    // The writer remembers each PATH's chain; writes in place, PATHs left and entered again, and a PATH that gains
    // its first child while it is its parent's last item must leave a chain that a fresh reader follows.
    for (bool fieldWise : {false, true}) {
        Y4MemoryStream s(64, true);
        s.setFieldWise(fieldWise);
        Y4Archive a;
        a.open(s, true);
        a.writeUInt32(1, 10);
        a.addPath(2);
        a.pathInto(2);
        a.writeUInt8(1, 20);
        a.leavePath();
        a.addPath(3);  // the root's last item, still without children
        a.pathInto(3);
        a.writeUInt16(7, 30);  // its first child rewrites its header
        a.leavePath();
        a.writeInt32(4, -40);  // linked after PATH 3, whose header changed meanwhile
        a.writeUInt32(1, 11);  // in place
        a.pathInto(2);
        a.writeUInt8(1, 21);  // in place
        a.writeUInt8(2, 22);
        a.leavePath();
        a.writeFloat(5, 5.5f);
        a.pathInto(3);
        a.writeUInt16(8, 31);
        a.leavePath();

        // Two separate fresh readers must each find every item, with the same values.
        for (int pass = 0; pass < 2; ++pass) {
            s.seek(0);
            Y4Archive b;
            b.open(s, false);
            uint32_t u32 = 0;
            int32_t i32 = 0;
            float f = 0;
            EXPECT_TRUE(b.readUInt32(1, u32));
            EXPECT_EQ(u32, 11u);
            EXPECT_TRUE(b.readInt32(4, i32));
            EXPECT_EQ(i32, -40);
            EXPECT_TRUE(b.readFloat(5, f));
            EXPECT_EQ(f, 5.5f);
            b.pathInto(2);
            uint8_t u8 = 0;
            EXPECT_TRUE(b.readUInt8(1, u8));
            EXPECT_EQ(u8, 21);
            EXPECT_TRUE(b.readUInt8(2, u8));
            EXPECT_EQ(u8, 22);
            b.leavePath();
            b.pathInto(3);
            uint16_t u16 = 0;
            EXPECT_TRUE(b.readUInt16(7, u16));
            EXPECT_EQ(u16, 30);
            EXPECT_TRUE(b.readUInt16(8, u16));
            EXPECT_EQ(u16, 31);
            // There is no item 9 in PATH 3 and no item 6 at the root, so the chains end where the
            // writes did.
            EXPECT_FALSE(b.readUInt16(9, u16));
            b.leavePath();
            EXPECT_FALSE(b.readUInt8(6, u8));
        }
    }
}

TEST(Y4ArchiveTest, ObjectArraysHoldAtMostWhatGroupIdsReach) {
    // Room for far more item headers than the count, so only the group-id bound refuses it.
    Y4MemoryStream s(16, true);
    Y4Archive a;
    a.open(s, true);
    const std::vector<uint8_t> padding(700000, 0);
    a.writeBinary(1, padding.data(), static_cast<uint32_t>(padding.size()));
    a.addPath(2);
    a.pathInto(2);
    // A bare count item in PATH 2 stands for an object array one element beyond kMaxObjects.
    a.writeUInt32(1, Y4Archive::kMaxObjects + 1);
    a.leavePath();
    // kMaxObjects itself is accepted, so the bound is inclusive.
    EXPECT_NO_THROW(a.checkObjectCount(Y4Archive::kMaxObjects));
    std::vector<std::shared_ptr<Y4String>> elements;
    try {
        // readObjects refuses the count as damage before filling the empty vector.
        a.readObjects(2, elements);
        FAIL() << "count accepted";
    } catch (const Y4Exception& e) {
        EXPECT_EQ(e.code(), Y4Archive::kDamaged);
    }
}
