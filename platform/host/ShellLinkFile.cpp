#include "platform/host/ShellLinkFile.h"

#include <cstdint>
#include <cstring>

namespace vantu::host {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046 as stored (first three fields little-endian).
constexpr unsigned char kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr size_t kClassIdOffset = 4;
constexpr size_t kFlagsOffset = 20;

constexpr uint32_t kHasLinkTargetIdList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasName = 0x4;
constexpr uint32_t kHasRelativePath = 0x8;
constexpr uint32_t kIsUnicode = 0x80;

constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
// A link info header of this size or more carries the offsets of the Unicode strings.
constexpr uint32_t kUnicodeLinkInfoHeader = 0x24;
constexpr uint32_t kPlainLinkInfoHeader = 0x1C;

uint16_t u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

uint32_t u32(std::string_view b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }

// A zero-terminated 8-bit string starting at `at` within `b` (code page taken as Latin-1); false when it has no
// terminator inside `b`.
bool ansiString(std::string_view b, size_t at, std::u16string& out) {
    out.clear();
    for (size_t i = at; i < b.size(); ++i) {
        if (b[i] == 0) return true;
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i])));
    }
    return false;
}

// A zero-terminated UTF-16 string starting at `at` within `b`.
bool unicodeString(std::string_view b, size_t at, std::u16string& out) {
    out.clear();
    for (size_t i = at; i + 1 < b.size(); i += 2) {
        char16_t c = u16(b, i);
        if (c == 0) return true;
        out.push_back(c);
    }
    return false;
}

// The link info structure, already cut to its own size.
bool parseLinkInfo(std::string_view info, std::u16string& path) {
    if (info.size() < kPlainLinkInfoHeader) return false;
    const uint32_t headerSize = u32(info, 4);
    const uint32_t flags = u32(info, 8);
    if (headerSize < kPlainLinkInfoHeader || headerSize > info.size()) return false;
    if (!(flags & kVolumeIdAndLocalBasePath)) return true;  // a network link: no local path

    const bool unicode = headerSize >= kUnicodeLinkInfoHeader;
    std::u16string base, suffix;
    if (unicode) {
        const uint32_t baseAt = u32(info, 0x1C);
        const uint32_t suffixAt = u32(info, 0x20);
        if (baseAt < headerSize || baseAt >= info.size() || !unicodeString(info, baseAt, base)) return false;
        if (suffixAt != 0 &&
            (suffixAt < headerSize || suffixAt >= info.size() || !unicodeString(info, suffixAt, suffix)))
            return false;
    } else {
        const uint32_t baseAt = u32(info, 0x10);
        const uint32_t suffixAt = u32(info, 0x18);
        if (baseAt < headerSize || baseAt >= info.size() || !ansiString(info, baseAt, base)) return false;
        // The suffix belongs to the network part; a local link may still carry an empty one.
        if (suffixAt != 0 && (suffixAt < headerSize || suffixAt >= info.size() || !ansiString(info, suffixAt, suffix)))
            return false;
    }
    path = base + suffix;
    return true;
}

// One counted string of the string data; advances `at`.
bool countedString(std::string_view b, size_t& at, bool unicode, std::u16string* out) {
    if (at + 2 > b.size()) return false;
    const size_t count = u16(b, at);
    at += 2;
    const size_t bytes = unicode ? count * 2 : count;
    if (bytes > b.size() - at) return false;
    if (out) {
        out->clear();
        for (size_t i = 0; i < count; ++i)
            out->push_back(unicode ? u16(b, at + 2 * i) : static_cast<char16_t>(static_cast<unsigned char>(b[at + i])));
    }
    at += bytes;
    return true;
}

}  // namespace

bool parseShellLink(std::string_view b, ShellLinkData& link) {
    link = ShellLinkData{};
    if (b.size() < kHeaderSize || u32(b, 0) != kHeaderSize) return false;
    if (std::memcmp(b.data() + kClassIdOffset, kLinkClassId, sizeof kLinkClassId) != 0) return false;
    const uint32_t flags = u32(b, kFlagsOffset);
    size_t at = kHeaderSize;

    if (flags & kHasLinkTargetIdList) {
        if (at + 2 > b.size()) return false;
        const size_t listSize = u16(b, at);
        at += 2;
        if (listSize > b.size() - at) return false;
        at += listSize;
    }
    if (flags & kHasLinkInfo) {
        if (at + 4 > b.size()) return false;
        const uint32_t infoSize = u32(b, at);
        if (infoSize < 4 || infoSize > b.size() - at) return false;
        if (!parseLinkInfo(b.substr(at, infoSize), link.localPath)) return false;
        at += infoSize;
    }
    const bool unicode = flags & kIsUnicode;
    if (flags & kHasName && !countedString(b, at, unicode, nullptr)) return false;
    if (flags & kHasRelativePath && !countedString(b, at, unicode, &link.relativePath)) return false;
    return true;
}

}  // namespace vantu::host
