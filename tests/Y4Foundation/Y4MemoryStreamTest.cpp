/*
 * Checks the buffer rules of Y4MemoryStream. Growable streams enlarge capacity a whole block at a
 * time, up to an optional maximum. A write past the limit throws Y4RangeException carrying the
 * last allowed index and the needed end. Failed writes, appends and allocations leave the size,
 * capacity and data as they were. Reads are bounded by capacity rather than size, and the swap
 * flag reverses each value. Copies duplicate owned buffers but share attached ones, and both the
 * archive item form and the raw stream form restore the bytes. rangeOf turns a thrown range
 * exception into a comparable value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "tests/Y4Foundation/ArchiveFixtures.h"

using namespace Zorv;

namespace {

// A plain copy of a Y4RangeException's bounds, so a whole range can be compared in one EXPECT_EQ.
struct Range {
    int32_t lower, upper, value;
    bool operator==(const Range&) const = default;
};

// Runs the action and expects a range exception thrown from where. It returns that exception's
// range, or a default Range plus a test failure when nothing is thrown.
template <class F>
Range rangeOf(F action, const char16_t* where) {
    try {
        action();
    } catch (const Y4RangeException& e) {
        EXPECT_EQ(e.where(), Y4String(where));
        return {e.range().lower, e.range().upper, e.range().value};
    }
    ADD_FAILURE() << "no range exception";
    return {};
}

}  // namespace

TEST(Y4MemoryStreamTest, GrowsInBlocksUpToTheMaximum) {
    const std::vector<uint8_t> bytes(64, 0xab);
    Y4MemoryStream s(16, true);
    // With block size 16, 20 bytes need two blocks (32). The next 12 bytes fill them exactly, and
    // one more byte adds a third block (48).
    s.write(bytes.data(), 20);
    EXPECT_EQ(s.capacity(), 32u);
    s.write(bytes.data(), 12);
    EXPECT_EQ(s.capacity(), 32u);
    s.write(bytes.data(), 1);
    EXPECT_EQ(s.capacity(), 48u);
    EXPECT_EQ(s.size(), 33u);
    // Growing keeps the data and zero-fills the rest.
    EXPECT_EQ(s.buffer()[32], 0xab);
    // The bytes past the data, up to the capacity, are zero.
    EXPECT_EQ(s.buffer()[47], 0);

    Y4MemoryStream capped(16, true, 40);
    // With a maximum of 40, writing 41 bytes throws with upper 39 (the last allowed index) and
    // value 41 (the needed end), and nothing is written.
    EXPECT_EQ(rangeOf([&] { capped.write(bytes.data(), 41); }, u"MemoryStream::reallocIfNeeded()"), (Range{0, 39, 41}));
    EXPECT_EQ(capped.size(), 0u);
    capped.write(bytes.data(), 40);
    // Exactly 40 bytes fit, and the capacity is clamped to the maximum instead of rounding up to
    // 48.
    EXPECT_EQ(capped.capacity(), 40u);

    Y4MemoryStream fixed(8, false);
    // A non-growable stream's limit is its initial capacity of 8, so upper is 7.
    EXPECT_EQ(rangeOf([&] { fixed.write(bytes.data(), 9); }, u"MemoryStream::reallocIfNeeded()"), (Range{0, 7, 9}));
    Y4MemoryStream none;
    EXPECT_FALSE(none.isValid());
    // Without a buffer the capacity is 0, which gives upper -1.
    EXPECT_EQ(rangeOf([&] { none.writeUInt8(1); }, u"MemoryStream::reallocIfNeeded()"), (Range{0, -1, 1}));
}

TEST(Y4MemoryStreamTest, GrowingLargeBuffersKeepsEveryByteAndZeroFillsGaps) {
    // Blocks large enough that the heap moves the buffer by remapping; writes straddle every block boundary and a
    // seek past the end leaves a gap across one.
    constexpr uint32_t kBlock = 256 * 1024;
    Y4MemoryStream s(kBlock, true);
    std::vector<uint8_t> expected;
    std::vector<uint8_t> chunk(7777);
    // The 7777-byte chunks do not divide the block size, so writes cross block boundaries. The
    // loop ends once six blocks of data are written.
    for (uint32_t round = 0; expected.size() < 6 * kBlock; ++round) {
        // The pattern shifts each round and wraps in uint8_t, so a byte copied to the wrong place
        // shows up in the final compare.
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t(round * 31 + i);
        if (round == 40) {
            s.seek(s.position() + kBlock);
            expected.resize(expected.size() + kBlock, 0);
        }
        s.write(chunk.data(), uint32_t(chunk.size()));
        expected.insert(expected.end(), chunk.begin(), chunk.end());
        // Capacity is always the next block above the size; for example, exactly one block of data
        // already takes two blocks.
        EXPECT_EQ(s.capacity(), kBlock * (expected.size() / kBlock + 1));
    }
    ASSERT_EQ(s.size(), expected.size());
    EXPECT_EQ(std::memcmp(s.buffer(), expected.data(), expected.size()), 0);
    for (uint32_t i = s.size(); i < s.capacity(); ++i) ASSERT_EQ(s.buffer()[i], 0) << i;
}

TEST(Y4MemoryStreamTest, AppendsGoAtTheEndAndGrowLikeWrites) {
    // The room appended is the caller's to store; the bytes behind it still read as 0 and the position stays.
    Y4MemoryStream s(16, true, 48);
    s.fill(0x11, 5);
    s.seek(2);
    // append reserves 20 bytes after the 5 filled ones, not at position 2, and returns where they
    // start.
    uint8_t* room = s.append(20);
    ASSERT_EQ(room, s.buffer() + 5);
    std::memset(room, 0x22, 20);
    EXPECT_EQ(s.size(), 25u);
    EXPECT_EQ(s.position(), 2u);
    // 25 bytes need two 16-byte blocks.
    EXPECT_EQ(s.capacity(), 32u);
    room = s.append(16);
    std::memset(room, 0x33, 16);
    EXPECT_EQ(s.size(), 41u);
    // 41 bytes round up to 48, which is also the maximum.
    EXPECT_EQ(s.capacity(), 48u);
    for (uint32_t i = 0; i < s.capacity(); ++i) {
        const uint8_t expected = i < 5 ? 0x11 : i < 25 ? 0x22 : i < 41 ? 0x33 : 0;
        ASSERT_EQ(s.buffer()[i], expected) << i;
    }
    // 41 + 8 = 49 exceeds the maximum of 48, so the append throws and the size stays 41.
    EXPECT_EQ(rangeOf([&] { s.append(8); }, u"MemoryStream::reallocIfNeeded()"), (Range{0, 47, 49}));
    EXPECT_EQ(s.size(), 41u);
}

TEST(Y4MemoryStreamTest, ReadsAreCheckedAgainstTheCapacity) {
    Y4MemoryStream s(16, true);
    s.writeUInt32(7);
    // clear drops the size to 0 but keeps the 16-byte buffer.
    s.clear();
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_EQ(s.available(), 0u);
    uint8_t out[4];
    s.seek(8);
    s.read(out, 4);  // between size and capacity
    EXPECT_EQ(out[0], 0);
    s.seek(14);
    // Reading 4 bytes at position 14 needs an end of 18, which is past the capacity of 16. The
    // failed read leaves the position at 14.
    EXPECT_EQ(rangeOf([&] { s.read(out, 4); }, u"MemoryStream"), (Range{0, 15, 18}));
    EXPECT_EQ(s.position(), 14u);
    // A position far out must not wrap the check.
    s.seek(0xfffffffe);
    // In 32 bits, 0xfffffffe + 4 would come out as 2, yet the read is still refused.
    EXPECT_EQ(rangeOf([&] { s.read(out, 4); }, u"MemoryStream").lower, 0);
}

TEST(Y4MemoryStreamTest, SwapFlagReversesValuesAndElements) {
    Y4MemoryStream s(16, true);
    s.setSwapsBytes(true);
    s.writeUInt32(0x01020304);
    const uint16_t elements[] = {0x0102, 0x0304};
    s.writeUInt16Array(elements, 2);
    // With swapping on, each value is stored reversed from the plain order. The array is swapped
    // element by element, so the element order stays the same.
    const uint8_t swapped[] = {1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(s.buffer(), swapped, 8));
    s.seek(0);
    EXPECT_EQ(s.readUInt32(), 0x01020304u);
    uint16_t back[2];
    s.readUInt16Array(back, 2);
    EXPECT_EQ(back[1], 0x0304);

    Y4MemoryStream plain(16, true);
    plain.writeUInt32(0x01020304);
    // Without the flag, the lowest byte comes first on this host.
    EXPECT_EQ(plain.buffer()[0], 4);
}

TEST(Y4MemoryStreamTest, CopiesOwnedAndSharesExternalBuffers) {
    Y4MemoryStream s(8, true, 100);
    s.write("abcdefghij", 10);
    Y4MemoryStream copy;
    // Assigning from a stream with an owned buffer allocates a separate buffer of the same
    // capacity and starts at position 0.
    copy = s;
    EXPECT_EQ(copy.size(), 10u);
    EXPECT_EQ(copy.position(), 0u);
    EXPECT_EQ(copy.capacity(), s.capacity());
    EXPECT_NE(copy.buffer(), s.buffer());
    EXPECT_EQ(0, std::memcmp(copy.buffer(), "abcdefghij", 10));

    uint8_t external[4] = {1, 2, 3, 4};
    Y4MemoryStream view;
    view.attach(external, 4, 4);
    // A copy of an attached view points at the same external bytes and, like the view, cannot
    // grow.
    Y4MemoryStream alias(view);
    EXPECT_EQ(alias.buffer(), external);
    EXPECT_FALSE(alias.isGrowable());
    EXPECT_EQ(alias.readUInt8(), 1);
}

TEST(Y4MemoryStreamTest, AllocatorFailuresLeaveTheStreamUnchanged) {
    // The counter is static because the allocator hooks are plain function pointers and cannot
    // capture. It is reset before use.
    static int allocations = 0;
    struct Heap {
        // Only the first allocation succeeds, so init gets its buffer and the first attempt to
        // grow fails.
        static uint8_t* allocate(uint32_t size) { return ++allocations > 1 ? nullptr : new uint8_t[size]; }
        static void release(uint8_t* buffer) { delete[] buffer; }
    };
    allocations = 0;
    Y4MemoryStream s;
    s.setAllocator(&Heap::allocate, &Heap::release);
    s.init(4, true);
    s.writeUInt32(0x11223344);
    try {
        s.writeUInt8(1);
        FAIL();
    } catch (const Y4BadAllocException& e) {
        EXPECT_EQ(e.where(), Y4String(u"Y4MemoryStream::reallocIfNeeded()"));
        // Growing past 4 bytes asks for one more 4-byte block, which makes 8 bytes.
        EXPECT_EQ(e.allocSize(), 8u);
    }
    EXPECT_EQ(s.capacity(), 4u);
    EXPECT_EQ(s.size(), 4u);
    // The old buffer and its contents stay; 0x44 is the low byte of the value written first.
    EXPECT_EQ(s.buffer()[0], 0x44);
}

TEST(Y4MemoryStreamTest, SerializedFormsKeepTheBytes) {
    Y4MemoryStream data(8, true);
    data.write("payload!!", 9);

    Y4MemoryStream carrier(16, true);
    Y4Archive archive;
    archive.open(carrier, true);
    archive.writeObject(1, data);
    archive.addPath(2);

    Y4MemoryStream back(4, true);
    back.writeUInt8(0xff);
    // readObject replaces the earlier 0xff byte with the stored data and rewinds to position 0.
    EXPECT_TRUE(archive.readObject(1, back));
    EXPECT_EQ(back.size(), 9u);
    EXPECT_EQ(back.position(), 0u);
    EXPECT_EQ(0, std::memcmp(back.buffer(), "payload!!", 9));
    EXPECT_TRUE(archive.readObject(2, back));  // no item 1: empty
    EXPECT_EQ(back.size(), 0u);

    Y4MemoryStream target(16, true);
    target.setSwapsBytes(true);
    data.writeToStream(target);
    // The stream form starts with the data size, written through the target, so the target's swap
    // flag puts 9 in byte 3.
    EXPECT_EQ(target.buffer()[3], 9);  // size stored byte-reversed
    target.seek(0);
    Y4MemoryStream fromStream(4, true);
    fromStream.readFromStream(target);
    EXPECT_EQ(fromStream.size(), 9u);

    // A stored size past the source's end is refused before anything is allocated.
    Y4MemoryStream lying(16, true);
    // A size near 2^31 with nothing after it.
    lying.writeUInt32(0x7fffffff);
    lying.seek(0);
    EXPECT_THROW(fromStream.readFromStream(lying), Y4RangeException);
}
