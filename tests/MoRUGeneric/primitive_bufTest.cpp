/*
 * Checks how primitive_buf lays out its block. A zero or too-large count fails and leaves no data.
 * A good count gives data aligned to 32 bytes, preceded by a one-byte gap and, before the gap, the
 * stored count. The last test reallocates and then releases twice.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MoRUGeneric/primitive_buf.h"

namespace Zorv::moru {
namespace {

TEST(primitive_bufTest, ZeroCountFailsAndLeavesEverythingEmpty) {
    primitive_buf buf;
    ASSERT_TRUE(buf.allocate(8));
    // The failed allocate also drops the earlier 8-byte block, so data, count and capacity all
    // read as empty.
    EXPECT_FALSE(buf.allocate(0));
    EXPECT_EQ(buf.data(), nullptr);
    EXPECT_EQ(buf.count(), 0u);
    EXPECT_EQ(buf.capacity(), 0u);
}

TEST(primitive_bufTest, TooLargeCountFails) {
    primitive_buf buf;
    EXPECT_FALSE(buf.allocate(primitive_buf::kMaxCount + 1));
    EXPECT_EQ(buf.data(), nullptr);
    EXPECT_EQ(buf.count(), 0u);
}

TEST(primitive_bufTest, DataIsAlignedAndBlockHeaderHoldsCountAndGap) {
    for (std::uint32_t count : {1u, 5u, 31u, 32u, 33u, 4096u}) {
        primitive_buf buf;
        ASSERT_TRUE(buf.allocate(count));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buf.data()) % 32, 0u) << count;
        EXPECT_EQ(buf.count(), count);
        EXPECT_EQ(buf.capacity(), count);
        // The byte just before the data holds the distance back to the header; with 32-byte
        // alignment it lies between 1 and 32.
        std::uint8_t gap = buf.data()[-1];
        EXPECT_GE(gap, 1);
        EXPECT_LE(gap, 32);
        std::uint32_t stored = 0;
        // The count is in the four bytes just before the gap; for example, a gap of 5 puts it at
        // data minus 9.
        std::memcpy(&stored, buf.data() - gap - sizeof stored, sizeof stored);
        EXPECT_EQ(stored, count);
        std::memset(buf.data(), 0xAB, count);  // the whole data area is usable (ASan checks the bounds)
    }
}

TEST(primitive_bufTest, ReallocateAndReleaseFreeTheOldBlock) {
    primitive_buf buf;
    ASSERT_TRUE(buf.allocate(100));
    ASSERT_TRUE(buf.allocate(200));
    EXPECT_EQ(buf.count(), 200u);
    buf.release();
    EXPECT_EQ(buf.data(), nullptr);
    // A second release on a buffer that is already empty is allowed.
    buf.release();
}

}  // namespace
}  // namespace Zorv::moru
