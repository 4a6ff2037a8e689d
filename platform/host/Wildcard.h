#pragma once

// Wildcard matching: '*' matches any run, '?' any one unit. Iterative, so a pattern of any length needs no stack,
// and a '*' never re-tries what an earlier '*' already covered: the cost is at most pattern length times text
// length, linear in either for a fixed other.

#include <string_view>

namespace vantu::host {

template <class Char, class Equal>
bool wildcardMatch(std::basic_string_view<Char> pattern, std::basic_string_view<Char> text, Equal equal) {
    size_t p = 0, t = 0;
    size_t starP = std::basic_string_view<Char>::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == Char('*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == Char('?') || equal(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::basic_string_view<Char>::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == Char('*')) ++p;
    return p == pattern.size();
}

inline bool wildcardMatch(std::string_view pattern, std::string_view text) {
    return wildcardMatch(pattern, text, [](char a, char b) { return a == b; });
}

}  // namespace vantu::host
