#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Object.h"

namespace Zorv {

// A byte stream with 32-bit positions. Multi-byte values are little-endian unless the swap flag is set, in which
// case every value (and array element) is byte-reversed on writing and on reading.
class Y4Stream : public Y4Object {
public:
    ~Y4Stream() override;

    bool swapsBytes() const { return (_modes & kSwapBytes) != 0; }
    void setSwapsBytes(bool swap) { setMode(kSwapBytes, swap); }
    // Field-wise: the archive moves its item headers field by field (so the swap flag applies to them).
    bool isFieldWise() const { return (_modes & kFieldWise) != 0; }
    void setFieldWise(bool fieldWise) { setMode(kFieldWise, fieldWise); }
    // Neither flag: values and headers are stored as their little-endian bytes. One test for writers that copy
    // bytes in place.
    bool storesPlainBytes() const { return _modes == 0; }

    virtual bool isValid() const = 0;
    virtual uint32_t available() const;
    virtual uint32_t size() const = 0;
    virtual uint32_t position() const = 0;
    virtual void seek(uint32_t position) = 0;
    virtual uint32_t read(void* buffer, uint32_t n) = 0;
    virtual uint32_t write(const void* buffer, uint32_t n) = 0;
    virtual uint32_t fill(uint8_t byte, uint32_t n) = 0;
    virtual void clear() = 0;

    uint8_t readUInt8();
    int8_t readInt8() { return static_cast<int8_t>(readUInt8()); }
    void writeUInt8(uint8_t value);
    void writeInt8(int8_t value) { writeUInt8(static_cast<uint8_t>(value)); }
    uint16_t readUInt16();
    int16_t readInt16() { return static_cast<int16_t>(readUInt16()); }
    void writeUInt16(uint16_t value);
    void writeInt16(int16_t value) { writeUInt16(static_cast<uint16_t>(value)); }
    uint32_t readUInt32();
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    void writeUInt32(uint32_t value);
    void writeInt32(int32_t value) { writeUInt32(static_cast<uint32_t>(value)); }
    uint64_t readUInt64();
    int64_t readInt64() { return static_cast<int64_t>(readUInt64()); }
    void writeUInt64(uint64_t value);
    void writeInt64(int64_t value) { writeUInt64(static_cast<uint64_t>(value)); }
    float readFloat();
    void writeFloat(float value);
    double readDouble();
    void writeDouble(double value);

    // Element arrays: 8-bit ones move as one block; wider ones are swapped element by element when the flag is set.
    void readInt8Array(int8_t* buffer, uint32_t count);
    void writeInt8Array(const int8_t* data, uint32_t count);
    void readInt16Array(int16_t* buffer, uint32_t count);
    void readUInt16Array(uint16_t* buffer, uint32_t count);
    void readUInt32Array(uint32_t* buffer, uint32_t count);
    void writeInt16Array(const int16_t* data, uint32_t count);
    void writeUInt16Array(const uint16_t* data, uint32_t count);
    void writeUInt32Array(const uint32_t* data, uint32_t count);

private:
    template <class T>
    T readValue();
    template <class T>
    void writeValue(T value);
    template <class T>
    void readElements(T* buffer, uint32_t count);
    template <class T>
    void writeElements(const T* data, uint32_t count);

    enum : uint8_t { kSwapBytes = 1, kFieldWise = 2 };
    void setMode(uint8_t mode, bool on) { _modes = on ? uint8_t(_modes | mode) : uint8_t(_modes & ~mode); }

    uint8_t _modes = 0;
};

}  // namespace Zorv
