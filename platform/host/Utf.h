#pragma once

// Locale-free UTF-8 <-> UTF-16 conversion for the OS boundary of the Windows stand-in.

#include <string>
#include <string_view>

namespace vantu::host {

// Unpaired surrogates and malformed bytes become U+FFFD.
std::string toUtf8(std::u16string_view text);
// As toUtf8, added to the end of `out`.
void appendUtf8(std::string& out, std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// Length of a zero-terminated wide text (null gives 0).
size_t wideLength(const char16_t* text);
std::u16string wideString(const char16_t* text);

// Simple upper-case folding for case-insensitive names (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic),
// the way Windows compares file and registry names.
char16_t foldChar(char16_t c);
std::u16string foldCase(std::u16string_view text);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace vantu::host
