/*
 * Implements the tstring_ members that call into Y4String and the UTF-8 helpers. Serialization and
 * hashing build a Y4String from the text and delegate to it. Only tstring_<char16_t> is
 * instantiated here, matching the extern declaration in the header.
 */
#include "MoRUGeneric/tstring_.h"

#include "MoRUGeneric/multibyte.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv::gr1 {

template <class C>
std::string tstring_<C>::toMultiByte() const {
    return moru::to_multibyte(text_);
}

template <class C>
tstring_<C>& tstring_<C>::assignMultiByte(std::string_view utf8) {
    // Text after the first NUL byte is ignored. With no NUL, find gives npos and substr keeps the
    // whole input.
    text_ = moru::from_multibyte(utf8.substr(0, utf8.find('\0')));
    return *this;
}

template <class C>
tstring_<C>& tstring_<C>::vformat(std::u16string_view fmt, Y4FormatArgs args) {
    // Formats into a fresh string and only then replaces text_.
    std::u16string out;
    _framework_vformat(out, fmt, args.data, args.count);
    text_ = std::move(out);
    return *this;
}

template <class C>
tstring_<C>& tstring_<C>::vappendFormat(std::u16string_view fmt, Y4FormatArgs args) {
    std::u16string out;
    _framework_vformat(out, fmt, args.data, args.count);
    text_ += out;
    return *this;
}

template <class C>
void tstring_<C>::take(const std::u16string& text) {
    // Empty input goes through clear, which also gives the buffer's memory back.
    if (text.empty()) {
        clear();
    } else {
        text_ = text;
    }
}

template <class C>
void tstring_<C>::writeToArchive(Y4Archive& archive) const {
    Y4String(text_.c_str()).writeToArchive(archive);
}

template <class C>
void tstring_<C>::readFromArchive(Y4Archive& archive) {
    Y4String s(text_.c_str());
    s.readFromArchive(archive);
    take(s.c_str());
}

template <class C>
void tstring_<C>::writeToStream(Y4Stream& stream) const {
    Y4String(text_.c_str()).writeToStream(stream);
}

template <class C>
void tstring_<C>::readFromStream(Y4Stream& stream) {
    Y4String s;
    s.readFromStream(stream);
    take(s.c_str());
}

template <class C>
std::uint32_t tstring_<C>::hash() const {
    return Y4String(text_.c_str()).hash();
}

template class tstring_<char16_t>;

}  // namespace Zorv::gr1
