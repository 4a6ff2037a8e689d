#pragma once

#include <cstdint>
#include <functional>
#include <locale>
#include <string>
#include <string_view>

#include "Y4Foundation/Y4Format.h"
#include "Y4Foundation/Y4Object.h"

namespace Zorv {

class Y4Mutex;

// UTF-16 text. Positions and lengths count UTF-16 units; "none" is -1.
class Y4String : public Y4Object {
public:
    static constexpr int32_t npos = -1;

    Y4String() = default;
    Y4String(const char16_t* text);  // null gives the empty text
    Y4String(const char16_t* text, size_t length);
    Y4String(std::u16string text) : _text(std::move(text)) {}
    explicit Y4String(std::u16string_view text) : _text(text) {}
    // Two 8-bit forms exist, and they differ for characters beyond U+FFFF:
    // - the system's 8-bit text (these constructors, toUtf8, toSerializedUtf8, assignSerializedUtf8): one UTF-8
    //   sequence per UTF-16 unit, so a surrogate pair becomes two three-byte sequences (decoding also accepts the
    //   standard four-byte form). It is the byte layout of every serialized form; it is not standard UTF-8.
    // - standard UTF-8, for file names, SQLite paths and anything else the operating system or a library reads:
    //   vantu::host::toUtf8 / fromUtf8 (platform/host/Utf.h) on str(). Never hand toUtf8's bytes to those.
    // 8-bit text taken as the system's form (up to its first NUL), converted under the string-conversion lock.
    Y4String(const char* text);
    Y4String(const std::string& text);
    Y4String(const char* text, const std::locale& locale);
    Y4String(size_t count, char16_t ch) : _text(count, ch) {}
    Y4String(const Y4String& other) : Y4Object(other), _text(other._text) {}
    Y4String(Y4String&& other) noexcept : _text(std::move(other._text)) {}
    ~Y4String() override;

    Y4String& operator=(const Y4String& other) {
        _text = other._text;
        return *this;
    }
    Y4String& operator=(Y4String&& other) noexcept {
        _text = std::move(other._text);
        return *this;
    }

    // 8-bit text with a locale's conversion: a conversion error leaves the text empty, an incomplete last
    // sequence keeps what came before it.
    Y4String& assign(const char* text, const std::locale& locale);
    Y4String& assign(const std::string& text, const std::locale& locale);

    int32_t length() const { return static_cast<int32_t>(_text.size()); }
    bool isEmpty() const { return _text.empty(); }
    const char16_t* c_str() const { return _text.c_str(); }
    const std::u16string& str() const { return _text; }
    std::u16string_view view() const { return _text; }
    void clear() { _text.clear(); }

    // The unit at index; throws Y4RangeException "Y4String::at()" when index is not below the length.
    char16_t& at(int32_t index);
    const char16_t& at(int32_t index) const;
    // count units from start, count -1 meaning up to the end; throws Y4RangeException "Y4String::substring()".
    Y4String substring(int32_t start, int32_t count = -1) const;

    int32_t find(const Y4String& text, int32_t start = 0) const;
    int32_t findFirstOf(const Y4String& chars, int32_t start = 0) const;
    int32_t findLastOf(const Y4String& chars, int32_t start = -1) const;
    int32_t reverseFind(const Y4String& text, int32_t start = -1) const;
    bool equalsIgnoreCase(const Y4String& other) const;
    // Optional sign and decimal digits, nothing else; throws Y4BadCastException "Y4String::toInt32()".
    int32_t toInt32() const;

    Y4String& replace(const Y4String& what, const Y4String& with, bool all);
    Y4String& trimRight();

    Y4String& append(const Y4String& other) {
        _text += other._text;
        return *this;
    }
    Y4String& operator+=(const Y4String& other) { return append(other); }
    Y4String& operator+=(const char16_t* other) {
        _text += other;
        return *this;
    }
    Y4String& operator+=(char16_t ch) {
        _text += ch;
        return *this;
    }

    // 8-bit text: a conversion error gives the empty string.
    std::string toMultiByte(const std::locale& locale) const;
    std::string toUtf8() const;

    // The serialized forms' conversions (no lock).
    std::string toSerializedUtf8() const;
    void assignSerializedUtf8(std::string_view bytes);

    // %s %c 8-bit, %S %C UTF-16, %@ an object's toString ("(null)" for none).
    template <class... A>
    Y4String& format(Y4FormatString<A...> fmt, const A&... args) {
        auto a = y4MakeFormatArgs(args...);
        return vformat(fmt.get(), a);
    }
    template <class... A>
    Y4String& appendFormat(Y4FormatString<A...> fmt, const A&... args) {
        auto a = y4MakeFormatArgs(args...);
        return appendVFormat(fmt.get(), a);
    }
    template <class... A>
    static Y4String formatted(Y4FormatString<A...> fmt, const A&... args) {
        Y4String s;
        auto a = y4MakeFormatArgs(args...);
        s.vformat(fmt.get(), a);
        return s;
    }
    // Runtime-checked: for formats that come from data.
    Y4String& vformat(std::u16string_view fmt, Y4FormatArgs args);
    Y4String& appendVFormat(std::u16string_view fmt, Y4FormatArgs args);

    Y4Object* clone() const override;
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    uint32_t hash() const override;
    Y4String toString() const override;

    friend bool operator==(const Y4String& a, const Y4String& b) { return a._text == b._text; }
    friend bool operator==(const Y4String& a, const char16_t* b) { return a._text == b; }
    friend auto operator<=>(const Y4String& a, const Y4String& b) { return a._text <=> b._text; }

private:
    std::u16string _text;
};

Y4String operator+(const Y4String& a, const Y4String& b);
Y4String operator+(const char16_t* a, const Y4String& b);
Y4String operator+(const Y4String& a, const char16_t* b);
Y4String operator+(char16_t a, const Y4String& b);
Y4String operator+(const Y4String& a, char16_t b);

// The last component of a path: 'C:\dir\file.cpp' gives 'file.cpp', 'C:\dir\' gives 'dir'.
Y4String lastPathComponent(const Y4String& path);

// The process-wide lock around conversions between 8-bit text and Y4String.
Y4Mutex& stringConversionLock();

// The conversion and serialization locales: both carry the system's UTF-8 conversion, which is our own code.
const std::locale& conversionLocale();
const std::locale& serializationLocale();

}  // namespace Zorv

template <>
struct std::hash<Zorv::Y4String> {
    size_t operator()(const Zorv::Y4String& s) const { return s.hash(); }
};
