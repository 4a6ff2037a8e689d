/*
 * Builds cabinet archives byte by byte in memory and checks how CabinetReader extracts them. build
 * turns a Spec (folders of uncompressed data, file entries, layout switches) into the header,
 * folder list, file list and data blocks, compressing MSZIP blocks with zlib against earlier
 * output and optionally checksumming each block. MemorySource hands those bytes to the reader, in
 * short reads if asked, and MemorySink writes wanted files to anonymous memory files while logging
 * each open and done in order. Tests cover extraction order, early stopping, unsupported features,
 * damaged input, checksum arithmetic, and an MSI package built with wixl whose external cabinet
 * each case rewrites.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/msi/CabinetReader.h"
#include "platform/msi/MsiPackage.h"
#include "tests/support/TemporaryFolder.h"

using vantu::msi::CabinetReader;
using Result = CabinetReader::Result;

namespace {

// Values written into a folder entry's type field; build encodes only stored and MSZIP data, and
// the other two appear only as types the reader must leave alone.
constexpr uint16_t kStored = 0, kMszip = 1, kLzx = 0x1503, kQuantum = 0x0F72;

// Writes little-endian into bytes that must already exist, so 0x1234 at 0 becomes 0x34 then 0x12.
void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i) & 0xFF);
}
// Grows the string first so that put16 writes the new last two bytes.
void add16(std::string& s, uint16_t v) {
    s.resize(s.size() + 2);
    put16(s, s.size() - 2, v);
}
void add32(std::string& s, uint32_t v) {
    s.resize(s.size() + 4);
    put32(s, s.size() - 4, v);
}

// Bytes that compress, with matches reaching back across block boundaries.
std::string sample(size_t size, unsigned seed) {
    std::string out(size, '\0');
    // Folds the seed into the generator's start so that each seed gives a different sequence.
    uint32_t x = seed * 2654435761u + 1;
    const char* words = "cabinet folder block data file ";
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Roughly one byte in five comes from the generator and the rest follow the 31-character
        // word cycle, so the data compresses yet is not one repeated run.
        out[i] = (x >> 24) % 5 == 0 ? char(x >> 16) : words[(i + seed) % 31];
    }
    return out;
}

// A block's data as a cabinet holds it: 'CK', then one raw deflate stream using the previous output as history.
std::string mszipBlock(const std::string& history, const std::string& block) {
    z_stream z{};
    // Negative window bits make deflate emit a raw stream with no zlib header or trailer.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Without history the block compresses alone; with it, matches can point back into the bytes
    // the reader has already produced.
    if (!history.empty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(history.data()), uInt(history.size()));
    // Z_FINISH is given in a single call, so the buffer must hold the whole output; deflateBound
    // plus a margin ensures that.
    std::string out(deflateBound(&z, uLong(block.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z.avail_in = uInt(block.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return "CK" + out;
}

// Describes a cabinet for build to lay out; file offsets and sizes are within the named folder's
// uncompressed data.
struct Spec {
    struct Folder {
        uint16_t type = kMszip;
        std::string data;  // uncompressed
        // Each folder is cut into pieces of this many uncompressed bytes, the last possibly
        // shorter.
        size_t blockSize = 32768;
    };
    struct File {
        std::string name;
        uint16_t folder = 0;
        uint32_t offset = 0, size = 0;
    };
    std::vector<Folder> folders;
    std::vector<File> files;
    // When false, every block's checksum field stays zero, so damage placed in a block is not
    // caught by its checksum first.
    bool sums = true;
    bool filesLast = false;     // the file list after the data, so a count or name running on meets the end
    std::string headerReserve;  // a reserved area in the header
    std::string before;         // taken by the compressor as output before each folder's, not held by the cabinet
};

// What build produced, with offsets that tests use to damage particular fields.
struct Built {
    std::string bytes;
    // Byte offset of the first file entry.
    size_t filesAt = 0;
    // Offsets of each block's 8-byte header, so a test can patch a block's sizes (+4, +6) or its
    // first data bytes (+8 on).
    std::vector<std::vector<size_t>> blocksAt;  // each folder's data blocks
};

Built build(const Spec& spec) {
    Built b;
    std::string files;
    // Each file entry holds size, offset, folder and three fixed 16-bit words, then the
    // NUL-terminated name.
    for (const auto& f : spec.files) {
        add32(files, f.size);
        add32(files, f.offset);
        add16(files, f.folder);
        add16(files, 0x5B8F);
        add16(files, 0x3E42);
        add16(files, 0x20);
        files += f.name + '\0';
    }
    std::vector<std::vector<std::string>> blocks;  // with their headers
    for (const auto& folder : spec.folders) {
        auto& out = blocks.emplace_back();
        // An empty folder gets no blocks.
        for (size_t at = 0; at < folder.data.size(); at += folder.blockSize) {
            const std::string plain = folder.data.substr(at, folder.blockSize);
            // The history is the bytes before this block (spec.before, then the folder so far),
            // cut to their last 32768. At at = 65536 with before empty, max(65536, 32768) - 32768
            // = 32768 keeps the last 32 KiB; at at = 0 it keeps nothing, so the first block has no
            // dictionary.
            const std::string data =
                folder.type == kStored
                    ? plain
                    : mszipBlock((spec.before + folder.data.substr(0, at))
                                     .substr(std::max<size_t>(spec.before.size() + at, 32768) - 32768),
                                 plain);
            // Block header: checksum at 0, stored size at 4, uncompressed size at 6, both sizes
            // cut to 16 bits.
            std::string block(8, '\0');
            put16(block, 4, uint16_t(data.size()));
            put16(block, 6, uint16_t(plain.size()));
            if (spec.sums) {
                const auto* p = reinterpret_cast<const uint8_t*>(data.data());
                const auto* h = reinterpret_cast<const uint8_t*>(block.data());
                // The data's checksum seeds a checksum over the header's four size bytes, so
                // altering either a size or the data changes the stored sum.
                put32(block, 0, CabinetReader::checksum(h + 4, 4, CabinetReader::checksum(p, data.size(), 0)));
            }
            out.push_back(block + data);
        }
    }
    // 36 fixed header bytes, plus a 16-bit reserve size, two zero bytes and the reserve itself
    // when one is set.
    const size_t header = 36 + (spec.headerReserve.empty() ? 0 : 4 + spec.headerReserve.size());
    const size_t folderList = 8 * spec.folders.size();
    // The first block follows the file list unless the list is moved after the data.
    size_t dataAt = header + folderList + (spec.filesLast ? 0 : files.size());
    b.filesAt = header + folderList;

    std::string& s = b.bytes;
    s = "MSCF";
    // Offset 8 holds the total size and offset 16 the file list's offset; both are patched once
    // the layout is known.
    add32(s, 0);
    add32(s, 0);  // the size, set below
    add32(s, 0);
    add32(s, 0);  // the file list's offset, set below
    add32(s, 0);
    s += "\x03\x01";
    // Folder count at 26, file count at 28, flags at 30 (4 when a reserve follows), then two fixed
    // words; tests patch these offsets directly.
    add16(s, uint16_t(spec.folders.size()));
    add16(s, uint16_t(spec.files.size()));
    add16(s, spec.headerReserve.empty() ? 0 : 4);
    add16(s, 0x1234);
    add16(s, 0);
    if (!spec.headerReserve.empty()) {
        add16(s, uint16_t(spec.headerReserve.size()));
        s += std::string(2, '\0');
        s += spec.headerReserve;
    }
    // Each 8-byte folder entry gives its first block's offset, its block count and its type;
    // dataAt then moves past this folder's blocks for the next entry.
    for (size_t i = 0; i < spec.folders.size(); ++i) {
        add32(s, uint32_t(dataAt));
        add16(s, uint16_t(blocks[i].size()));
        add16(s, spec.folders[i].type);
        for (const auto& block : blocks[i]) dataAt += block.size();
    }
    if (!spec.filesLast) s += files;
    for (const auto& folder : blocks) {
        auto& at = b.blocksAt.emplace_back();
        for (const auto& block : folder) {
            at.push_back(s.size());
            s += block;
        }
    }
    if (spec.filesLast) {
        b.filesAt = s.size();
        s += files;
    }
    // Only now is the final size known, after every block and a trailing file list have been
    // appended.
    put32(s, 8, uint32_t(s.size()));
    put32(s, 16, uint32_t(b.filesAt));
    return b;
}

// The cabinet in memory, read a few bytes at a time when chunk says so.
struct MemorySource : CabinetReader::Source {
    // A chunk of SIZE_MAX returns as much as asked; a small chunk makes every read short, so the
    // reader must loop until it has what it needs.
    explicit MemorySource(std::string b, size_t chunk = SIZE_MAX) : bytes(std::move(b)), chunk(chunk) {}
    bool seek(uint64_t offset) override {
        // Any offset is accepted, even past the end; the next read then returns 0.
        position = offset;
        return true;
    }
    ptrdiff_t read(void* data, size_t size) override {
        if (position >= bytes.size()) return 0;
        const size_t n = std::min({size, chunk, size_t(bytes.size() - position)});
        std::memcpy(data, bytes.data() + position, n);
        position += n;
        return ptrdiff_t(n);
    }
    std::string bytes;
    size_t chunk;
    uint64_t position = 0;
};

// Files written to anonymous memory files; records what was opened and completed, in order.
struct MemorySink : CabinetReader::Sink {
    // A file is wanted only if its name is in this list, and its id is its index there.
    explicit MemorySink(std::vector<std::string> names) : names(std::move(names)) {}
    ~MemorySink() override {
        for (const auto& [id, fd] : kept) ::close(fd);
    }
    size_t want(std::string_view name) override {
        const auto it = std::find(names.begin(), names.end(), name);
        // kSkip tells the reader to pass over a file it is not asked for.
        return it == names.end() ? kSkip : size_t(it - names.begin());
    }
    int open(size_t id) override {
        // Logged before refusing or failing, so a refused or unwritable file still shows an open
        // event.
        events.push_back("open " + names[id]);
        if (refused.count(names[id])) return -1;
        // A read-only descriptor makes the reader's writes fail, which is how the tests reach
        // WriteFailed.
        if (readOnly.count(names[id])) return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int fd = ::memfd_create(names[id].c_str(), MFD_CLOEXEC);
        EXPECT_GE(fd, 0);
        // A duplicate is kept so the written bytes stay readable whatever the reader does with the
        // returned descriptor.
        kept[id] = ::dup(fd);
        return fd;
    }
    void done(size_t id) override { events.push_back("done " + names[id]); }

    // What was written to a file; nullopt when it was never opened.
    std::optional<std::string> contents(const std::string& name) const {
        // An unknown name yields names.size() as its index, which is never in kept, so it gives
        // nullopt like a file never opened.
        const auto it = kept.find(size_t(std::find(names.begin(), names.end(), name) - names.begin()));
        if (it == kept.end()) return std::nullopt;
        // The file's length is where lseek to the end lands; pread then reads from the start
        // without moving that offset.
        std::string out(size_t(::lseek(it->second, 0, SEEK_END)), '\0');
        EXPECT_EQ(::pread(it->second, out.data(), out.size(), 0), ssize_t(out.size()));
        return out;
    }

    std::vector<std::string> names;
    // Names whose open returns -1, and names whose open gives an unwritable descriptor; neither is
    // kept.
    std::set<std::string> refused, readOnly;
    // Duplicated descriptors by id, closed in the destructor.
    std::map<size_t, int> kept;
    // "open name" and "done name" strings in the order the reader called the sink.
    std::vector<std::string> events;
};

// Two folders of several files: one spans four blocks, one is empty and one starts where another ends, and the
// cabinet's file list is not in the order of the data.
Spec twoFolders(uint16_t type) {
    Spec spec;
    // The first folder splits into blocks of 32768, 32768, 32768 and 1696 bytes, the second into
    // 32768, 32768 and 4464.
    spec.folders = {{type, sample(100000, 1)}, {type, sample(70000, 2)}};
    // first.bin covers 0 to 40000 and second.txt 40000 to 100000 of folder 0, empty.txt sits at
    // 40000, and the second folder's two files split its 70000 bytes at 32768.
    spec.files = {
        {"second.txt", 0, 40000, 60000}, {"first.bin", 0, 0, 40000},    {"empty.txt", 0, 40000, 0},
        {"other.dat", 1, 0, 32768},      {"last.dat", 1, 32768, 37232},
    };
    return spec;
}

std::string expected(const Spec& spec, const std::string& name) {
    for (const auto& f : spec.files)
        if (f.name == name) return spec.folders[f.folder].data.substr(f.offset, f.size);
    return {};
}

TEST(CabinetReaderTest, WritesEachWantedFileFromStoredAndCompressedFolders) {
    for (const uint16_t type : {kStored, kMszip}) {
        // Each type is read whole and in 7-byte pieces, so block and header reads must survive
        // short reads.
        for (const size_t chunk : {size_t(SIZE_MAX), size_t(7)}) {
            SCOPED_TRACE(std::to_string(type) + " chunk " + std::to_string(chunk));
            const Spec spec = twoFolders(type);
            MemorySource source(build(spec).bytes, chunk);
            // Asked for out of order; first.bin is not wanted.
            MemorySink sink({"last.dat", "second.txt", "empty.txt", "other.dat"});
            std::string error;
            ASSERT_EQ(CabinetReader::extract(source, sink, error), Result::Extracted) << error;
            for (const auto& name : sink.names) EXPECT_EQ(sink.contents(name), expected(spec, name)) << name;
            EXPECT_EQ(sink.contents("first.bin"), std::nullopt);
            // Folder by folder in the order of the data, each file complete before the next is opened.
            EXPECT_EQ(sink.events, (std::vector<std::string>{"open empty.txt", "done empty.txt", "open second.txt",
                                                             "done second.txt", "open other.dat", "done other.dat",
                                                             "open last.dat", "done last.dat"}));
        }
    }
}

TEST(CabinetReaderTest, ReadsNoFolderDataPastTheLastWantedFile) {
    // Blocks that would be refused if read: the third of the first folder (first.bin ends in the second) and the
    // first of the second folder, of which nothing is wanted.
    for (const uint16_t type : {kStored, kMszip}) {
        SCOPED_TRACE(type);
        Spec spec = twoFolders(type);
        // Without checksums the patched sizes below are not caught by a checksum, so only reading
        // those blocks could refuse the cabinet.
        spec.sums = false;
        Built built = build(spec);
        // An uncompressed size of 40000 exceeds what a block may hold; the third block of folder 0
        // covers bytes 65536 on, past first.bin's end at 40000.
        put16(built.bytes, built.blocksAt[0][2] + 6, 40000);
        put16(built.bytes, built.blocksAt[1][0] + 6, 40000);
        MemorySource source(built.bytes);
        MemorySink sink({"first.bin"});
        std::string error;
        ASSERT_EQ(CabinetReader::extract(source, sink, error), Result::Extracted) << error;
        EXPECT_EQ(sink.contents("first.bin"), expected(spec, "first.bin"));
    }
}

TEST(CabinetReaderTest, AFileTheCallerSkipsOrCannotWriteIsNotDone) {
    const Spec spec = twoFolders(kMszip);
    {
        MemorySource source(build(spec).bytes);
        MemorySink sink({"second.txt", "other.dat"});
        // open returns -1 for this file: it is skipped without a done event and extraction
        // continues to other.dat.
        sink.refused.insert("second.txt");
        std::string error;
        ASSERT_EQ(CabinetReader::extract(source, sink, error), Result::Extracted) << error;
        EXPECT_EQ(sink.events, (std::vector<std::string>{"open second.txt", "open other.dat", "done other.dat"}));
        EXPECT_EQ(sink.contents("other.dat"), expected(spec, "other.dat"));
    }
    {
        MemorySource source(build(spec).bytes);
        MemorySink sink({"second.txt", "other.dat"});
        sink.readOnly.insert("second.txt");
        std::string error;
        // A write that fails stops the whole extraction, so other.dat is never opened.
        EXPECT_EQ(CabinetReader::extract(source, sink, error), Result::WriteFailed);
        EXPECT_EQ(error, "cannot write file second.txt");
        EXPECT_EQ(sink.events, (std::vector<std::string>{"open second.txt"}));
    }
}

TEST(CabinetReaderTest, LeavesOtherCompressionTypesReservedAreasAndCabinetSetsToAnotherReader) {
    struct Case {
        const char* what;
        std::function<void(Spec&)> change;
        std::function<void(std::string&)> patch;
    } cases[] = {
        {"LZX folder", [](Spec& s) { s.folders[1].type = kLzx; }, nullptr},
        {"Quantum folder", [](Spec& s) { s.folders[0].type = kQuantum; }, nullptr},
        {"reserved header area", [](Spec& s) { s.headerReserve = "sign"; }, nullptr},
        {"previous cabinet", nullptr, [](std::string& b) { put16(b, 30, 1); }},
        {"next cabinet", nullptr, [](std::string& b) { put16(b, 30, 2); }},
        {"file continued from the previous cabinet", [](Spec& s) { s.files[4].folder = 0xFFFD; }, nullptr},
        {"file continued in the next cabinet", [](Spec& s) { s.files[4].folder = 0xFFFE; }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spec spec = twoFolders(kMszip);
        if (c.change) c.change(spec);
        std::string bytes = build(spec).bytes;
        if (c.patch) c.patch(bytes);
        MemorySource source(bytes);
        MemorySink sink({"first.bin", "second.txt", "empty.txt", "other.dat", "last.dat"});
        std::string error;
        EXPECT_EQ(CabinetReader::extract(source, sink, error), Result::Unsupported) << error;
        // Every case must be refused before any file is opened.
        EXPECT_TRUE(sink.events.empty());
    }
}

TEST(CabinetReaderTest, RefusesADamagedCabinetWithoutWritingPastAFilesBytes) {
    // Each case changes a good cabinet (stored or compressed, file list before or after the data).
    struct Case {
        const char* what;
        uint16_t type;
        bool filesLast;
        std::function<void(Built&)> damage;
        const char* said;
    } cases[] = {
        {"truncated header", kMszip, false, [](Built& b) { b.bytes.resize(20); }, "ends within its header"},
        {"not a cabinet", kMszip, false, [](Built& b) { b.bytes[0] = 'Z'; }, "not a cabinet"},
        {"folder list cut", kMszip, false, [](Built& b) { b.bytes.resize(36 + 12); }, "ends within its folder list"},
        {"folder count past the end", kStored, true,
         [](Built& b) {
             // A folder count of 2000 asks for 16000 bytes of folder entries, but the cabinet is
             // cut to 56 bytes.
             put16(b.bytes, 26, 2000);
             b.bytes.resize(36 + 8 * 2 + 4);
         },
         "ends within its folder list"},
        {"file list offset past the end", kMszip, false, [](Built& b) { put32(b.bytes, 16, 0xFFFFFF00); },
         "ends within its file list"},
        {"file count past the end", kMszip, true, [](Built& b) { put16(b.bytes, 28, 6); }, "ends within its file list"},
        {"name not terminated", kMszip, true, [](Built& b) { b.bytes.pop_back(); }, "ends within its file list"},
        {"name too long", kMszip, true,
         [](Built& b) {
             b.bytes.pop_back();
             // The last name loses its terminator and gains 300 more bytes, making it 308 bytes
             // long.
             b.bytes += std::string(300, 'n') + '\0';
         },
         "longer than 255 bytes"},
        {"file in a folder that is not there", kMszip, false, [](Built& b) { put16(b.bytes, b.filesAt + 8, 2); },
         "names a folder the cabinet does not have"},
        {"file past its folder's blocks", kMszip, false,
         [](Built& b) { put32(b.bytes, b.filesAt, 0xFFFFFFF0); },  // second.txt's size
         "file second.txt lies past its folder's data"},
        {"file past its folder's data", kStored, false,
         [](Built& b) { put32(b.bytes, b.filesAt, 60001); },  // within the last block's 32 KiB, past its bytes
         "file second.txt lies past its folder's data"},
        {"file past a compressed folder's data", kMszip, false, [](Built& b) { put32(b.bytes, b.filesAt, 60001); },
         "file second.txt lies past its folder's data"},
        {"folder data past the end", kMszip, false, [](Built& b) { put32(b.bytes, 36, 0x7FFFFFF0); },
         "ends within a data block"},
        {"data cut", kMszip, false, [](Built& b) { b.bytes.resize(b.blocksAt[0][2] + 100); },
         "ends within a data block"},
        {"block claiming more than 32 KiB", kStored, false,
         [](Built& b) {
             put16(b.bytes, b.blocksAt[0][1] + 4, 40000);
             put16(b.bytes, b.blocksAt[0][1] + 6, 40000);
         },
         "holds more than 32 KiB"},
        {"stored block's sizes differ", kStored, false, [](Built& b) { put16(b.bytes, b.blocksAt[0][1] + 6, 100); },
         "two sizes differ"},
        {"compressed block's size differs", kMszip, false,
         [](Built& b) { put16(b.bytes, b.blocksAt[0][1] + 6, 32767); }, "size differs from its data"},
        {"bad signature", kMszip, false, [](Built& b) { b.bytes[b.blocksAt[0][1] + 8] = 'C' + 1; },
         "lacks its signature"},
        {"damaged deflate data", kMszip, false, [](Built& b) { b.bytes[b.blocksAt[0][1] + 10] = '\xFF'; },
         "is damaged"},
        {"checksum", kStored, false, [](Built& b) { b.bytes[b.blocksAt[0][2] + 100] ^= 1; }, "checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spec spec = twoFolders(c.type);
        spec.filesLast = c.filesLast;
        // Checksums are written only for the checksum case, so the other damage reaches the check
        // it is meant to trigger.
        spec.sums = std::string(c.what) == "checksum";  // else the checksum would refuse a changed block first
        Built built = build(spec);
        c.damage(built);
        MemorySource source(built.bytes);
        MemorySink sink({"first.bin", "second.txt", "empty.txt", "other.dat", "last.dat"});
        std::string error;
        EXPECT_EQ(CabinetReader::extract(source, sink, error), Result::Damaged);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        // A file may have been opened before the damage was found; if it was not done, what was
        // written must be a correct prefix, and a file longer than its bytes fails the comparison.
        for (const auto& name : sink.names) {
            const auto got = sink.contents(name);
            const std::string want = expected(spec, name);
            if (!got) continue;
            const bool done = std::find(sink.events.begin(), sink.events.end(), "done " + name) != sink.events.end();
            EXPECT_EQ(*got, done ? want : want.substr(0, got->size())) << name;
        }
    }
}

TEST(CabinetReaderTest, MatchesReachTheFolders32KiBBeforeABlockButNothingBeforeTheFolder) {
    // 32 KiB of noise, then the same again: each match of the second half reaches exactly 32 KiB back, across
    // blocks of 3000 bytes and files of 1000, each of which is written out before the next block.
    std::string noise = sample(32768, 7);
    // Scrambling each byte by its position breaks up the word cycle, so the second copy's matches
    // come from the first copy 32 KiB back.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char(noise[i] * 31 + i * 7 + (i >> 8));
    Spec spec;
    spec.folders = {{kMszip, noise + noise, 3000}};
    for (uint32_t at = 0; at < spec.folders[0].data.size(); at += 1000)
        spec.files.push_back({"f" + std::to_string(at), 0, at, std::min<uint32_t>(1000, 65536 - at)});
    std::vector<std::string> names;
    for (const auto& f : spec.files) names.push_back(f.name);
    {
        MemorySource source(build(spec).bytes);
        MemorySink sink(names);
        std::string error;
        ASSERT_EQ(CabinetReader::extract(source, sink, error), Result::Extracted) << error;
        for (const auto& name : names) EXPECT_EQ(sink.contents(name), expected(spec, name)) << name;
    }
    // The first block made against bytes the folder does not hold.
    spec.before = noise;
    MemorySource source(build(spec).bytes);
    MemorySink sink(names);
    std::string error;
    EXPECT_EQ(CabinetReader::extract(source, sink, error), Result::Damaged);
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    EXPECT_TRUE(sink.events.empty());
}

TEST(CabinetReaderTest, ABlockThatExpandsPastItsLimitIsRefused) {
    // One compressed block of 40000 bytes that claims 32768.
    Spec spec;
    spec.sums = false;
    // A single block of 40000 bytes, whose size fits in 16 bits as written by build.
    spec.folders = {{kMszip, std::string(40000, 'a'), 40000}};
    spec.files = {{"a", 0, 0, 32768}};
    Built built = build(spec);
    // The header now promises 32768 bytes, and the decompressed data runs past that.
    put16(built.bytes, built.blocksAt[0][0] + 6, 32768);
    MemorySource source(built.bytes);
    MemorySink sink({"a"});
    std::string error;
    EXPECT_EQ(CabinetReader::extract(source, sink, error), Result::Damaged);
    EXPECT_NE(error.find("expands past 32 KiB"), std::string::npos) << error;
    EXPECT_TRUE(sink.events.empty());
}

TEST(CabinetReaderTest, ChecksumOfWordsAndOfTheBytesLeftOver) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(CabinetReader::checksum(bytes, 0, 0x11223344), 0x11223344u);
    EXPECT_EQ(CabinetReader::checksum(bytes, 4, 0), 0x04030201u);
    EXPECT_EQ(CabinetReader::checksum(bytes, 5, 0), 0x04030201u ^ 0x05u);
    // Leftover bytes are taken with the first one most significant, so 5, 6, 7 give 0x050607.
    EXPECT_EQ(CabinetReader::checksum(bytes, 7, 0), 0x04030201u ^ 0x050607u);
    EXPECT_EQ(CabinetReader::checksum(bytes, 9, 0), 0x04030201u ^ 0x08070605u ^ 0x09u);
}

// A package whose files are in a cabinet beside it, which each case writes.
class PackageCabinetTest : public ::testing::Test {
protected:
    // Writes a WiX source with one file per name, each file holding its own name, and builds p.msi
    // with wixl; the package points to an external ext.cab, which each case replaces, so the
    // expected contents come from that cabinet, not from these files.
    void SetUp() override {
        std::ofstream wxs(dir.path() + "/p.wxs");
        wxs << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
               "<Product Id=\"{5C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}\" Name=\"Cab\" Language=\"1033\" "
               "Version=\"1.0.0\" Manufacturer=\"VANTU\" UpgradeCode=\"{5C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F6}\">\n"
               "<Package InstallerVersion=\"200\" Compressed=\"yes\"/>\n"
               "<Media Id=\"1\" Cabinet=\"ext.cab\" EmbedCab=\"no\"/>\n"
               "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"APPDIR\" Name=\"App\">\n"
               "<Component Id=\"Main\" Guid=\"{5C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F7}\">\n";
        for (const auto& name : names) {
            std::ofstream(dir.path() + "/" + name) << name;
            wxs << "<File Id=\"" << name << "\" Name=\"" << name << "\" Source=\"" << name << "\"/>\n";
        }
        wxs << "</Component></Directory></Directory>\n"
               "<Feature Id=\"All\" Level=\"1\"><ComponentRef Id=\"Main\"/></Feature>\n"
               "</Product>\n</Wix>\n";
        wxs.close();
        ASSERT_EQ(std::system(("cd '" + dir.path() + "' && wixl -o p.msi p.wxs >/dev/null").c_str()), 0);
    }

    void writeCabinet(const std::string& bytes) const {
        std::ofstream(dir.path() + "/ext.cab", std::ios::binary | std::ios::trunc) << bytes;
    }

    // Extracts keys into a sink's memory files; the completed ones in done.
    bool extract(const std::vector<std::string>& keys, MemorySink& sink, std::vector<std::string>& done,
                 std::string& error) const {
        // The package opens its external cabinet itself; the callbacks map a key's index to the
        // sink's id for that name and record finished keys.
        const auto package = vantu::msi::MsiPackage::open(dir.path() + "/p.msi", error);
        if (!package) return false;
        return package->extractFiles(
            keys, [&](size_t i) { return sink.open(sink.want(keys[i])); }, [&](size_t i) { done.push_back(keys[i]); },
            error);
    }

    vantu::test::TemporaryFolder dir{"vantu-cab"};
    const std::vector<std::string> names{"first.bin", "second.txt", "empty.txt", "other.dat", "last.dat"};
};

TEST_F(PackageCabinetTest, EachReaderWritesTheSameFiles) {
    struct Case {
        const char* what;
        uint16_t type;
        std::string reserve;  // a reserved area leaves the cabinet to the cabinet library
    } cases[] = {{"stored", kStored, ""}, {"compressed", kMszip, ""}, {"library", kMszip, "sign"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spec spec = twoFolders(c.type);
        spec.headerReserve = c.reserve;
        writeCabinet(build(spec).bytes);
        const std::vector<std::string> keys{"last.dat", "second.txt", "empty.txt", "first.bin", "other.dat"};
        MemorySink sink(names);
        std::vector<std::string> done;
        std::string error;
        // All five keys are wanted, in an order that is not that of the data.
        ASSERT_TRUE(extract(keys, sink, done, error)) << error;
        for (const auto& name : names) EXPECT_EQ(sink.contents(name), expected(spec, name)) << name;
        // Sorted so that only which files were finished is compared, not their order.
        std::sort(done.begin(), done.end());
        EXPECT_EQ(done, (std::vector<std::string>{"empty.txt", "first.bin", "last.dat", "other.dat", "second.txt"}));

        // A key no cabinet holds.
        MemorySink again(names);
        done.clear();
        // first.bin is still finished even though absent.txt makes the call fail.
        EXPECT_FALSE(extract({"first.bin", "absent.txt"}, again, done, error));
        EXPECT_EQ(error, "file not found in the package's cabinets: absent.txt");
        EXPECT_EQ(done, std::vector<std::string>{"first.bin"});
    }
}

TEST_F(PackageCabinetTest, AFileThatCannotBeWrittenIsNamedAlikeByEachReader) {
    for (const std::string reserve : {"", "sign"}) {
        SCOPED_TRACE(reserve);
        Spec spec = twoFolders(kMszip);
        spec.headerReserve = reserve;
        writeCabinet(build(spec).bytes);
        MemorySink sink(names);
        sink.readOnly.insert("second.txt");
        std::vector<std::string> done;
        std::string error;
        EXPECT_FALSE(extract({"second.txt", "other.dat"}, sink, done, error));
        // The same message is expected whether this reader or the cabinet library (chosen by the
        // reserve) handles the cabinet.
        EXPECT_EQ(error, "cannot write file second.txt");
        EXPECT_TRUE(std::find(done.begin(), done.end(), "second.txt") == done.end());
    }
}

TEST_F(PackageCabinetTest, ADamagedCabinetIsNamedInTheError) {
    Spec spec = twoFolders(kMszip);
    Built built = build(spec);
    // Checksums are on by default, so this changed signature byte is reported as a checksum
    // mismatch before its signature is read.
    built.bytes[built.blocksAt[0][1] + 8] = 'X';
    writeCabinet(built.bytes);
    MemorySink sink(names);
    std::vector<std::string> done;
    std::string error;
    EXPECT_FALSE(extract({"first.bin"}, sink, done, error));
    EXPECT_EQ(error, "damaged cabinet ext.cab: a data block's checksum does not match its bytes");
    EXPECT_TRUE(done.empty());
}

}  // namespace
