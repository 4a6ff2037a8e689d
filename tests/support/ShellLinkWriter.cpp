/*
 * Builds shell link bytes in little-endian order. shellLinkBytes writes the fixed header with one
 * flag bit per part present, then the id list, the link info from linkInfo and the string data, in
 * that order. linkInfo lays out a volume id and base paths and computes every offset from the
 * start of the link info.
 */
#include "tests/support/ShellLinkWriter.h"

#include <cstdint>

namespace vantu::test {

namespace {

// Low byte first: 0x1234 becomes 34 12.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putUtf16z(std::string& out, const std::u16string& s) {
    for (char16_t c : s) put16(out, c);
    put16(out, 0);
}

// The count is characters, not bytes; without unicode only the low 8 bits of each character are
// kept.
void putCounted(std::string& out, const std::u16string& s, bool unicode) {
    put16(out, static_cast<uint32_t>(s.size()));
    for (char16_t c : s) {
        if (unicode)
            put16(out, c);
        else
            out.push_back(static_cast<char>(c));
    }
}

std::string linkInfo(const ShellLinkSpec& spec) {
    const bool unicode = spec.unicodeBasePath.has_value();
    // The header is 7 DWORDs (0x1C = 28 bytes); the two Unicode offsets make it 9 (0x24 = 36).
    const uint32_t headerSize = unicode ? 0x24 : 0x1C;
    // VolumeID: size, drive type 3 (fixed), serial number, label offset 0x10, empty label.
    std::string volume;
    // Size 0x11 = 17: four DWORDs plus the one null byte of the empty label at offset 0x10.
    put32(volume, 0x11);
    put32(volume, 3);
    put32(volume, 0x12345678);
    put32(volume, 0x10);
    volume.push_back('\0');

    const uint32_t volumeAt = headerSize;
    const uint32_t baseAt = volumeAt + static_cast<uint32_t>(volume.size());
    const std::string base = spec.localBasePath.value_or("");
    // Without unicode and with base "C:\a": volume at 0x1C (28), base at 45, suffix at 45 + 5 =
    // 50, which is the byte after the base path's null.
    const uint32_t suffixAt = baseAt + static_cast<uint32_t>(base.size()) + 1;
    const uint32_t unicodeBaseAt = suffixAt + 1;
    const uint32_t unicodeSuffixAt =
        unicodeBaseAt + (unicode ? static_cast<uint32_t>(spec.unicodeBasePath->size() + 1) * 2 : 0);

    std::string body;
    body += volume;
    body += base;
    body.push_back('\0');
    body.push_back('\0');  // empty common path suffix
    if (unicode) {
        putUtf16z(body, *spec.unicodeBasePath);
        putUtf16z(body, u"");
    }

    std::string out;
    // The first DWORD is the whole link info's size, header and body.
    put32(out, headerSize + static_cast<uint32_t>(body.size()));
    put32(out, headerSize);
    put32(out, 0x1);  // VolumeIDAndLocalBasePath
    put32(out, volumeAt);
    put32(out, baseAt);
    put32(out, 0);  // no network part
    put32(out, suffixAt);
    if (unicode) {
        put32(out, unicodeBaseAt);
        put32(out, unicodeSuffixAt);
    }
    return out + body;
}

}  // namespace

std::string shellLinkBytes(const ShellLinkSpec& spec) {
    uint32_t flags = 0;
    if (spec.itemIdList) flags |= 0x1;
    // Link info is written when either base path is given; with only the Unicode one, the 8-bit
    // base is empty.
    if (spec.localBasePath || spec.unicodeBasePath) flags |= 0x2;
    if (spec.name) flags |= 0x4;
    if (spec.relativePath) flags |= 0x8;
    if (spec.unicodeStrings) flags |= 0x80;

    std::string out;
    // Header size 0x4C = 76 bytes: 4 + 16 + 4 flags + 4 attributes + 24 times + 4 size + 4 icon +
    // 4 show + 2 hotkey + 10 reserved.
    put32(out, 0x4C);
    for (unsigned char b :
         {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46})
        out.push_back(static_cast<char>(b));
    put32(out, flags);
    put32(out, 0x20);      // FileAttributes: archive
    out.append(24, '\0');  // creation, access and write times
    put32(out, 0);         // FileSize
    put32(out, 0);         // IconIndex
    put32(out, 1);         // ShowCommand: SW_SHOWNORMAL
    put16(out, 0);         // HotKey
    out.append(10, '\0');  // reserved
    if (spec.itemIdList) {
        // The id list's byte count is written as 16 bits before its raw bytes.
        put16(out, static_cast<uint32_t>(spec.itemIdList->size()));
        out += *spec.itemIdList;
    }
    if (flags & 0x2) out += linkInfo(spec);
    // Name comes before relative path, each as a counted string.
    if (spec.name) putCounted(out, *spec.name, spec.unicodeStrings);
    if (spec.relativePath) putCounted(out, *spec.relativePath, spec.unicodeStrings);
    return out;
}

}  // namespace vantu::test
