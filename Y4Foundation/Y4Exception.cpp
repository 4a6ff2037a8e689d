/*
 * Implements the foundation's exception classes. The base keeps where the error arose, a code and
 * a pointer-sized detail, and writes the first two to archives and streams. The range and
 * bad-alloc subclasses point detail at a payload stored in the object itself, so each of their
 * copy operations must aim it again at the copy's own payload.
 */
#include "Y4Foundation/Y4Exception.h"

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Stream.h"

namespace Zorv {

Y4Exception::Y4Exception(const Y4String& where, int32_t code, uintptr_t detail)
    : _where(where), _code(code), _detail(detail) {}

Y4Exception::~Y4Exception() = default;

Y4String Y4Exception::toString() const {
    // detail is cut to 32 bits for display; for range and bad-alloc exceptions it holds an address
    // rather than a code.
    return Y4String::formatted(u"\"%@\", %d, 0x%x", _where, _code, static_cast<uint32_t>(_detail));
}

// Only where and code are stored, under keys 1 and 2; detail is not written, and reading leaves it
// as it was.
void Y4Exception::writeToArchive(Y4Archive& archive) const {
    archive.writeObject(1, _where);
    archive.writeInt32(2, _code);
}

void Y4Exception::readFromArchive(Y4Archive& archive) {
    archive.readObject(1, _where);
    archive.readInt32(2, _code);
}

// Stream order is where, then code; readFromStream must read them back in the same order.
void Y4Exception::writeToStream(Y4Stream& stream) const {
    _where.writeToStream(stream);
    stream.writeInt32(_code);
}

void Y4Exception::readFromStream(Y4Stream& stream) {
    _where.readFromStream(stream);
    _code = stream.readInt32();
}

// The exception is built with code 0, and detail is aimed at this object's own _range.
Y4RangeException::Y4RangeException(const Y4String& where, const Range& range) : Y4Exception(where, 0), _range(range) {
    _detail = reinterpret_cast<uintptr_t>(&_range);
}

// A plain member copy would leave detail pointing into the source object, so it is reset to this
// copy's _range.
Y4RangeException::Y4RangeException(const Y4RangeException& other) : Y4Exception(other), _range(other._range) {
    _detail = reinterpret_cast<uintptr_t>(&_range);
}

// Copies the base first, which also copies the source's detail, and then overwrites detail with
// this object's own address.
Y4RangeException& Y4RangeException::operator=(const Y4RangeException& other) {
    Y4Exception::operator=(other);
    _range = other._range;
    _detail = reinterpret_cast<uintptr_t>(&_range);
    return *this;
}

Y4String Y4RangeException::toString() const {
    return Y4String::formatted(u"\"%@\", %d in [%d, %d]", _where, _range.value, _range.lower, _range.upper);
}

// The same pattern as the range exception: detail holds the address of _allocSize, and both copy
// operations reset it.
Y4BadAllocException::Y4BadAllocException(const Y4String& where, uint32_t allocSize)
    : Y4Exception(where, 0), _allocSize(allocSize) {
    _detail = reinterpret_cast<uintptr_t>(&_allocSize);
}

Y4BadAllocException::Y4BadAllocException(const Y4BadAllocException& other)
    : Y4Exception(other), _allocSize(other._allocSize) {
    _detail = reinterpret_cast<uintptr_t>(&_allocSize);
}

Y4BadAllocException& Y4BadAllocException::operator=(const Y4BadAllocException& other) {
    Y4Exception::operator=(other);
    _allocSize = other._allocSize;
    _detail = reinterpret_cast<uintptr_t>(&_allocSize);
    return *this;
}

Y4String Y4BadAllocException::toString() const {
    return Y4String::formatted(u"\"%@\", allocSize=%u", _where, _allocSize);
}

Y4BadCastException::Y4BadCastException(const Y4String& where, int32_t code, uintptr_t detail)
    : Y4Exception(where, code, detail) {}

}  // namespace Zorv
