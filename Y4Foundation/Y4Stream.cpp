/*
 * Typed reading and writing built on the subclass's raw read and write. Scalars go through a small
 * byte buffer that byteorder converts according to the swap flag, and floats travel as their bit
 * patterns. Arrays move as one block unless swapping is on, in which case they go element by
 * element. Element arrays refuse counts whose byte size would not fit in 32 bits.
 */
#include "Y4Foundation/Y4Stream.h"

#include <cstring>
#include <limits>

#include "Y4Foundation/Y4ByteOrder.h"
#include "Y4Foundation/Y4Exception.h"

namespace Zorv {

Y4Stream::~Y4Stream() = default;

uint32_t Y4Stream::available() const {
    const uint32_t s = size();
    const uint32_t p = position();
    // A position past the end gives 0 rather than wrapping; for example, size 10 and position 12
    // give 0.
    return p < s ? s - p : 0;
}

template <class T>
T Y4Stream::readValue() {
    // Zero-filled, so a short read yields zero bytes for the missing part.
    uint8_t bytes[sizeof(T)] = {};
    read(bytes, sizeof(T));
    return byteorder::load<T>(bytes, swapsBytes());
}

template <class T>
void Y4Stream::writeValue(T value) {
    uint8_t bytes[sizeof(T)];
    byteorder::store<T>(bytes, value, swapsBytes());
    write(bytes, sizeof(T));
}

template <class T>
void Y4Stream::readElements(T* buffer, uint32_t count) {
    // The byte count must fit in 32 bits: for uint32_t elements, any count above 1073741823 throws
    // before a byte is read.
    if (count > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
        throw Y4RangeException(u"Y4Stream::read", {0, std::numeric_limits<int32_t>::max(), -1});
    }
    read(buffer, count * static_cast<uint32_t>(sizeof(T)));
    if (swapsBytes()) {
        // Read raw as one block, then swapped in place, element by element.
        for (uint32_t i = 0; i < count; ++i) buffer[i] = byteorder::swapped(buffer[i]);
    }
}

template <class T>
void Y4Stream::writeElements(const T* data, uint32_t count) {
    if (count > std::numeric_limits<uint32_t>::max() / sizeof(T)) {
        throw Y4RangeException(u"Y4Stream::write", {0, std::numeric_limits<int32_t>::max(), -1});
    }
    // Without swapping, the caller's buffer is written as is in one call.
    if (!swapsBytes()) {
        write(data, count * static_cast<uint32_t>(sizeof(T)));
        return;
    }
    // With swapping, each element goes through writeValue's own buffer, so the caller's data stay
    // untouched.
    for (uint32_t i = 0; i < count; ++i) writeValue<T>(data[i]);
}

uint8_t Y4Stream::readUInt8() { return readValue<uint8_t>(); }
void Y4Stream::writeUInt8(uint8_t value) { writeValue(value); }
uint16_t Y4Stream::readUInt16() { return readValue<uint16_t>(); }
void Y4Stream::writeUInt16(uint16_t value) { writeValue(value); }
uint32_t Y4Stream::readUInt32() { return readValue<uint32_t>(); }
void Y4Stream::writeUInt32(uint32_t value) { writeValue(value); }
uint64_t Y4Stream::readUInt64() { return readValue<uint64_t>(); }
void Y4Stream::writeUInt64(uint64_t value) { writeValue(value); }

float Y4Stream::readFloat() {
    const uint32_t bits = readUInt32();
    float value;
    // memcpy reinterprets the 32 bits as a float, so the exact bit pattern written by writeFloat
    // comes back.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Y4Stream::writeFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeUInt32(bits);
}

double Y4Stream::readDouble() {
    const uint64_t bits = readUInt64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void Y4Stream::writeDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeUInt64(bits);
}

// 8-bit elements need no swap, so the count is passed straight through as the byte count.
void Y4Stream::readInt8Array(int8_t* buffer, uint32_t count) { read(buffer, count); }
void Y4Stream::writeInt8Array(const int8_t* data, uint32_t count) { write(data, count); }
void Y4Stream::readInt16Array(int16_t* buffer, uint32_t count) { readElements(buffer, count); }
void Y4Stream::readUInt16Array(uint16_t* buffer, uint32_t count) { readElements(buffer, count); }
void Y4Stream::readUInt32Array(uint32_t* buffer, uint32_t count) { readElements(buffer, count); }
void Y4Stream::writeInt16Array(const int16_t* data, uint32_t count) { writeElements(data, count); }
void Y4Stream::writeUInt16Array(const uint16_t* data, uint32_t count) { writeElements(data, count); }
void Y4Stream::writeUInt32Array(const uint32_t* data, uint32_t count) { writeElements(data, count); }

}  // namespace Zorv
