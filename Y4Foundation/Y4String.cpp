/*
 * Keeps text as UTF-16 and converts to and from UTF-8 at the edges, cutting at the first NUL in
 * either direction. Index searches return -1 for no match. A negative start finds nothing in the
 * forward searches and means the whole text in the backward ones. The archive and stream forms
 * both store a 16-bit UTF-8 length followed by the bytes. Some narrow conversions take a
 * process-wide Y4Mutex that is never destroyed, so conversions in static destructors can still
 * take it.
 */
#include "Y4Foundation/Y4String.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4Lock.h"
#include "Y4Foundation/Y4Mutex.h"
#include "Y4Foundation/Y4Stream.h"
#include "Y4Foundation/Y4Utf8.h"

namespace Zorv {

namespace {

// The text up to its first NUL; a damaged sequence gives the empty text, an incomplete last one keeps what
// came before it.
std::u16string decode(std::string_view bytes) {
    // Everything after the first NUL is dropped, so "ab\0cd" decodes as "ab".
    size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    std::u16string out;
    if (y4Utf8ToUtf16(bytes, out) == Y4Utf8Result::error) out.clear();
    return out;
}

std::string encode(std::u16string_view text) {
    size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    return y4Utf16ToUtf8(text);
}

// Upper case of the letters of Latin-1, Latin Extended-A, Greek and Cyrillic; other units are their own.
char16_t upper(char16_t c) {
    // ASCII letters move down by 32: 'a' (0x61) becomes 'A' (0x41).
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    // Latin-1 small letters 0xE0 to 0xFE sit 32 above their capitals; 0xF7, the division sign,
    // stays as it is.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // In these two runs the capital is odd and its small letter follows it, so an even unit
        // steps down by one; elsewhere in the block, capitals are even and an odd unit steps down.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
        // These four have no capital in this block and stay as they are.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    }
    // Greek small letters sit 32 above their capitals; final sigma 0x3C2 is excluded.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
    // Cyrillic 0x450 to 0x45F map down by 80, to 0x400 to 0x40F.
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    return c;
}

bool isSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// npos becomes -1; any other position is returned as it is.
int32_t position(size_t p) { return p == std::u16string::npos ? -1 : static_cast<int32_t>(p); }

// A negative start becomes npos, which for rfind and find_last_of means searching from the end.
size_t startOf(int32_t start) { return start < 0 ? std::u16string::npos : static_cast<size_t>(start); }

}  // namespace

Y4String::Y4String(const char16_t* text) {
    if (!text) return;
    try {
        // An allocation failure while copying aborts instead of throwing.
        _text = text;
    } catch (const std::exception&) {
        std::abort();
    }
}

Y4String::Y4String(const char16_t* text, size_t length) : _text(text ? std::u16string(text, length) : u"") {}

Y4String::Y4String(const char* text) {
    // The narrow constructors hold the conversion lock while decoding; the locale forms below
    // decode without it.
    Y4ScopedLock<Y4Mutex> hold(stringConversionLock());
    if (text) _text = decode(text);
}

Y4String::Y4String(const std::string& text) {
    Y4ScopedLock<Y4Mutex> hold(stringConversionLock());
    _text = decode(text);
}

Y4String::Y4String(const char* text, const std::locale& locale) { assign(text, locale); }

Y4String::~Y4String() = default;

// The locale is ignored: the bytes are decoded as UTF-8, the same as in the other narrow
// constructors.
Y4String& Y4String::assign(const char* text, const std::locale&) {
    _text = text ? decode(text) : u"";
    return *this;
}

Y4String& Y4String::assign(const std::string& text, const std::locale&) {
    _text = decode(text);
    return *this;
}

char16_t& Y4String::at(int32_t index) {
    // The exception carries the valid range 0 to length-1 and the index; for an empty string that
    // range is 0 to -1.
    if (index < 0 || index >= length()) throw Y4RangeException(u"Y4String::at()", {0, length() - 1, index});
    return _text[static_cast<size_t>(index)];
}

const char16_t& Y4String::at(int32_t index) const {
    if (index < 0 || index >= length()) throw Y4RangeException(u"Y4String::at()", {0, length() - 1, index});
    return _text[static_cast<size_t>(index)];
}

Y4String Y4String::substring(int32_t start, int32_t count) const {
    // start must lie inside the text, so any substring of an empty string throws, even with count
    // 0.
    if (start < 0 || start >= length()) throw Y4RangeException(u"Y4String::substring()", {0, length() - 1, start});
    // A count of -1 means up to the end. The end is computed in 64 bits so start+count cannot
    // overflow; for example, "hello".substring(1, 3) gives "ell".
    if (count != -1) {
        int64_t end = static_cast<int64_t>(start) + count;
        if (count < 0 || end > length())
            throw Y4RangeException(u"Y4String::substring()", {0, length() - 1, static_cast<int32_t>(end)});
        return Y4String(_text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
    }
    return Y4String(_text.substr(static_cast<size_t>(start)));
}

int32_t Y4String::find(const Y4String& text, int32_t start) const {
    // A negative start finds nothing, and a start past the end gets npos from find and so -1.
    if (start < 0) return -1;
    return position(_text.find(text._text, static_cast<size_t>(start)));
}

int32_t Y4String::findFirstOf(const Y4String& chars, int32_t start) const {
    if (start < 0) return -1;
    return position(_text.find_first_of(chars._text, static_cast<size_t>(start)));
}

int32_t Y4String::findLastOf(const Y4String& chars, int32_t start) const {
    return position(_text.find_last_of(chars._text, startOf(start)));
}

int32_t Y4String::reverseFind(const Y4String& text, int32_t start) const {
    return position(_text.rfind(text._text, startOf(start)));
}

bool Y4String::equalsIgnoreCase(const Y4String& other) const {
    // Strings of different lengths differ at once; units are compared after upper, so only the
    // scripts upper knows can match across case.
    if (_text.size() != other._text.size()) return false;
    for (size_t i = 0; i < _text.size(); ++i) {
        if (upper(_text[i]) != upper(other._text[i])) return false;
    }
    return true;
}

int32_t Y4String::toInt32() const {
    // Built once before parsing; every failure below throws this same exception.
    const Y4BadCastException bad(u"Y4String::toInt32()", 0, 0);
    size_t i = 0;
    bool negative = false;
    // One leading sign is allowed; an empty text or a lone sign throws.
    if (i < _text.size() && (_text[i] == u'-' || _text[i] == u'+')) negative = _text[i++] == u'-';
    if (i == _text.size()) throw bad;
    int64_t value = 0;
    for (; i < _text.size(); ++i) {
        char16_t c = _text[i];
        if (c < u'0' || c > u'9') throw bad;
        value = value * 10 + (c - u'0');
        // The bound is INT32_MAX+1 so that "-2147483648" parses; after negation the range check
        // still rejects "2147483648".
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) throw bad;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) throw bad;
    return static_cast<int32_t>(value);
}

Y4String& Y4String::replace(const Y4String& what, const Y4String& with, bool all) {
    // An empty what would match everywhere, so the text is returned unchanged.
    if (what._text.empty()) return *this;
    size_t pos = 0;
    while ((pos = _text.find(what._text, pos)) != std::u16string::npos) {
        _text.replace(pos, what._text.size(), with._text);
        // Searching resumes after the inserted text, so a with that contains what is not matched
        // again: replacing "a" by "aa" in "a" gives "aa".
        pos += with._text.size();
        if (!all) break;
    }
    return *this;
}

Y4String& Y4String::trimRight() {
    size_t end = _text.size();
    while (end > 0 && isSpace(_text[end - 1])) --end;
    _text.resize(end);
    return *this;
}

// The locale is ignored: the result is UTF-8, made without the conversion lock, the same as
// toSerializedUtf8.
std::string Y4String::toMultiByte(const std::locale&) const { return encode(_text); }

std::string Y4String::toUtf8() const {
    Y4ScopedLock<Y4Mutex> hold(stringConversionLock());
    return encode(_text);
}

std::string Y4String::toSerializedUtf8() const { return encode(_text); }

void Y4String::assignSerializedUtf8(std::string_view bytes) { _text = decode(bytes); }

Y4String& Y4String::vformat(std::u16string_view fmt, Y4FormatArgs args) {
    // Replaces the whole text with the formatted result, while appendVFormat adds its result to
    // the end.
    _y4_wstring_vformat(_text, fmt, args.data, args.count);
    return *this;
}

Y4String& Y4String::appendVFormat(std::u16string_view fmt, Y4FormatArgs args) {
    std::u16string piece;
    _y4_wstring_vformat(piece, fmt, args.data, args.count);
    _text += piece;
    return *this;
}

Y4Object* Y4String::clone() const { return new Y4String(*this); }

namespace {

// The serialized forms hold the UTF-8 length in 16 bits; a longer text is refused rather than cut.
uint16_t serializedLength(const std::string& bytes, const char16_t* where) {
    // For example, a text of 70000 UTF-8 bytes throws instead of storing 70000 mod 65536.
    if (bytes.size() > 0xffff) {
        throw Y4RangeException(where, {0, 0xffff, static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX))});
    }
    return static_cast<uint16_t>(bytes.size());
}

// The bytes up to the first zero byte.
std::string_view untilNul(const std::vector<char>& buffer) {
    // With no zero byte this is the whole buffer; the callers' buffers always end in a spare zero,
    // so the search stops by then.
    return std::string_view(buffer.data(), std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin());
}

}  // namespace

void Y4String::writeToArchive(Y4Archive& archive) const {
    const std::string bytes = toSerializedUtf8();
    const uint16_t length = serializedLength(bytes, u"Y4String::writeToArchive()");
    // Field 1 holds the byte length and field 2 the bytes; an empty text writes only field 1.
    archive.writeUInt16(1, length);
    if (length != 0) archive.writeBinary(2, bytes.data(), length);
}

void Y4String::readFromArchive(Y4Archive& archive) {
    uint16_t length = 0;
    archive.readUInt16(1, length);
    _text.clear();
    if (length == 0) return;
    // Zero-filled with one spare byte, so the text ends at the first zero whether or not the
    // stored bytes carry one.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    archive.readBinary(2, buffer.data(), length);
    assignSerializedUtf8(untilNul(buffer));
}

void Y4String::writeToStream(Y4Stream& stream) const {
    const std::string bytes = toSerializedUtf8();
    const uint16_t length = serializedLength(bytes, u"Y4String::writeToStream()");
    stream.writeUInt16(length);
    if (length != 0) stream.write(bytes.data(), length);
}

void Y4String::readFromStream(Y4Stream& stream) {
    const uint16_t length = stream.readUInt16();
    _text.clear();
    if (length == 0) return;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    // Any bytes that read does not deliver stay zero, so the text ends where the data stopped.
    stream.read(buffer.data(), length);
    assignSerializedUtf8(untilNul(buffer));
}

uint32_t Y4String::hash() const {
    uint32_t h = 0;
    // An order-dependent mix of the units, so "ab" and "ba" hash differently; an empty text hashes
    // to 0.
    for (char16_t u : _text) h ^= static_cast<uint32_t>(u) + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}

Y4String Y4String::toString() const { return *this; }

Y4String operator+(const Y4String& a, const Y4String& b) { return Y4String(a.str() + b.str()); }
Y4String operator+(const char16_t* a, const Y4String& b) { return Y4String(a) + b; }
Y4String operator+(const Y4String& a, const char16_t* b) { return a + Y4String(b); }
Y4String operator+(char16_t a, const Y4String& b) { return Y4String(std::u16string(1, a) + b.str()); }
Y4String operator+(const Y4String& a, char16_t b) { return Y4String(a.str() + b); }

Y4String lastPathComponent(const Y4String& path) {
    const std::u16string& p = path.str();
    size_t a = p.find_last_of(u"/\\");
    // A path with no separator, or a path of one character, comes back whole.
    if (a == std::u16string::npos || p.size() == 1) return path;
    // Without a trailing separator the text after the last one is returned: "a/b/c" gives "c".
    if (a != p.size() - 1) return Y4String(p.substr(a + 1));
    size_t b = p.find_last_of(u"/\\", p.size() - 2);
    size_t from = b == std::u16string::npos ? 0 : b + 1;
    // A trailing separator is skipped, and the name before it is returned: "a/b/" gives "b", and
    // so does "b/".
    return Y4String(p.substr(from, a - from));
}

Y4Mutex& stringConversionLock() {
    static Y4Mutex* lock = new Y4Mutex(false);  // lives until exit, for conversions in static destructors
    return *lock;
}

const std::locale& conversionLocale() { return std::locale::classic(); }

const std::locale& serializationLocale() { return std::locale::classic(); }

}  // namespace Zorv
