/*
 * Builds a package archive from a list of named entries: add, addMarker and addFolder check names
 * and queue entries, and write streams them out through a small little-endian file writer. Before
 * anything is written, each file entry's folder is checked to be reachable when the entries are
 * extracted in order. Each file is then read twice, once for its CRC-32 and once for its zlib
 * chunks, because the CRC comes before the data and the output is never rewound. A failed write
 * removes the partial archive.
 */
#include "tools/vpkwrite/VpkWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

namespace vantu::vpk {

namespace {

// Twelve bytes with no terminator, written as the archive's first field.
constexpr char kMagic[12] = {'o', 'K', 'A', 'L', ' ', 'P', 'a', 'c', 'k', 'a', 'g', 'e'};
// Kind byte after an entry's name: the file kind is followed by size, CRC and chunks, the marker
// kind by nothing.
constexpr uint8_t kKindFile = 0;
constexpr uint8_t kKindMarker = 0xFF;

// Owns one output file opened for binary writing; every write failure becomes a runtime_error
// naming the path.
class Out {
public:
    explicit Out(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
        if (!file_) throw std::runtime_error("cannot create " + path.string());
    }
    // Closes only if close() has not already done so.
    ~Out() {
        if (file_) std::fclose(file_);
    }
    void bytes(const void* data, size_t size) {
        // The size test keeps a zero-length write from reaching fwrite at all.
        if (size && std::fwrite(data, 1, size, file_) != size)
            throw std::runtime_error("cannot write " + path_.string());
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    // Least significant byte first, so 0x1234 is written as 34 12.
    void u16(uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    // Reports a failed final flush, which a destructor could not; file_ is cleared first so the
    // destructor does not close the handle a second time.
    void close() {
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) throw std::runtime_error("cannot write " + path_.string());
    }

private:
    std::FILE* file_;
    std::filesystem::path path_;
};

// UTF-8 to UTF-16 code units; throws on malformed input.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        // The lead byte gives the sequence length and its payload bits, e.g. 0xC3 starts a
        // two-byte sequence with payload 0x03.
        if (c < 0x80) {
            cp = c, n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, n = 4;
        } else {
            throw std::runtime_error("name is not UTF-8: " + s);
        }
        if (i + n > s.size()) throw std::runtime_error("name is not UTF-8: " + s);
        for (size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) throw std::runtime_error("name is not UTF-8: " + s);
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += n;
        // Code points above the basic plane become a surrogate pair: U+1F600 leaves 0xF600 after
        // the subtraction, giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// The reader refuses names that leave the package folder; the writer refuses them too.
void checkName(const std::string& name) {
    if (name.empty()) throw std::runtime_error("empty entry name");
    // Splits on backslashes and checks each part, so a leading, trailing or doubled backslash
    // yields an empty part and is refused, as are "." and ".." and characters reserved in Windows
    // file names.
    size_t start = 0;
    while (true) {
        const size_t end = name.find('\\', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." || part.find_first_of(":/\"<>|?*") != std::string::npos)
            throw std::runtime_error("unusable entry name: " + name);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Everything before the last backslash: a\b\c.txt gives a\b, and a top-level c.txt gives the empty
// root folder.
std::string parentOf(const std::string& name) {
    const size_t cut = name.rfind('\\');
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

}  // namespace

// Keeps the level within zlib's 0-9 and the chunk within 1..kMaxChunk, so every chunk fits the
// reader's output buffer.
VpkWriter::VpkWriter(int level, uint32_t chunk) : level_(level), chunk_(chunk) {
    if (level < 0 || level > 9) throw std::invalid_argument("zlib level must be 0-9");
    if (chunk == 0 || chunk > kMaxChunk) throw std::invalid_argument("chunk size must be 1..262144");
}

void VpkWriter::add(std::string name, std::filesystem::path source) {
    checkName(name);
    entries_.push_back({std::move(name), std::move(source)});
}

void VpkWriter::addMarker(std::string name) {
    checkName(name);
    // An empty source path is what marks the entry as data-less throughout writeArchive.
    entries_.push_back({std::move(name), {}});
}

void VpkWriter::addFolder(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::filesystem::path> files;
    // Only regular files are listed, so an empty directory produces no entry.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), folder));
    // Shallow entries first, then by name: a folder is created by the first file directly inside it.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        // Depth is the number of path components: a.txt is 1 and sub\b.txt is 2, so each folder's
        // own files sort before the files of its subfolders.
        const auto da = std::distance(a.begin(), a.end()), db = std::distance(b.begin(), b.end());
        return da != db ? da < db : a < b;
    });
    for (const auto& rel : files) {
        std::string name = prefix;
        // Components are joined with backslashes after the optional prefix, whatever separator the
        // platform path uses.
        for (const auto& part : rel) {
            if (!name.empty()) name += '\\';
            name += part.string();
        }
        // Goes through add, so each generated name is checked like a hand-given one.
        add(name, folder / rel);
    }
}

void VpkWriter::write(const std::filesystem::path& archive) const {
    try {
        writeArchive(archive);
    } catch (...) {
        // No half-written archive is left for a build step to pick up.
        std::error_code ec;
        // By the time this handler runs, unwinding has destroyed the Out object and closed the
        // file, so it can be removed; the error code keeps a failed removal from replacing the
        // original exception.
        std::filesystem::remove(archive, ec);
        throw;
    }
}

void VpkWriter::writeArchive(const std::filesystem::path& archive) const {
    // Every entry's folder must be creatable with one level missing at most.
    std::set<std::string> folders{""};
    for (const auto& e : entries_) {
        if (e.source.empty()) continue;
        const std::string parent = parentOf(e.name);
        if (!folders.count(parent) && !folders.count(parentOf(parent)))
            throw std::runtime_error("folder of " + e.name + " would not exist when it is extracted");
        folders.insert(parent);
    }

    // Summed only for the header; file_size throws for a missing source, which stops the write
    // before the archive is created.
    uint64_t total = 0;
    for (const auto& e : entries_)
        if (!e.source.empty()) total += std::filesystem::file_size(e.source);

    Out out(archive);
    // Header: magic, version, total size, a zero word, a zero byte, three zero bytes and the entry
    // count, 32 bytes in all.
    out.bytes(kMagic, sizeof kMagic);
    out.u32(1);                // format version
    out.u32(uint32_t(total));  // uncompressed bytes (low word)
    out.u32(0);
    out.u8(0);
    out.bytes("\0\0\0", 3);
    out.u32(uint32_t(entries_.size()));

    // Both buffers are shared by all entries: one holds an uncompressed chunk, the other the
    // largest compressed chunk.
    std::unique_ptr<uint8_t[]> in(new uint8_t[chunk_]);
    std::unique_ptr<uint8_t[]> packed(new uint8_t[kMaxCompressed]);
    // Keeps the output buffer larger than the biggest allowed chunk by this margin, so compress2
    // has room even for data that does not compress.
    static_assert(VpkWriter::kMaxCompressed >= VpkWriter::kMaxChunk + VpkWriter::kMaxChunk / 1000 + 64);
    for (const auto& e : entries_) {
        const std::u16string name = utf16(e.name);
        // The length field counts UTF-16 code units, so the limit is 65535 units, not bytes.
        if (name.size() > 0xFFFF) throw std::runtime_error("entry name too long: " + e.name);
        out.u16(uint16_t(name.size()));
        for (char16_t c : name) out.u16(uint16_t(c));
        if (e.source.empty()) {
            out.u8(kKindMarker);
            continue;
        }
        // Files over 4 GiB are refused because the size field is 32 bits.
        const uint64_t size = std::filesystem::file_size(e.source);
        if (size > 0xFFFFFFFFull) throw std::runtime_error("file too large: " + e.source.string());
        std::ifstream src(e.source, std::ios::binary);
        if (!src) throw std::runtime_error("cannot read " + e.source.string());
        // CRC-32 of the content, computed in a first pass.
        uLong crc = crc32(0, nullptr, 0);
        // e.g. 600000 bytes with 262144-byte chunks reads 262144, 262144 and 75712; a zero-byte
        // file reads nothing and keeps the empty CRC.
        for (uint64_t left = size; left;) {
            const auto n = static_cast<std::streamsize>(std::min<uint64_t>(left, chunk_));
            if (!src.read(reinterpret_cast<char*>(in.get()), n))
                throw std::runtime_error("cannot read " + e.source.string());
            crc = crc32(crc, in.get(), uInt(n));
            left -= uint64_t(n);
        }
        // Clears any stream state flags left by the first pass before rewinding for the second.
        src.clear();
        src.seekg(0);
        // The CRC has to be written before the chunks, which is why the content was already read
        // once.
        out.u8(kKindFile);
        out.u32(uint32_t(size));
        out.u32(uint32_t(crc));
        for (uint64_t left = size; left;) {
            const auto n = static_cast<std::streamsize>(std::min<uint64_t>(left, chunk_));
            if (!src.read(reinterpret_cast<char*>(in.get()), n))
                throw std::runtime_error("cannot read " + e.source.string());
            // Reset to the buffer's capacity for each chunk because compress2 replaces it with the
            // compressed length.
            uLongf packedSize = kMaxCompressed;
            if (compress2(packed.get(), &packedSize, in.get(), uLong(n), level_) != Z_OK)
                throw std::runtime_error("cannot compress " + e.source.string());
            // Each chunk is its compressed length followed by that many bytes; an empty file gets
            // no chunks.
            out.u32(uint32_t(packedSize));
            out.bytes(packed.get(), packedSize);
            left -= uint64_t(n);
        }
    }
    // An explicit close, so a failed final flush throws and write removes the archive.
    out.close();
}

}  // namespace vantu::vpk
