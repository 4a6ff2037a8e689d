/*
 * Tests extractPackage, which reads <bin>\<package>.vpk and writes its entries under
 * <staging>\<package> on the test host. ArchiveBytes lays out archives field by field: 12 magic
 * bytes, 16 zero bytes and an entry count. Each entry is then a counted UTF-16 name, a kind byte,
 * a 32-bit size and another 32-bit field. For files, the entry continues with zlib chunks, each
 * preceded by its byte length. The cases cover a hand-written fixture, chunks at the 256 KiB
 * output limit, missing folders, links out of the host, damaged data, escaping names, and which
 * output stays after a failure.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "installer/worker/PackageArchive.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"

namespace {

using Bytes = std::string;

// The hand-written fixture: hex bytes with '#' comments.
Bytes loadHexFixture(const std::string& path) {
    std::ifstream in(path);
    Bytes out;
    std::string line;
    while (std::getline(in, line)) {
        // Everything from '#' to the end of the line is dropped. Each remaining
        // whitespace-separated word becomes one byte read as hex, and std::stoi throws on a word
        // that is not hex.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string hex;
        while (words >> hex) out += static_cast<char>(std::stoi(hex, nullptr, 16));
    }
    return out;
}

// Archive bytes laid out field by field as the format's tables give them.
struct ArchiveBytes {
    Bytes data;
    explicit ArchiveBytes(uint32_t count, const char* magic = "oKAL Package") {
        // The header is the magic's 12 bytes, 16 zero bytes and the 32-bit count: 12 + 16 + 4 = 32
        // bytes before the first entry.
        data.append(magic, 12);
        data.append(16, '\0');
        u32(count);
    }
    ArchiveBytes& u8(uint8_t v) {
        data += static_cast<char>(v);
        return *this;
    }
    // Values are written low byte first, so u16(0x1234) appends 0x34 then 0x12.
    ArchiveBytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    ArchiveBytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    ArchiveBytes& name(const std::u16string& n) {
        // A name is a 16-bit count of code units followed by those units, with no terminator.
        u16(uint16_t(n.size()));
        for (char16_t c : n) u16(uint16_t(c));
        return *this;
    }
    ArchiveBytes& chunk(const Bytes& packed) {
        u32(uint32_t(packed.size()));
        data += packed;
        return *this;
    }
    // A file entry of kind 0 with its content in one chunk.
    ArchiveBytes& file(const std::u16string& n, const Bytes& content) {
        name(n).u8(0).u32(uint32_t(content.size())).u32(0);
        // The size field holds the unpacked length. An empty file has no chunk after its header.
        return content.empty() ? *this : chunk(deflated(content));
    }
    static Bytes deflated(const Bytes& content) {
        // compress writes one whole zlib stream: header, deflate data and Adler-32. The buffer
        // starts at compressBound so the stream fits, then is trimmed to the length compress
        // reports.
        uLongf size = compressBound(uLong(content.size()));
        Bytes out(size, '\0');
        compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                 uLong(content.size()));
        out.resize(size);
        return out;
    }
};

class PackageArchiveTest : public vantu::test::HostTest {
protected:
    void SetUp() override {
        host.makeFolder(u"C:\\bin");
        // Both folders exist in every test. Cases that need a missing one pass other paths.
        host.makeFolder(u"C:\\stage");
    }
    void putArchive(const Bytes& bytes, std::u16string_view name = u"pkg") {
        host.writeFile(u"C:\\bin\\" + std::u16string(name) + u".vpk", bytes);
    }
    bool extract(const char16_t* package = u"pkg") { return Zorv::extractPackage(u"C:\\bin", u"C:\\stage", package); }
};

TEST_F(PackageArchiveTest, HandWrittenFixtureExtracts) {
    putArchive(loadHexFixture(vantu::test::sourceDir() + "/tests/data/vpk/fixture.vpk.hex"), u"fixture");
    ASSERT_TRUE(extract(u"fixture"));
    EXPECT_EQ(host.readFile(u"C:\\stage\\fixture\\readme.txt"), "hello");
    // Entry of kind 0xFF: nothing written, and the entry after it was read from right after its kind byte.
    EXPECT_FALSE(host.exists(u"C:\\stage\\fixture\\docs"));
    // A sub-folder entry creates its one missing folder level; two chunks make one file.
    EXPECT_EQ(host.readFile(u"C:\\stage\\fixture\\sub\\a.txt"), "abc");
    EXPECT_EQ(host.readFile(u"C:\\stage\\fixture\\empty.txt"), "");
}

// Chunks that fill the 256 KiB output buffer to its last byte, stored and compressed, then a short one: one
// decompressor serves every chunk in turn and nothing of one chunk reaches the next.
TEST_F(PackageArchiveTest, ChunksFillingTheOutputBufferExtractWhole) {
    // 0x40000 bytes is 256 KiB, so each of the first three chunks fills the output buffer to its
    // last byte.
    Bytes noise(0x40000, '\0');
    uint32_t x = 12345;
    // A fixed-seed linear congruential generator gives repeatable pseudo-random bytes, taking the
    // top byte of each state.
    for (char& c : noise) c = char((x = x * 1103515245 + 12345) >> 24);
    const Bytes zeros(0x40000, '\0');
    Bytes stored(compressBound(0x40000), '\0');
    uLongf storedSize = stored.size();
    // Level 0 makes compress2 emit stored blocks, so this chunk is slightly over 0x40000 bytes yet
    // still a whole zlib stream.
    compress2(reinterpret_cast<Bytef*>(stored.data()), &storedSize, reinterpret_cast<const Bytef*>(noise.data()),
              0x40000, 0);
    stored.resize(storedSize);
    putArchive(ArchiveBytes(1)
                   .name(u"big.bin")
                   .u8(0)
                   .u32(3 * 0x40000 + 3)
                   .u32(0)
                   .chunk(stored)
                   .chunk(ArchiveBytes::deflated(zeros))
                   .chunk(ArchiveBytes::deflated(noise))
                   .chunk(ArchiveBytes::deflated("end"))
                   .data);
    ASSERT_TRUE(extract());
    // Any bytes carried from one chunk into the next would change the length or order of this
    // concatenation.
    EXPECT_TRUE(host.readFile(u"C:\\stage\\pkg\\big.bin") == noise + zeros + noise + "end");
}

TEST_F(PackageArchiveTest, ExistingOutputIsOverwrittenAndPackageFolderMayExist) {
    // The old content is longer than "new", so a write that did not truncate would leave its tail
    // behind.
    host.writeFile(u"C:\\stage\\pkg\\a.txt", "old content that is longer");
    putArchive(ArchiveBytes(1).file(u"a.txt", "new").data);
    ASSERT_TRUE(extract());
    EXPECT_EQ(host.readFile(u"C:\\stage\\pkg\\a.txt"), "new");
}

TEST_F(PackageArchiveTest, MissingFoldersAndArchiveAreRefused) {
    putArchive(ArchiveBytes(1).file(u"a.txt", "x").data);
    // A missing staging folder is refused and not created. A missing bin folder or archive is
    // refused as well.
    EXPECT_FALSE(Zorv::extractPackage(u"C:\\bin", u"C:\\nowhere", u"pkg"));
    EXPECT_FALSE(host.exists(u"C:\\nowhere"));
    EXPECT_FALSE(Zorv::extractPackage(u"C:\\nobin", u"C:\\stage", u"pkg"));
    EXPECT_FALSE(extract(u"absent"));
}

TEST_F(PackageArchiveTest, APackageFolderLinkedOutOfTheHostIsRefused) {
    // The outside folder sits next to the host's root, and a symlink puts it in place of
    // C:\stage\pkg. Extraction must fail without writing anything into it.
    std::string outside = host.dir() + "-outside";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, host.hostPath(u"C:\\stage") + "/pkg");
    putArchive(ArchiveBytes(1).file(u"a.txt", "written outside").data);
    EXPECT_FALSE(extract());
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    std::filesystem::remove_all(outside);
}

struct DamageCase {
    const char* what;
    Bytes bytes;
    const char16_t* leftOver;  // a file that must not remain, or null
};

TEST_F(PackageArchiveTest, DamagedArchivesAreRefused) {
    const Bytes packedHello = ArchiveBytes::deflated("hello");
    Bytes truncated = ArchiveBytes(1).file(u"cut.txt", std::string(1000, 'z')).data;
    // The chunk is the last thing in the archive, so cutting 3 bytes removes part of its Adler-32.
    truncated.resize(truncated.size() - 3);
    Bytes corrupt = packedHello;
    corrupt[corrupt.size() - 1] ^= 0x55;  // Adler-32 no longer matches

    // Worked sizes: 0x40000000 entries are claimed but only one follows. 0x80001 is 512 KiB plus
    // one byte, and the archive ends right after that length. The recorded size 3 is smaller than
    // the 5 bytes of "hello". 0x40001 bytes is one more than the 256 KiB output buffer.
    const std::vector<DamageCase> cases = {
        {"magic differs in one byte", ArchiveBytes(1, "oKAL package").file(u"a.txt", "x").data, u"a.txt"},
        {"unknown kind", ArchiveBytes(1).name(u"a.txt").u8(2).u32(1).u32(0).data, u"a.txt"},
        {"count beyond the file", ArchiveBytes(0x40000000).file(u"a.txt", "x").data, nullptr},
        {"archive cut inside a chunk", truncated, u"cut.txt"},
        {"archive cut inside a name", ArchiveBytes(1).u16(5).u16('a').data, nullptr},
        {"chunk longer than the input buffer", ArchiveBytes(1).name(u"big.txt").u8(0).u32(5).u32(0).u32(0x80001).data,
         u"big.txt"},
        {"zero-length chunk", ArchiveBytes(1).name(u"z.txt").u8(0).u32(5).u32(0).u32(0).data, u"z.txt"},
        {"chunk fails to decompress", ArchiveBytes(1).name(u"bad.txt").u8(0).u32(5).u32(0).chunk(corrupt).data,
         u"bad.txt"},
        {"chunk larger than the recorded size",
         ArchiveBytes(1).name(u"over.txt").u8(0).u32(3).u32(0).chunk(packedHello).data, u"over.txt"},
        {"chunk beyond the output buffer",
         ArchiveBytes(1)
             .name(u"huge.txt")
             .u8(0)
             .u32(0x50000)
             .u32(0)
             .chunk(ArchiveBytes::deflated(Bytes(0x40001, 'q')))
             .data,
         u"huge.txt"},
        {"folder two levels deep missing", ArchiveBytes(1).file(u"x\\y\\deep.txt", "d").data, nullptr},
    };
    // Every case overwrites the same pkg.vpk. leftOver names the file its failing entry would have
    // produced, which must not exist afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putArchive(c.bytes);
        EXPECT_FALSE(extract());
        if (c.leftOver) {
            EXPECT_FALSE(host.exists(u"C:\\stage\\pkg\\" + std::u16string(c.leftOver)));
        }
    }
}

// A chunk is one whole zlib stream: its header, every block to the final one, and its Adler-32.
TEST_F(PackageArchiveTest, ChunksThatAreNotWholeZlibStreamsAreRefused) {
    const Bytes packed = ArchiveBytes::deflated("hello");
    Bytes presetDictionary = packed;
    presetDictionary[1] = 0x20;  // FDICT set; 0x7820 is a multiple of 31, so the header's check still holds
    // The zlib header is the first 2 bytes and the Adler-32 the last 4, so substr(2, size - 6) is
    // the bare deflate data.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"without its Adler-32", packed.substr(0, packed.size() - 4)},
        {"raw deflate data", packed.substr(2, packed.size() - 6)},
        {"asking for a preset dictionary", presetDictionary},
        {"cut before its final block", packed.substr(0, packed.size() / 2)},
    };
    for (const auto& [what, chunk] : cases) {
        SCOPED_TRACE(what);
        putArchive(ArchiveBytes(1).name(u"c.txt").u8(0).u32(5).u32(0).chunk(chunk).data);
        EXPECT_FALSE(extract());
        EXPECT_FALSE(host.exists(u"C:\\stage\\pkg\\c.txt"));
    }
}

TEST_F(PackageArchiveTest, FilesCompletedBeforeAFailureStay) {
    // good.txt is written in full before the second entry's unknown kind 7 stops extraction, and
    // it is not removed.
    putArchive(ArchiveBytes(2).file(u"good.txt", "ok").name(u"bad.txt").u8(7).data);
    EXPECT_FALSE(extract());
    EXPECT_EQ(host.readFile(u"C:\\stage\\pkg\\good.txt"), "ok");
}

TEST_F(PackageArchiveTest, EntryNamesOutsideThePackageFolderAreRefused) {
    // Folder a exists, so names that pass through it are refused for their form and not because
    // the folder is missing.
    host.makeFolder(u"C:\\stage\\pkg\\a");
    const std::vector<std::u16string> names = {
        u"",           u"..\\evil.txt",  u"a\\..\\..\\evil.txt", u"\\evil.txt",   u"C:\\evil.txt",
        u"C:evil.txt", u"a\\\\evil.txt", u"a/../../evil.txt",    u".\\evil.txt",  u". .\\evil.txt",
        u"..",         u"a\\",           u"evil\x01.txt",        u"a\\evil?.txt", u"..\\..\\evil.txt",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        putArchive(ArchiveBytes(1).file(name, "pwned").data);
        EXPECT_FALSE(extract());
        // The three places an escaping name could land are checked: the stage root, the drive root
        // and the bin folder.
        EXPECT_FALSE(host.exists(u"C:\\stage\\evil.txt"));
        EXPECT_FALSE(host.exists(u"C:\\evil.txt"));
        EXPECT_FALSE(host.exists(u"C:\\bin\\evil.txt"));
    }
}

}  // namespace
