#pragma once

#include <cstdint>
#include <cstring>

#include "Y4Foundation/Y4Stream.h"

namespace Zorv {

// A growable byte buffer. The buffer grows in steps of its block size up to an optional maximum; a stream over an
// external buffer (block size 0) neither grows nor releases it. Bytes that no write has set read as 0.
class Y4MemoryStream : public Y4Stream {
public:
    using Allocate = uint8_t* (*)(uint32_t size);
    using Release = void (*)(uint8_t* buffer);

    Y4MemoryStream();
    Y4MemoryStream(uint32_t initialCapacity, bool growable, uint32_t maximumCapacity = 0);
    Y4MemoryStream(const Y4MemoryStream& other);
    Y4MemoryStream& operator=(const Y4MemoryStream& other);
    ~Y4MemoryStream() override;

    // Throws Y4BadAllocException "Y4MemoryStream::init()" when the buffer cannot be had.
    void init(uint32_t initialCapacity, bool growable, uint32_t maximumCapacity = 0);
    // Works on a buffer that the caller owns and keeps alive: capacity bytes, of which size hold data.
    void attach(uint8_t* buffer, uint32_t capacity, uint32_t size = 0);
    // Where buffers come from; null means the heap.
    void setAllocator(Allocate allocate, Release release);

    bool isValid() const override { return _buffer != nullptr; }
    uint32_t size() const override { return _size; }
    uint32_t position() const override { return _position; }
    void seek(uint32_t position) override { _position = position; }
    // Throws Y4RangeException "MemoryStream" when the read passes the capacity.
    uint32_t read(void* buffer, uint32_t n) override;
    // Inline while the bytes fit: small writes are the common case and cost a copy, not a call.
    uint32_t write(const void* buffer, uint32_t n) override {
        if (n == 0 || static_cast<uint64_t>(_position) + n > _capacity) return writeGrowing(buffer, n);
        std::memcpy(_buffer + _position, buffer, n);
        advance(n);
        return n;
    }
    uint32_t fill(uint8_t byte, uint32_t n) override;
    void clear() override;
    // position += n; the size follows the position when it passes it.
    virtual void advance(uint32_t n) {
        _position += n;
        if (_size < _position) _size = _position;
    }

    // Makes room for needed bytes; throws Y4RangeException "MemoryStream::reallocIfNeeded()" when the stream may not
    // grow that far and Y4BadAllocException "Y4MemoryStream::reallocIfNeeded()" when memory runs out.
    void reallocIfNeeded(uint64_t needed);
    // Room for n bytes at the position, which then moves past them as a write of n bytes would move it; the caller
    // stores the bytes. Lets a writer of small fields store them in place rather than through a copy.
    uint8_t* claim(uint32_t n) {
        const uint64_t end = static_cast<uint64_t>(_position) + n;
        if (end > _capacity) grow(end, _position);
        uint8_t* at = _buffer + _position;
        advance(n);
        return at;
    }
    // Room for n bytes at the end of the data, which the caller stores at once; the position does not move.
    uint8_t* append(uint32_t n) {
        const uint32_t at = _size;
        const uint64_t end = static_cast<uint64_t>(at) + n;
        if (end > _capacity) grow(end, at);
        _size = static_cast<uint32_t>(end);
        return _buffer + at;
    }

    uint8_t* buffer() { return _buffer; }
    const uint8_t* buffer() const { return _buffer; }
    uint32_t capacity() const { return _capacity; }
    uint32_t blockSize() const { return _blockSize; }
    bool isGrowable() const { return _growable; }
    uint32_t maximumCapacity() const { return _maximumCapacity; }

    // Archive form: item 1 UINT32 size, item 2 BINARY the data bytes. Stream form: 4-byte size, then the bytes.
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;

private:
    uint32_t writeGrowing(const void* buffer, uint32_t n);
    // reallocIfNeeded for a write of the bytes from `from` up to needed: those are not zero-filled first.
    void grow(uint64_t needed, uint32_t from);
    uint8_t* allocate(uint32_t size) const;
    void releaseBuffer();

    uint8_t* _buffer = nullptr;
    uint32_t _capacity = 0;
    uint32_t _size = 0;
    uint32_t _position = 0;
    uint32_t _blockSize = 0;
    bool _growable = false;
    uint32_t _maximumCapacity = 0;
    Allocate _allocate = nullptr;
    Release _release = nullptr;
    bool _owned = false;
};

}  // namespace Zorv
