/*
 * Keeps a byte buffer with a capacity, a data size and a position: writes move the position and
 * raise the size when they pass it, while reads check only against the capacity. Growth goes
 * through grow, which rounds the request up by whole blocks, caps it at the maximum, and either
 * reallocs an owned heap buffer or allocates a new one and copies. Buffers come from calloc or an
 * installed allocator and are freed only when the stream owns them. The archive and stream forms
 * store the data size followed by that many bytes.
 */
#include "Y4Foundation/Y4MemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"

namespace Zorv {

namespace {

// Exception ranges are int32, so a 64-bit end past INT32_MAX is shown as INT32_MAX.
int32_t clampToInt32(uint64_t value) {
    return value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(value);
}

}  // namespace

Y4MemoryStream::Y4MemoryStream() = default;

Y4MemoryStream::Y4MemoryStream(uint32_t initialCapacity, bool growable, uint32_t maximumCapacity) {
    init(initialCapacity, growable, maximumCapacity);
}

Y4MemoryStream::Y4MemoryStream(const Y4MemoryStream& other) : Y4Stream(other) { *this = other; }

Y4MemoryStream::~Y4MemoryStream() { releaseBuffer(); }

uint8_t* Y4MemoryStream::allocate(uint32_t size) const {
    // calloc gets at least 1 byte so that a zero capacity still gives a non-null buffer; a buffer
    // from an installed allocator is zeroed after.
    if (_allocate == nullptr) return static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    uint8_t* buffer = _allocate(size);
    if (buffer != nullptr) std::memset(buffer, 0, size);
    return buffer;
}

void Y4MemoryStream::releaseBuffer() {
    // An attached buffer is only forgotten, never freed.
    if (_buffer != nullptr && _owned) {
        if (_release != nullptr) {
            _release(_buffer);
        } else {
            std::free(_buffer);
        }
    }
    _buffer = nullptr;
    _owned = false;
}

void Y4MemoryStream::init(uint32_t initialCapacity, bool growable, uint32_t maximumCapacity) {
    uint8_t* buffer = allocate(initialCapacity);
    // Allocating before releasing leaves the old buffer in place when the allocation fails and the
    // exception is thrown.
    if (buffer == nullptr) throw Y4BadAllocException(u"Y4MemoryStream::init()", initialCapacity);
    // A buffer owned before would otherwise be lost.
    releaseBuffer();
    _buffer = buffer;
    _owned = true;
    _capacity = initialCapacity;
    _size = 0;
    _position = 0;
    // The first capacity becomes the growth step: init(32, true) grows to 64, 96 and so on, and
    // init(0, true) gives block 0, which never grows.
    _blockSize = initialCapacity;
    _growable = growable;
    _maximumCapacity = maximumCapacity;
}

void Y4MemoryStream::attach(uint8_t* buffer, uint32_t capacity, uint32_t size) {
    releaseBuffer();
    _buffer = buffer;
    _owned = false;
    _capacity = capacity;
    // A size beyond the capacity is cut to the capacity.
    _size = size < capacity ? size : capacity;
    _position = 0;
    // Block size 0 makes grow throw, so an attached buffer is never grown or replaced.
    _blockSize = 0;
    _growable = false;
    _maximumCapacity = 0;
}

void Y4MemoryStream::setAllocator(Allocate allocate, Release release) {
    _allocate = allocate;
    _release = release;
}

Y4MemoryStream& Y4MemoryStream::operator=(const Y4MemoryStream& other) {
    if (this == &other) {
        _position = 0;
        return *this;
    }
    releaseBuffer();
    _capacity = 0;
    _blockSize = 0;
    _growable = false;
    _maximumCapacity = 0;
    // An owned buffer is copied whole (its capacity, not just its size) into a buffer from this
    // stream's own allocator; an attached one is shared, both streams pointing at the same bytes.
    if (other._owned) {
        init(other._capacity, other._growable, other._maximumCapacity);
        // init set the block to the capacity; the source's block is put back so that growth steps
        // match.
        _blockSize = other._blockSize;
        if (other._capacity != 0) std::memcpy(_buffer, other._buffer, other._capacity);
    } else {
        _buffer = other._buffer;
        _capacity = other._capacity;
    }
    _size = other._size;
    _position = 0;
    return *this;
}

uint32_t Y4MemoryStream::read(void* buffer, uint32_t n) {
    const uint64_t end = static_cast<uint64_t>(_position) + n;
    // end is 64-bit so position + n cannot wrap; with capacity 32, position 30 and n 4, end 34
    // throws with the range {0, 31, 34}.
    if (end > _capacity) {
        throw Y4RangeException(u"MemoryStream", {0, static_cast<int32_t>(_capacity) - 1, clampToInt32(end)});
    }
    if (n != 0) std::memcpy(buffer, _buffer + _position, n);
    _position += n;
    return n;
}

uint32_t Y4MemoryStream::writeGrowing(const void* buffer, uint32_t n) {
    // The write goes at the position, which a seek may have put past the size; passing it as from
    // keeps the new bytes below it zeroed.
    grow(static_cast<uint64_t>(_position) + n, _position);
    if (n != 0) std::memcpy(_buffer + _position, buffer, n);
    advance(n);
    return n;
}

uint32_t Y4MemoryStream::fill(uint8_t byte, uint32_t n) {
    // Grows and writes like writeGrowing, but sets n copies of byte.
    grow(static_cast<uint64_t>(_position) + n, _position);
    if (n != 0) std::memset(_buffer + _position, byte, n);
    advance(n);
    return n;
}

void Y4MemoryStream::clear() {
    // The buffer and capacity stay, and the old bytes remain in them.
    _size = 0;
    _position = 0;
}

void Y4MemoryStream::reallocIfNeeded(uint64_t needed) {
    // Passing needed as from makes every new byte read as 0; a need beyond 32 bits passes 0, and
    // grow throws for it anyway.
    grow(needed, needed > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(needed));
}

void Y4MemoryStream::grow(uint64_t needed, uint32_t from) {
    if (_capacity >= needed) return;
    // Throws for a stream over an attached buffer, one that is not growable, and a need that does
    // not fit 32 bits.
    if (_blockSize == 0 || !_growable || needed > std::numeric_limits<uint32_t>::max()) {
        throw Y4RangeException(u"MemoryStream::reallocIfNeeded()",
                               {0, static_cast<int32_t>(_capacity) - 1, clampToInt32(needed)});
    }
    // Rounds up by whole blocks past needed: block 32 with needed 40 gives 64, and needed 64 gives
    // 96, one block more than an exact fit.
    uint64_t newCapacity = static_cast<uint64_t>(_blockSize) * (needed / _blockSize + 1);
    if (newCapacity > std::numeric_limits<uint32_t>::max()) newCapacity = std::numeric_limits<uint32_t>::max();
    // The maximum caps the rounded capacity and throws only when it falls short of needed: block
    // 32, maximum 50, needed 40 gives 50.
    if (_maximumCapacity != 0 && _maximumCapacity < newCapacity) {
        if (_maximumCapacity < needed) {
            throw Y4RangeException(u"MemoryStream::reallocIfNeeded()",
                                   {0, static_cast<int32_t>(_maximumCapacity) - 1, clampToInt32(needed)});
        }
        newCapacity = _maximumCapacity;
    }
    // realloc is used only for an owned buffer on the default heap; every other case allocates,
    // copies and releases.
    if (_allocate == nullptr && _release == nullptr && _owned) {
        // A heap buffer grows in place where it can; a large one moves by remapping its pages, not by copying.
        auto* buffer = static_cast<uint8_t*>(std::realloc(_buffer, newCapacity));
        if (buffer == nullptr) {
            throw Y4BadAllocException(u"Y4MemoryStream::reallocIfNeeded()", static_cast<uint32_t>(newCapacity));
        }
        // New bytes read as 0, but for those the caller is about to write.
        if (from > _capacity) std::memset(buffer + _capacity, 0, from - _capacity);
        // Bytes past needed are zeroed; those from from up to needed are left for the caller's
        // write.
        std::memset(buffer + needed, 0, newCapacity - needed);
        _buffer = buffer;
        _capacity = static_cast<uint32_t>(newCapacity);
        return;
    }
    // allocate returns the new buffer zeroed, and the old capacity's bytes are copied over its
    // start.
    uint8_t* buffer = allocate(static_cast<uint32_t>(newCapacity));
    if (buffer == nullptr) {
        throw Y4BadAllocException(u"Y4MemoryStream::reallocIfNeeded()", static_cast<uint32_t>(newCapacity));
    }
    if (_capacity != 0) std::memcpy(buffer, _buffer, _capacity);
    // releaseBuffer clears _owned, so ownership of the new buffer is set after it.
    releaseBuffer();
    _buffer = buffer;
    _owned = true;
    _capacity = static_cast<uint32_t>(newCapacity);
}

void Y4MemoryStream::writeToArchive(Y4Archive& archive) const {
    // Only the data size and its bytes go out; capacity, block size and position do not.
    archive.writeUInt32(1, _size);
    archive.writeBinary(2, _buffer, _size);
}

void Y4MemoryStream::readFromArchive(Y4Archive& archive) {
    uint32_t count = 0;
    archive.readUInt32(1, count);
    // The stored bytes are checked against the archive's stream before room is made for them.
    const bool present = archive.findItem(2, Y4Archive::BINARY, count);
    if (!present && count > archive.stream()->size()) {
        throw Y4Exception(u"Y4Archive::findItem()", Y4Archive::kDamaged);
    }
    // Room counts from the current position while the bytes land at the buffer's start, so a
    // position of 0 makes the room exact.
    reallocIfNeeded(static_cast<uint64_t>(count) + _position);
    // A count of 0 with no item 2 passes the check above and leaves an empty stream.
    if (present) archive.readBinary(2, _buffer, count);
    _size = count;
    _position = 0;
}

void Y4MemoryStream::writeToStream(Y4Stream& stream) const {
    stream.writeUInt32(_size);
    stream.write(_buffer, _size);
}

void Y4MemoryStream::readFromStream(Y4Stream& stream) {
    const uint32_t count = stream.readUInt32();
    // A damaged size cannot ask for more than the source still holds: count 1000 with 10 bytes
    // left throws with the range {0, 9, 1000}.
    if (count > stream.available()) {
        throw Y4RangeException(u"MemoryStream", {0, static_cast<int32_t>(stream.available()) - 1,
                                                 clampToInt32(static_cast<uint64_t>(count))});
    }
    reallocIfNeeded(static_cast<uint64_t>(count) + _position);
    stream.read(_buffer, count);
    _size = count;
    // Rewound so that the loaded bytes read from the start.
    _position = 0;
}

}  // namespace Zorv
