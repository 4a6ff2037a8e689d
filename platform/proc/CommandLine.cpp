/*
 * Applies Windows command-line rules to UTF-16 text. splitArguments and quoteArgument are inverses
 * for arguments after the program name. imageCandidates lists the executable names to try, and
 * withExeExtension with fileNameOf completes a name.
 */
#include "platform/proc/CommandLine.h"

namespace vantu::proc {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// Leading blanks are skipped, and an empty or all-blank line gives no arguments.
std::vector<std::u16string> splitArguments(std::u16string_view s) {
    std::vector<std::u16string> args;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && isBlank(s[i])) ++i;
    if (i >= n) return args;

    // Program name: no backslash processing.
    std::u16string first;
    // A quoted program name runs to the next quote, or to the end when it is unclosed.
    if (s[i] == u'"') {
        ++i;
        while (i < n && s[i] != u'"') first += s[i++];
        // Text right after the closing quote starts the next argument: "a"b c gives a, b, c.
        if (i < n) ++i;
    } else {
        while (i < n && !isBlank(s[i])) first += s[i++];
    }
    args.push_back(std::move(first));

    for (;;) {
        while (i < n && isBlank(s[i])) ++i;
        if (i >= n) break;
        std::u16string arg;
        bool inQuotes = false;
        while (i < n && (inQuotes || !isBlank(s[i]))) {
            if (s[i] == u'\\') {
                size_t slashes = 0;
                while (i < n && s[i] == u'\\') ++slashes, ++i;
                // Backslashes before a quote are halved, and an odd count escapes the quote: three
                // backslashes and a quote give one backslash and a literal quote.
                if (i < n && s[i] == u'"') {
                    arg.append(slashes / 2, u'\\');
                    if (slashes % 2) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, u'\\');
                }
            } else if (s[i] == u'"') {
                // Inside quotes, "" gives one quote and stays quoted: "a""b" gives a"b.
                if (inQuotes && i + 1 < n && s[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++i;
                }
            } else {
                arg += s[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::u16string quoteArgument(std::u16string_view a) {
    // Only a non-empty argument without blanks or quotes is returned as is; an empty one becomes
    // "".
    if (!a.empty() && a.find_first_of(u" \t\"") == std::u16string_view::npos) return std::u16string(a);
    std::u16string out = u"\"";
    size_t slashes = 0;
    for (char16_t c : a) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        if (c == u'"') {
            // For a\"b this writes "a\\\"b", which splitArguments reads back as a\"b.
            out.append(slashes * 2 + 1, u'\\');
        } else {
            out.append(slashes, u'\\');
        }
        slashes = 0;
        out += c;
    }
    // Trailing backslashes are doubled so that the closing quote is not escaped.
    out.append(slashes * 2, u'\\');
    out += u'"';
    return out;
}

std::vector<std::u16string> imageCandidates(std::u16string_view s) {
    std::vector<std::u16string> out;
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i < s.size() && s[i] == u'"') {
        size_t end = s.find(u'"', i + 1);
        out.emplace_back(s.substr(i + 1, end == std::u16string_view::npos ? std::u16string_view::npos : end - i - 1));
        return out;
    }
    const size_t start = i;
    // A prefix is emitted at each blank or end that follows a non-blank, so "a  b" gives "a" and
    // "a  b", and trailing blanks add nothing.
    for (; i <= s.size(); ++i) {
        if (i == s.size() || isBlank(s[i])) {
            if (i > start && !isBlank(s[i - 1])) out.emplace_back(s.substr(start, i - start));
        }
    }
    return out;
}

std::u16string_view fileNameOf(std::u16string_view path) {
    size_t pos = path.find_last_of(u"\\/");
    return pos == std::u16string_view::npos ? path : path.substr(pos + 1);
}

std::u16string withExeExtension(std::u16string_view name) {
    std::u16string out(name);
    // Only the file name is checked, so C:\v1.2\tool becomes C:\v1.2\tool.exe.
    if (fileNameOf(name).find(u'.') == std::u16string_view::npos) out += u".exe";
    return out;
}

}  // namespace vantu::proc
