/*
 * Copies values into each kind. An int or a float copies its fixed width with memcpy. A text
 * copies up to its first NUL, bounded by its capacity, and stays terminated. A blob copies exactly
 * size bytes.
 */
#include "Brenlo/DBData.h"

#include <cstring>

namespace Zorv {

DBData::~DBData() = default;

void DBInt::setValue(const void* source) { std::memcpy(&_value, source, sizeof _value); }

void DBFloat::setValue(const void* source) { std::memcpy(&_value, source, sizeof _value); }

// The buffer is zero-filled and one byte longer than the capacity. For example, DBText("abc", 5)
// gets 6 zero bytes and copies 3, so the text always ends in a NUL; a count of zero or less gives
// a one-byte empty text.
DBText::DBText(const char* text, int byteCount)
    : DBData(kText, 0),
      _buffer(new char[byteCount > 0 ? byteCount + 1 : 1]()),
      _capacity(byteCount > 0 ? byteCount : 0) {
    if (text != nullptr && _capacity > 0) {
        // strnlen limits the read to the capacity, so "hello" with byteCount 3 is stored as "hel".
        size_t n = strnlen(text, static_cast<size_t>(_capacity));
        std::memcpy(_buffer.get(), text, n);
    }
}

void DBText::setValue(const void* source) {
    const char* text = static_cast<const char*>(source);
    size_t n = text == nullptr ? 0 : strnlen(text, static_cast<size_t>(_capacity));
    std::memcpy(_buffer.get(), text, n);
    // The terminator is rewritten because the earlier value may have been longer: "abc" followed
    // by "x" would otherwise read "xbc".
    _buffer[n] = 0;
}

DBBlob::DBBlob(const char* bytes, int byteCount)
    : DBData(kBlob, byteCount > 0 ? byteCount : 0), _buffer(new char[byteCount > 0 ? byteCount : 1]()) {
    if (bytes != nullptr && size > 0) std::memcpy(_buffer.get(), bytes, static_cast<size_t>(size));
}

void DBBlob::setValue(const void* source) {
    if (source != nullptr && size > 0) std::memcpy(_buffer.get(), source, static_cast<size_t>(size));
}

}  // namespace Zorv
