#include "Y4Foundation/Y4Exception.h"

namespace Zorv {

Y4Exception::Y4Exception(const Y4String& where, int32_t code, uintptr_t detail)
    : _where(where), _code(code), _detail(detail) {}

Y4Exception::~Y4Exception() = default;

Y4String Y4Exception::toString() const {
    return Y4String::formatted(u"\"%@\", %d, 0x%x", _where, _code, static_cast<uint32_t>(_detail));
}

// TODO(archive): item 1 PATH holding where, item 2 INT32 code; the stream form is where's, then code.
void Y4Exception::writeToArchive(Y4Archive&) const {}
void Y4Exception::readFromArchive(Y4Archive&) {}
void Y4Exception::writeToStream(Y4Stream&) const {}
void Y4Exception::readFromStream(Y4Stream&) {}

Y4RangeException::Y4RangeException(const Y4String& where, const Range& range) : Y4Exception(where, 0), _range(range) {
    _detail = reinterpret_cast<uintptr_t>(&_range);
}

Y4RangeException::Y4RangeException(const Y4RangeException& other) : Y4Exception(other), _range(other._range) {
    _detail = reinterpret_cast<uintptr_t>(&_range);
}

Y4RangeException& Y4RangeException::operator=(const Y4RangeException& other) {
    Y4Exception::operator=(other);
    _range = other._range;
    _detail = reinterpret_cast<uintptr_t>(&_range);
    return *this;
}

Y4String Y4RangeException::toString() const {
    return Y4String::formatted(u"\"%@\", %d in [%d, %d]", _where, _range.value, _range.lower, _range.upper);
}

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
