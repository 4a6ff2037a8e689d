/*
 * Wraps a std::basic_string as a Y4Object so the text can be cloned, serialized and hashed like
 * other framework objects. format and appendFormat capture their arguments with y4MakeFormatArgs
 * and pass them to vformat or vappendFormat. Those, with the UTF-8 and serialization members, are
 * defined in tstring_.cpp, where only the char16_t instantiation is built.
 */
#pragma once

#include <string>
#include <string_view>

#include "Y4Foundation/Y4Format.h"
#include "Y4Foundation/Y4Object.h"

namespace Zorv::gr1 {

// The wide string of the moru layer: UTF-16 text that formats in the framework flavour (%s wide, %S 8-bit, no %@)
// and serializes like Y4String. toString stays the empty text.
template <class C>
class tstring_ : public Y4Object {
public:
    using string_type = std::basic_string<C>;
    using size_type = typename string_type::size_type;
    static constexpr size_type npos = string_type::npos;

    tstring_() = default;
    // A null pointer gives empty text instead of being passed to the string constructor.
    tstring_(const C* text) : text_(text ? text : empty_text()) {}
    tstring_(std::basic_string_view<C> text) : text_(text) {}
    tstring_(const string_type& text) : text_(text) {}
    // Copies the Y4Object base as well; the copy assignment below copies only the text.
    tstring_(const tstring_& other) : Y4Object(other), text_(other.text_) {}
    ~tstring_() override = default;

    tstring_& operator=(const tstring_& other) {
        text_ = other.text_;
        return *this;
    }
    tstring_& operator=(const C* text) {
        text_ = text ? text : empty_text();
        return *this;
    }
    tstring_& operator+=(const tstring_& other) {
        text_ += other.text_;
        return *this;
    }
    tstring_& append(const tstring_& other) { return *this += other; }
    friend tstring_ operator+(const tstring_& a, const tstring_& b) { return tstring_(a.text_ + b.text_); }
    friend bool operator==(const tstring_& a, const tstring_& b) { return a.text_ == b.text_; }

    const C* c_str() const { return text_.c_str(); }
    size_type length() const { return text_.length(); }
    size_type size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    C& operator[](size_type i) { return text_[i]; }
    const C& operator[](size_type i) const { return text_[i]; }
    const string_type& str() const { return text_; }
    string_type& str() { return text_; }

    // A pos past the end throws std::out_of_range, as std::basic_string::substr does.
    tstring_ substr(size_type pos = 0, size_type count = npos) const { return tstring_(text_.substr(pos, count)); }
    // The last n units; the whole text when n is not below the length.
    tstring_ right(size_type n) const { return n >= text_.size() ? *this : tstring_(text_.substr(text_.size() - n)); }
    // Empties the text and gives its memory back.
    void clear() { string_type().swap(text_); }

    // UTF-8 form, and assignment from UTF-8 text.
    std::string toMultiByte() const;
    tstring_& assignMultiByte(std::string_view utf8);

    template <class... A>
    tstring_& format(FrameworkFormatString<A...> fmt, const A&... args) {
        auto captured = y4MakeFormatArgs(args...);
        return vformat(fmt.get(), captured);
    }
    template <class... A>
    tstring_& appendFormat(FrameworkFormatString<A...> fmt, const A&... args) {
        auto captured = y4MakeFormatArgs(args...);
        return vappendFormat(fmt.get(), captured);
    }
    tstring_& vformat(std::u16string_view fmt, Y4FormatArgs args);
    tstring_& vappendFormat(std::u16string_view fmt, Y4FormatArgs args);

    // Returns a copy allocated with new.
    Y4Object* clone() const override { return new tstring_(*this); }
    void writeToArchive(Y4Archive& archive) const override;
    void readFromArchive(Y4Archive& archive) override;
    void writeToStream(Y4Stream& stream) const override;
    void readFromStream(Y4Stream& stream) override;
    std::uint32_t hash() const override;

private:
    // One zero unit in static storage, so every null input shares a valid empty text.
    static const C* empty_text() {
        static const C none[1] = {};
        return none;
    }
    void take(const std::u16string& text);

    string_type text_;
};

using tstring = tstring_<char16_t>;

// Stops each including unit from instantiating the out-of-line members. They come from the
// explicit instantiation in tstring_.cpp, so only char16_t has them.
extern template class tstring_<char16_t>;

}  // namespace Zorv::gr1
