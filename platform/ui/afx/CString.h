/*
 * Wraps a std::u16string with the framework's string operations and keeps the text in `s_`, which
 * `str()` exposes for direct use. Positions are ints. Left, Right, Mid and Insert clamp them into
 * range, and the Find functions turn a missed search into -1. A null text pointer counts as empty
 * text in most entries, but Find returns -1 for it and Replace returns 0 for it. Format passes
 * framework strings as their u16string, through `cstring_detail::arg`.
 */
#pragma once
// The framework string of the dialog classes: UTF-16 text with the framework's usual operations.

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/win/WinUserTypes.h"

class CString;

namespace cstring_detail {
// Any argument other than a CString reaches the formatter unchanged.
template <class T>
const T& arg(const T& v) {
    return v;
}
// A CString argument becomes its u16string. The definition comes after the class because it needs
// `str()`.
const std::u16string& arg(const CString& s);
// This is the argument's type after `arg`, so the checked format string sees std::u16string for
// each CString argument.
template <class T>
using ArgType = std::remove_cvref_t<decltype(arg(std::declval<const T&>()))>;
}  // namespace cstring_detail

class CString {
public:
    CString() = default;
    CString(LPCWSTR text) : s_(text ? text : u"") {}
    CString(const std::u16string& text) : s_(text) {}
    CString(std::u16string&& text) : s_(std::move(text)) {}
    CString(std::u16string_view text) : s_(text) {}
    // Reads exactly `length` characters from `text`, which must hold that many. A negative length
    // gives empty text.
    CString(LPCWSTR text, int length)
        : s_(text ? std::u16string(text, static_cast<size_t>(std::max(length, 0))) : u"") {}
    // A negative repeat count gives an empty string.
    CString(WCHAR ch, int repeat = 1) : s_(static_cast<size_t>(std::max(repeat, 0)), ch) {}

    // The pointer is valid only until the text is next changed.
    operator LPCWSTR() const { return s_.c_str(); }
    LPCWSTR GetString() const { return s_.c_str(); }
    const std::u16string& str() const { return s_; }
    std::u16string& str() { return s_; }

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // `at` throws std::out_of_range for an index past the end. A negative index becomes a huge
    // size_t, so it throws too.
    WCHAR GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    WCHAR operator[](int i) const { return GetAt(i); }
    void SetAt(int i, WCHAR ch) { s_.at(static_cast<size_t>(i)) = ch; }

    CString& operator=(LPCWSTR text) {
        s_ = text ? text : u"";
        return *this;
    }
    CString& operator+=(const CString& other) {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(LPCWSTR text) {
        if (text) s_ += text;
        return *this;
    }
    CString& operator+=(WCHAR ch) {
        s_ += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, LPCWSTR b) { return CString(a.s_ + (b ? b : u"")); }
    friend CString operator+(LPCWSTR a, const CString& b) { return CString((a ? a : u"") + b.s_); }
    friend CString operator+(const CString& a, WCHAR b) { return CString(a.s_ + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.s_ == (b ? b : u""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    // Returns std::u16string::compare's sign, not necessarily -1 or 1.
    int Compare(LPCWSTR other) const { return s_.compare(other ? other : u""); }
    // Folds only ASCII letters. For example, "ABC" against "abd" compares "abc" with "abd" and
    // gives a negative result.
    int CompareNoCase(LPCWSTR other) const {
        CString a(*this), b(other);
        a.MakeLower();
        b.MakeLower();
        return a.s_.compare(b.s_);
    }
    // A negative start searches from 0. A start past the end finds nothing and gives -1.
    int Find(WCHAR ch, int start = 0) const { return pos(s_.find(ch, static_cast<size_t>(std::max(start, 0)))); }
    int Find(LPCWSTR text, int start = 0) const {
        return text ? pos(s_.find(text, static_cast<size_t>(std::max(start, 0)))) : -1;
    }
    int ReverseFind(WCHAR ch) const { return pos(s_.rfind(ch)); }
    // Left(10) on "abc" gives "abc", and Left(-1) gives "".
    CString Left(int n) const { return CString(s_.substr(0, static_cast<size_t>(std::clamp(n, 0, GetLength())))); }
    CString Right(int n) const {
        n = std::clamp(n, 0, GetLength());
        // Right(2) on "abcde" takes substr(3), which is "de".
        return CString(s_.substr(s_.size() - static_cast<size_t>(n)));
    }
    // Passing the whole length as the count lets Mid's clamp cut it to the rest of the string.
    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const {
        first = std::clamp(first, 0, GetLength());
        // Mid(2, 10) on "abcde" clamps the count to 3 and gives "cde". Mid(7, 1) clamps first to 5
        // and the count to 0, giving "".
        count = std::clamp(count, 0, GetLength() - first);
        return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
    }
    CString& MakeUpper() {
        for (auto& c : s_)
            if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
        return *this;
    }
    CString& MakeLower() {
        for (auto& c : s_)
            if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
        return *this;
    }
    CString& TrimLeft() {
        size_t i = 0;
        while (i < s_.size() && isSpace(s_[i])) ++i;
        s_.erase(0, i);
        return *this;
    }
    CString& TrimRight() {
        while (!s_.empty() && isSpace(s_.back())) s_.pop_back();
        return *this;
    }
    CString& Trim() { return TrimRight().TrimLeft(); }
    int Replace(LPCWSTR from, LPCWSTR to) {
        // An empty pattern would match at every position, so it replaces nothing.
        if (!from || !*from) return 0;
        std::u16string f(from), t(to ? to : u"");
        int n = 0;
        // Searching resumes after the inserted text, so replacements are not rescanned. Replacing
        // "a" with "aa" in "aa" gives "aaaa" with n = 2.
        for (size_t p = s_.find(f); p != std::u16string::npos; p = s_.find(f, p + t.size())) {
            s_.replace(p, f.size(), t);
            ++n;
        }
        return n;
    }
    int Replace(WCHAR from, WCHAR to) {
        int n = 0;
        for (auto& c : s_)
            if (c == from) c = to, ++n;
        return n;
    }
    int Delete(int index, int count = 1) {
        // An index out of range leaves the text unchanged. A count past the end erases to the end,
        // and the new length is returned.
        if (index >= 0 && index < GetLength())
            s_.erase(static_cast<size_t>(index), static_cast<size_t>(std::max(count, 0)));
        return GetLength();
    }
    int Insert(int index, LPCWSTR text) {
        // Insert(99, ...) on shorter text appends.
        s_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text ? text : u"");
        return GetLength();
    }
    // Formats with the framework flavour (%s UTF-16, %S 8-bit, %I64d); framework strings pass as UTF-16 text.
    template <class... A>
    void Format(vantu::base::FrameworkFormatString<cstring_detail::ArgType<A>...> fmt, const A&... args) {
        // Replaces the whole text with the formatted result.
        s_ = vantu::base::frameworkFormat<cstring_detail::ArgType<A>...>(fmt, cstring_detail::arg(args)...);
    }

    // A writable buffer of at least `length` characters; ReleaseBuffer takes the text up to its terminator.
    LPWSTR GetBuffer(int length) {
        // The buffer only grows, and the new characters are zeros. A smaller request keeps the
        // current text and size.
        if (static_cast<int>(s_.size()) < length) s_.resize(static_cast<size_t>(length));
        return s_.data();
    }
    void ReleaseBuffer(int length = -1) {
        // With -1, the length is measured up to the first zero. For example, GetBuffer(10) on "",
        // then writing "hi" and its terminator, then ReleaseBuffer() leaves "hi".
        if (length < 0) length = static_cast<int>(std::char_traits<char16_t>::length(s_.c_str()));
        // A length past the current size is cut to it.
        s_.resize(static_cast<size_t>(std::min(length, GetLength())));
    }

private:
    // Maps std::u16string::npos to -1 and leaves other positions as they are.
    static int pos(size_t p) { return p == std::u16string::npos ? -1 : static_cast<int>(p); }
    // Only these five code units count as space; a form feed or vertical tab does not.
    static bool isSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }
    std::u16string s_;
};

inline const std::u16string& cstring_detail::arg(const CString& s) { return s.str(); }
