/*
 * Turns a tree of keys, each holding named and typed values, into a line-based text and reads that
 * text back. The text is a header line followed by one "[path]" line per key, each followed by its
 * values as "name=kind:data" lines. Text values are quoted with backslash escapes, dwords are
 * written as eight hex digits, and every other value is written as hex bytes. Keys too deep to
 * name in full get a "[\depth\name]" header, which the parser resolves against a chain of the keys
 * on the previous header's path. Any malformed line makes parse return nothing.
 */
#include "platform/host/RegistryHive.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/Utf.h"

namespace vantu::host {

namespace {

// Must be the first line exactly (a trailing CR aside), or parse rejects the text.
constexpr std::string_view kHeader = "VANTU REGISTRY HIVE 1";
// The only types given a text form. Any other type, or one of these whose data fails the checks
// below, is written as hex(type).
constexpr uint32_t kSz = 1;
constexpr uint32_t kExpandSz = 2;
constexpr uint32_t kDword = 4;

// Hexadecimal digits of the low `digits` nibbles of n, most significant first.
void appendHex(std::string& out, uint32_t n, int digits, const char* alphabet) {
    // Digits are written from the last slot back while n shifts one nibble per step, so higher
    // nibbles are dropped: n=0x12345 with 4 digits gives "2345", and 0x1A2 gives "01A2".
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(digits));
    for (int i = digits - 1; i >= 0; --i, n >>= 4) out[at + static_cast<size_t>(i)] = alphabet[n & 0xF];
}

constexpr const char* kLowerHex = "0123456789abcdef";
constexpr const char* kUpperHex = "0123456789ABCDEF";

void appendHex4(std::string& out, char prefix, char16_t c) {
    out += prefix;
    appendHex(out, c, 4, kUpperHex);
}

// A high surrogate with no low one after it, or a low surrogate with no high one before it.
// Writers escape such a unit as four hex digits instead of handing it to the UTF-8 conversion.
bool isLoneSurrogate(std::u16string_view s, size_t i) {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) return !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
    if (c >= 0xDC00 && c <= 0xDFFF) return !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF);
    return false;
}

// The UTF-8 of the text appended to out: its leading ASCII units copied, the rest (from the first other unit)
// through toUtf8.
void appendUtf8(std::string& out, std::u16string_view s) {
    // The count of leading units below 0x80, copied by narrowing. Only the rest goes through
    // toUtf8.
    size_t ascii = 0;
    while (ascii < s.size() && s[ascii] < 0x80) ++ascii;
    const size_t at = out.size();
    out.resize(at + ascii);
    for (size_t i = 0; i < ascii; ++i) out[at + i] = static_cast<char>(s[i]);
    if (ascii < s.size()) out += toUtf8(s.substr(ascii));
}

// appendQuoted's escapes of an ASCII unit; null for a unit written as it is.
const char* asciiEscape(char16_t c) {
    switch (c) {
        case u'\\':
            return "\\\\";
        case u'"':
            return "\\\"";
        case u'\n':
            return "\\n";
        case u'\r':
            return "\\r";
        case u'\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// Text with \-escapes, in double quotes, appended to out.
void appendQuoted(std::string& out, std::u16string_view s) {
    // Most texts are ASCII: those are written unit by unit, without the checks for surrogates and UTF-8.
    if (std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; })) {
        out += '"';
        size_t i = 0;
        while (i < s.size()) {
            size_t end = i;
            while (end < s.size() && s[end] >= 0x20 && s[end] != 0x7F && s[end] != u'\\' && s[end] != u'"') ++end;
            const size_t at = out.size();
            out.resize(at + end - i);
            for (size_t k = i; k < end; ++k) out[at + k - i] = static_cast<char>(s[k]);
            if (end == s.size()) break;
            if (const char* esc = asciiEscape(s[end])) {
                out += esc;
            } else {
                out += '\\';
                appendHex4(out, 'u', s[end]);
            }
            i = end + 1;
        }
        out += '"';
        return;
    }
    // plainStart marks the pending run of unescaped units, which is flushed as UTF-8 before each
    // escape. A surrogate pair never splits across an escape, since neither half of a pair is
    // lone.
    out += '"';
    size_t plainStart = 0;
    auto flush = [&](size_t end) { appendUtf8(out, s.substr(plainStart, end - plainStart)); };
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        const char* esc = asciiEscape(c);
        bool special = esc != nullptr || c < 0x20 || c == 0x7F || isLoneSurrogate(s, i);
        if (!special) continue;
        flush(i);
        if (esc != nullptr) {
            out += esc;
        } else {
            out += '\\';
            appendHex4(out, 'u', c);
        }
        plainStart = i + 1;
    }
    flush(s.size());
    out += '"';
}

// A key's name as its header writes it, appended to out.
void appendKeyName(std::string& out, std::u16string_view s) {
    // Escapes '%', control units, DEL, ']' and lone surrogates as '%' plus four hex digits, so
    // "a%b" becomes "a%0025b". Because '%' is escaped too, the reader takes every '%' as the start
    // of an escape.
    size_t plainStart = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (!(c == u'%' || c < 0x20 || c == 0x7F || c == u']' || isLoneSurrogate(s, i))) continue;
        appendUtf8(out, s.substr(plainStart, i - plainStart));
        appendHex4(out, '%', c);
        plainStart = i + 1;
    }
    appendUtf8(out, s.substr(plainStart));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly four hex digits of either case, starting at `at`. Fewer remaining characters or any
// non-hex digit gives nothing, so "00e9" gives 0xE9 and "00e" fails.
std::optional<char16_t> hex4(std::string_view s, size_t at) {
    if (at + 4 > s.size()) return std::nullopt;
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) {
        int d = hexDigit(s[at + i]);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return static_cast<char16_t>(v);
}

// The UTF-16 of UTF-8 text appended to out: ASCII widened in place, anything else through fromUtf8.
void appendFromUtf8(std::u16string& out, std::string_view s) {
    // Text with any byte of 0x80 or above is converted as a whole by fromUtf8. Pure ASCII is
    // widened unit by unit.
    if (!std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out += fromUtf8(s);
        return;
    }
    const size_t at = out.size();
    out.resize(at + s.size());
    for (size_t i = 0; i < s.size(); ++i) out[at + i] = static_cast<char16_t>(s[i]);
}

// Reads a quoted text at the start of `s`; `s` is advanced past it.
std::optional<std::u16string> unquote(std::string_view& s) {
    // Returns nothing for a missing opening quote, a missing closing quote, a backslash at the end
    // or an unknown escape. s is advanced only on success, so the caller can check what follows
    // the closing quote.
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::u16string out;
    size_t i = 1;
    size_t plainStart = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            appendFromUtf8(out, s.substr(plainStart, i - plainStart));
            s.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        appendFromUtf8(out, s.substr(plainStart, i - plainStart));
        if (i + 1 >= s.size()) return std::nullopt;
        char e = s[i + 1];
        i += 2;
        if (e == '\\')
            out += u'\\';
        else if (e == '"')
            out += u'"';
        else if (e == 'n')
            out += u'\n';
        else if (e == 'r')
            out += u'\r';
        else if (e == 't')
            out += u'\t';
        else if (e == 'u') {
            auto v = hex4(s, i);
            if (!v) return std::nullopt;
            out += *v;
            i += 4;
        } else {
            return std::nullopt;
        }
        plainStart = i;
    }
    return std::nullopt;
}

// Every '%' must be followed by four hex digits: "%002" fails and "%0041" gives "A".
std::optional<std::u16string> unescapeKeyName(std::string_view s) {
    std::u16string out;
    size_t plainStart = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '%') {
            ++i;
            continue;
        }
        appendFromUtf8(out, s.substr(plainStart, i - plainStart));
        auto v = hex4(s, i + 1);
        if (!v) return std::nullopt;
        out += *v;
        i += 5;
        plainStart = i;
    }
    appendFromUtf8(out, s.substr(plainStart));
    return out;
}

// True only for whole 16-bit units with exactly one zero unit, the last one. The bytes 41 00 00 00
// pass, while 41 00 and 00 00 41 00 00 00 fail. bytesOf appends just one zero unit on reading, so
// only such data reads back byte for byte.
bool isPlainText(const std::vector<uint8_t>& data) {
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    size_t units = data.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        bool zero = data[2 * i] == 0 && data[2 * i + 1] == 0;
        if (zero != (i + 1 == units)) return false;
    }
    return true;
}

// The text of a string value's data, without its terminating zero, into s.
void unitsOf(const std::vector<uint8_t>& data, std::u16string& s) {
    // Units are read little-endian, low byte first.
    s.resize(data.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (!s.empty() && s.back() == 0) s.pop_back();
}

std::vector<uint8_t> bytesOf(std::u16string_view s) {
    // Two bytes per unit, plus a terminating zero unit left by the zero fill.
    std::vector<uint8_t> data(2 * s.size() + 2, 0);
    for (size_t i = 0; i < s.size(); ++i) {
        data[2 * i] = static_cast<uint8_t>(s[i] & 0xFF);
        data[2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
    }
    return data;
}

// A key's header names its full path while that is short; a deeper key is named by the depth of its parent on the
// path of the key written before it and its own name ("[\<depth>\<name>]"), so the text grows with the tree's
// size, never with the square of its depth. A full path never starts with a backslash, so the two never mix up.
constexpr size_t kLongestFullHeader = 255;

// path: the key's full path while hasPath, which holds while it is no longer than a full header takes; it is
// extended for each subkey and cut back after it. units: room for a value's text.
void writeKey(std::string& out, const RegistryHive::Key& key, std::string& path, bool hasPath, size_t depth,
              std::string_view name, bool isRoot, std::u16string& units) {
    // The root's header is the empty path "[]", written only when the root has values. Every other
    // key always gets a header, even when it holds no values.
    if (!isRoot || !key.values.empty()) {
        if (hasPath) {
            out += "\n[";
            out += path;
            out += "]\n";
        } else {
            // depth-1 is the parent's depth, where the root is 0. A key at depth 5 named x whose
            // parent has no full path is written "[\4\x]", which the parser resolves through
            // chain[4].
            out += "\n[\\";
            out += std::to_string(depth - 1);
            out += '\\';
            out += name;
            out += "]\n";
        }
        for (const auto& v : key.values) {
            // The value with an empty name is written as '@'.
            if (v.name.empty())
                out += '@';
            else
                appendQuoted(out, v.name);
            out += '=';
            if ((v.type == kSz || v.type == kExpandSz) && isPlainText(v.data)) {
                out += v.type == kSz ? "sz:" : "expand_sz:";
                unitsOf(v.data, units);
                appendQuoted(out, units);
            } else if (v.type == kDword && v.data.size() == 4) {
                // Little-endian: the bytes 01 00 00 00 give dword:00000001.
                uint32_t n =
                    v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
                out += "dword:";
                appendHex(out, n, 8, kLowerHex);
            } else {
                out += "hex(";
                out += std::to_string(v.type);
                out += "):";
                // "xx,xx,...,xx", each byte's digits and comma put in place.
                const size_t at = out.size();
                // Three characters per byte minus the last comma, prefilled with commas: two bytes
                // give "ab,cd". Empty data gives just "hex(N):" with the type in decimal.
                out.resize(at + (v.data.empty() ? 0 : 3 * v.data.size() - 1), ',');
                for (size_t i = 0; i < v.data.size(); ++i) {
                    out[at + 3 * i] = kLowerHex[v.data[i] >> 4];
                    out[at + 3 * i + 1] = kLowerHex[v.data[i] & 0xF];
                }
            }
            out += '\n';
        }
    }
    std::string subName;
    // The children of the root always get a full path with no leading backslash. Deeper keys add
    // '\' and their name while the total stays within kLongestFullHeader: a 250-character parent
    // path plus a 5-character name makes 256, so that key gets a relative header. Once a key lacks
    // a full path, so do all its descendants. The path is cut back to its old length after each
    // subtree.
    for (const auto& [folded, sub] : key.subkeys) {
        subName.clear();
        appendKeyName(subName, sub->name);
        const size_t kept = path.size();
        bool subHasPath = false;
        if (isRoot) {
            path += subName;
            subHasPath = true;
        } else if (hasPath && kept + 1 + subName.size() <= kLongestFullHeader) {
            path += '\\';
            path += subName;
            subHasPath = true;
        }
        writeKey(out, *sub, path, subHasPath, depth + 1, subName, false, units);
        path.resize(kept);
    }
}

}  // namespace

// Empty parts are dropped, so "\a\\b\" gives {a, b} and an empty path gives no parts.
std::vector<std::u16string> splitKeyPath(std::u16string_view path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Looks the name up by its foldCase form. The pointer stays owned by the subkeys map.
RegistryHive::Key* RegistryHive::Key::subkey(std::u16string_view name) const {
    auto it = subkeys.find(foldCase(name));
    return it == subkeys.end() ? nullptr : it->second.get();
}

// Returns an existing key whose folded name matches, keeping the spelling it was created with. The
// given spelling is stored only for a new key.
RegistryHive::Key& RegistryHive::Key::createSubkey(std::u16string_view name) {
    auto& slot = subkeys[foldCase(name)];
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = std::u16string(name);
    }
    return *slot;
}

bool RegistryHive::Key::removeSubkey(std::u16string_view name) { return subkeys.erase(foldCase(name)) > 0; }

// index_ maps each folded name to a position in values. It counts as stale when its size differs
// from values, or when the entry found is out of range or points at a value whose name does not
// equalsNoCase the one asked for. It is then rebuilt in full. With duplicate folded names the
// later position wins. The returned pointer is into index_ and lasts only until the next rebuild.
size_t* RegistryHive::Key::indexOf(std::u16string_view name) const {
    auto lookup = [&]() -> size_t* {
        auto it = index_.find(foldCase(name));
        return it == index_.end() ? nullptr : &it->second;
    };
    size_t* at = lookup();
    bool stale = index_.size() != values.size() ||
                 (at != nullptr && (*at >= values.size() || !equalsNoCase(values[*at].name, name)));
    if (!stale) return at;
    index_.clear();
    for (size_t i = 0; i < values.size(); ++i) index_[foldCase(values[i].name)] = i;
    return lookup();
}

const RegistryHive::Value* RegistryHive::Key::value(std::u16string_view name) const {
    size_t* at = indexOf(name);
    return at == nullptr ? nullptr : &values[*at];
}

// An existing value keeps its position and its stored name spelling. Only its type and data are
// replaced.
void RegistryHive::Key::setValue(std::u16string_view name, uint32_t type, std::vector<uint8_t> data) {
    if (size_t* at = indexOf(name)) {
        values[*at].type = type;
        values[*at].data = std::move(data);
        return;
    }
    index_[foldCase(name)] = values.size();
    values.push_back(Value{std::u16string(name), type, std::move(data)});
}

// Erasing shifts every later value down one place, so the whole index is rebuilt.
bool RegistryHive::Key::removeValue(std::u16string_view name) {
    size_t* at = indexOf(name);
    if (at == nullptr) return false;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(*at));
    index_.clear();
    for (size_t i = 0; i < values.size(); ++i) index_[foldCase(values[i].name)] = i;
    return true;
}

// The root always exists, so find and parse never start from null.
RegistryHive::RegistryHive() : root_(std::make_unique<Key>()) {}

// An empty path gives the root. The first missing name gives nullptr, and nothing is created.
RegistryHive::Key* RegistryHive::find(const std::vector<std::u16string>& path) const {
    Key* key = root_.get();
    for (const auto& name : path) {
        key = key->subkey(name);
        if (key == nullptr) return nullptr;
    }
    return key;
}

// A hive with no values and no keys serializes to the header line alone.
std::string RegistryHive::serialize() const {
    std::string out(kHeader);
    out += '\n';
    std::string path;
    std::u16string units;
    writeKey(out, *root_, path, true, 0, {}, true, units);
    return out;
}

std::optional<RegistryHive> RegistryHive::parse(std::string_view text) {
    RegistryHive hive;
    // Stays null until the first key header, and value lines before it are rejected. The chain
    // always holds one more entry than chainNames: chainNames[i] is the header text of chain[i+1].
    Key* current = nullptr;
    // The keys from the root to the key of the last header, for the headers named relative to it.
    std::vector<Key*> chain{&hive.root()};
    // The header text of each name on that path: a full header repeating the leading names of the one before it
    // (as the headers of a written hive do) takes their keys again rather than decoding and looking each one up.
    std::vector<std::string_view> chainNames;
    // Cleared by the first line, which must be the header. Text with no lines at all is rejected
    // at the end.
    bool first = true;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // A trailing CR is removed, so text with CRLF line ends reads the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != kHeader) return std::nullopt;
            first = false;
            continue;
        }
        // Blank lines and '#' lines are passed over, and value lines after them still go to the
        // current key.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            current = &hive.root();
            std::string_view path = line.substr(1, line.size() - 2);
            if (path.starts_with('\\')) {
                // "[\<depth>\<name>]": a sub-key of the key at that depth on the last header's path.
                path.remove_prefix(1);
                const size_t slash = path.find('\\');
                // One to four decimal digits, and nothing else, before the second backslash.
                if (slash == std::string_view::npos || slash == 0 || slash > 4) return std::nullopt;
                size_t depth = 0;
                for (char c : path.substr(0, slash)) {
                    if (c < '0' || c > '9') return std::nullopt;
                    depth = depth * 10 + static_cast<size_t>(c - '0');
                }
                // The depth must name a key on the last header's chain, and the new key must stay
                // within kMaxDepth. With a chain of the root and two keys, "[\2\x]" passes and
                // "[\3\x]" fails.
                if (depth >= chain.size() || depth + 1 > kMaxDepth) return std::nullopt;
                auto name = unescapeKeyName(path.substr(slash + 1));
                if (!name || name->empty() || name->find(u'\\') != std::u16string::npos) return std::nullopt;
                current = &chain[depth]->createSubkey(*name);
                // Keys deeper than the parent are dropped from the chain before the new key is
                // added, keeping chain and chainNames in step.
                chain.resize(depth + 1);
                chainNames.resize(depth);
                chain.push_back(current);
                chainNames.push_back(path.substr(slash + 1));
                continue;
            }
            // Deeper keys than Windows allows mean a damaged hive; counted before any key is made.
            if (!path.empty() && static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) >= kMaxDepth)
                return std::nullopt;
            size_t level = 0;  // names of the path walked
            bool repeated = true;
            // "[]" names the root: with start past the end, the loop never runs and current stays
            // the root.
            size_t start = path.empty() ? 1 : 0;
            while (start <= path.size()) {
                size_t stop = path.find('\\', start);
                if (stop == std::string_view::npos) stop = path.size();
                const std::string_view text = path.substr(start, stop - start);
                // Leading names are reused from the chain while their text matches the last
                // header's, byte for byte, at each level. After "[A\B\C]", the header "[A\B\D]"
                // takes A and B from the chain and creates D under B.
                repeated = repeated && level < chainNames.size() && chainNames[level] == text;
                if (repeated) {
                    current = chain[level + 1];
                } else {
                    auto name = unescapeKeyName(text);
                    // A key name never holds a backslash: it could not be written back as one path component.
                    if (!name || name->empty() || name->find(u'\\') != std::u16string::npos) return std::nullopt;
                    current = &current->createSubkey(*name);
                    chain.resize(level + 1);
                    chainNames.resize(level);
                    chain.push_back(current);
                    chainNames.push_back(text);
                }
                ++level;
                start = stop + 1;
            }
            // Trims keys left over from a deeper previous header, as when "[A\B]" follows
            // "[A\B\C]" and every name was repeated.
            chain.resize(level + 1);
            chainNames.resize(level);
            continue;
        }
        if (current == nullptr) return std::nullopt;
        std::u16string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            auto n = unquote(line);
            if (!n) return std::nullopt;
            name = *n;
        }
        if (line.empty() || line.front() != '=') return std::nullopt;
        line.remove_prefix(1);
        if (line.starts_with("sz:") || line.starts_with("expand_sz:")) {
            uint32_t type = line.starts_with("sz:") ? kSz : kExpandSz;
            line.remove_prefix(type == kSz ? 3 : 10);
            auto s = unquote(line);
            // Nothing may follow the closing quote.
            if (!s || !line.empty()) return std::nullopt;
            current->setValue(name, type, bytesOf(*s));
        } else if (line.starts_with("dword:")) {
            line.remove_prefix(6);
            // Exactly eight hex digits, stored little-endian as four bytes.
            if (line.size() != 8) return std::nullopt;
            uint32_t n = 0;
            for (char c : line) {
                int d = hexDigit(c);
                if (d < 0) return std::nullopt;
                n = n * 16 + static_cast<uint32_t>(d);
            }
            current->setValue(name, kDword,
                              {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 24)});
        } else if (line.starts_with("hex(")) {
            // The type is decimal, and "hex():" gives type 0. The data is two-digit bytes
            // separated by single commas.
            auto close = line.find("):");
            if (close == std::string_view::npos) return std::nullopt;
            uint32_t type = 0;
            for (char c : line.substr(4, close - 4)) {
                if (c < '0' || c > '9') return std::nullopt;
                type = type * 10 + static_cast<uint32_t>(c - '0');
            }
            line.remove_prefix(close + 2);
            std::vector<uint8_t> data;
            while (!line.empty()) {
                if (line.size() < 2) return std::nullopt;
                int hi = hexDigit(line[0]);
                int lo = hexDigit(line[1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                data.push_back(static_cast<uint8_t>(hi * 16 + lo));
                line.remove_prefix(2);
                if (!line.empty()) {
                    if (line.front() != ',') return std::nullopt;
                    line.remove_prefix(1);
                }
            }
            // setValue replaces a value of the same name, so of two lines naming one value the
            // later wins.
            current->setValue(name, type, std::move(data));
        } else {
            return std::nullopt;
        }
    }
    if (first) return std::nullopt;
    return hive;
}

}  // namespace vantu::host
