/*
 * Allocates and frees a single malloc block, finding the block start again from the gap-length
 * byte stored just before the data.
 */
#include "MoRUGeneric/primitive_buf.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "MoRUGeneric/console_logger.h"

namespace Zorv::moru {

namespace {
constexpr std::uintptr_t kAlign = 32;
constexpr std::size_t kOverhead = sizeof(std::uint32_t) + kAlign;
}  // namespace

bool primitive_buf::allocate(std::uint32_t count) {
    release();
    if (count == 0) {
        MORU_ASSERT_REPORT(4, "count != 0");
        return false;
    }
    // kMaxCount plus the 36 overhead bytes equals 0x7fffffff, so the malloc size stays within
    // that.
    if (count > kMaxCount) return false;
    auto* block = static_cast<std::uint8_t*>(std::malloc(count + kOverhead));
    if (!block) return false;
    std::memcpy(block, &count, sizeof count);
    auto afterCount = reinterpret_cast<std::uintptr_t>(block) + sizeof count;
    // The first boundary at least one byte after the count word, so the gap's length byte always fits.
    std::uintptr_t aligned = (afterCount + kAlign) & ~(kAlign - 1);
    auto* data = reinterpret_cast<std::uint8_t*>(aligned);
    data[-1] = static_cast<std::uint8_t>(aligned - afterCount);
    data_ = data;
    count_ = count;
    capacity_ = count;
    spare_ = 0;
    return true;
}

void primitive_buf::release() {
    if (data_) {
        std::uint8_t gap = data_[-1];
        // Walking back over the gap and the count word reaches the pointer malloc returned.
        std::free(data_ - gap - sizeof(std::uint32_t));
    }
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    spare_ = 0;
}

}  // namespace Zorv::moru
