#pragma once

#include <cstddef>
#include <cstdint>

namespace Zorv::moru {

// A heap block with 32-byte aligned data. Block layout: a 32-bit count, a gap of 1 to 32 bytes whose last byte
// holds the gap's length, then the data.
class primitive_buf {
public:
    static constexpr std::uint32_t kMaxCount = 0x7fffffdb;

    primitive_buf() = default;
    ~primitive_buf() { release(); }
    primitive_buf(const primitive_buf&) = delete;
    primitive_buf& operator=(const primitive_buf&) = delete;

    bool allocate(std::uint32_t count);
    void release();

    std::uint8_t* data() const { return data_; }
    std::uint32_t count() const { return count_; }
    std::uint32_t capacity() const { return capacity_; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
    std::uintptr_t spare_ = 0;
};

}  // namespace Zorv::moru
