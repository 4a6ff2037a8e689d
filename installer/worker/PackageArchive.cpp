#include "installer/worker/PackageArchive.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "MoRUUtil/Q6File.h"
#include "MoRUUtil/Q6PathFunctional.h"
#include "platform/win/FileApi.h"
#include "platform/win/HandleApi.h"
#include "platform/win/Shlwapi.h"

namespace Zorv {

namespace {

constexpr char kMagic[12] = {'o', 'K', 'A', 'L', ' ', 'P', 'a', 'c', 'k', 'a', 'g', 'e'};
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kMinEntrySize = 3;  // name length and kind of an entry without name or data
constexpr uint32_t kInputBuffer = 0x80000;
constexpr uint32_t kOutputBuffer = 0x40000;
constexpr size_t kMaxOutputPath = 511;
constexpr uint32_t kOpenRead = moru::file_basic::binary;

bool isFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One path component that stays where it is put: not empty, not made of dots and spaces only (Windows drops
// trailing dots and spaces, so ". ." would climb), no separator, drive colon, wildcard or control character.
bool isPlainComponent(std::u16string_view part) {
    if (part.empty() || part.find_first_not_of(u". ") == std::u16string_view::npos) return false;
    for (char16_t c : part)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'"' || c == u'<' || c == u'>' || c == u'|' ||
            c == u'?' || c == u'*')
            return false;
    return true;
}

// An entry name is a relative path below the package folder.
bool isSafeEntryName(const std::u16string& name) {
    size_t start = 0;
    while (true) {
        const size_t end = name.find(u'\\', start);
        if (!isPlainComponent(std::u16string_view(name).substr(start, end == std::u16string::npos ? end : end - start)))
            return false;
        if (end == std::u16string::npos) return true;
        start = end + 1;
    }
}

// Reads the archive through a buffer: an entry's header is a handful of small fields, each of which would
// otherwise be a read of its own.
class ArchiveReader {
public:
    explicit ArchiveReader(moru::file_basic& file) : file_(file), buffer_(new uint8_t[kReadBuffer]) {}

    bool bytes(void* target, uint32_t count) {
        auto* p = static_cast<uint8_t*>(target);
        while (count) {
            if (begin_ == end_) {
                // Large reads go straight to the target; small ones refill the buffer.
                if (count >= kReadBuffer) {
                    const uint32_t n = file_.read(p, count);
                    if (n == 0) return false;  // cut short
                    p += n;
                    count -= n;
                    continue;
                }
                const uint32_t n = file_.read(buffer_.get(), kReadBuffer);
                if (n == 0) return false;  // cut short
                begin_ = 0;
                end_ = n;
            }
            const uint32_t n = std::min(count, end_ - begin_);
            std::memcpy(p, buffer_.get() + begin_, n);
            begin_ += n;
            p += n;
            count -= n;
        }
        return true;
    }
    bool u8(uint8_t& v) { return bytes(&v, 1); }
    bool u16(uint16_t& v) {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool u32(uint32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }

private:
    static constexpr uint32_t kReadBuffer = 0x10000;
    moru::file_basic& file_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t begin_ = 0, end_ = 0;
};

// The files written: opened as the file class opens them (full path, volume case rule, CREATE_ALWAYS for writing),
// with the package folder's full path and its volume's flags learned once for the whole package rather than once per
// file. Entry names are plain components, so a file's full path is the folder's with the name appended.
class OutputFiles {
public:
    explicit OutputFiles(const std::u16string& packageFolder) : packageFolder_(packageFolder) {}
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;
    ~OutputFiles() { close(); }

    bool open(std::u16string_view name) {
        close();
        if (!knowFolder()) return false;
        full_.resize(folderLength_);
        full_ += u'\\';
        full_ += name;
        if (full_.size() >= MAX_PATH) return false;
        if (!casePreserved_) CharUpperW(full_.data());
        SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        handle_ =
            CreateFileW(full_.c_str(), GENERIC_WRITE, 0, &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle_ != INVALID_HANDLE_VALUE;
    }
    uint32_t write(const void* buffer, uint32_t count) {
        DWORD done = 0;
        return WriteFile(handle_, buffer, count, &done, nullptr) ? done : 0;
    }
    void close() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    // Every entry lies below the package folder, so all share its volume.
    bool knowFolder() {
        if (folderKnown_) return true;
        gr1::tstring full;
        if (!moru::full_path(packageFolder_, full)) return false;
        DWORD flags = 0;
        if (!GetVolumeInformationW(moru::path_root(full).c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            return false;
        WCHAR folder[MAX_PATH] = {};
        const DWORD length = GetFullPathNameW(packageFolder_.c_str(), MAX_PATH, folder, nullptr);
        if (length == 0 || length >= MAX_PATH) return false;
        full_.assign(folder, length);
        // A root's full path ends in its separator.
        if (full_.back() == u'\\') full_.pop_back();
        folderLength_ = full_.size();
        casePreserved_ = (flags & FILE_CASE_PRESERVED_NAMES) != 0;
        folderKnown_ = true;
        return true;
    }

    std::u16string packageFolder_;
    std::u16string full_;  // the package folder's full path, then the file's
    size_t folderLength_ = 0;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool folderKnown_ = false;
    bool casePreserved_ = true;
};

// Inflates one chunk, a whole zlib stream, into output; its size, or -1 when the stream is damaged, does not end
// within the chunk, fails its Adler-32 or needs more than kOutputBuffer bytes.
int64_t inflateChunk(inflate_state& z, uint8_t* input, uint32_t packed, uint8_t* output) {
    isal_inflate_reset(&z);
    z.crc_flag = ISAL_ZLIB;
    z.next_in = input;
    z.avail_in = packed;
    z.next_out = output;
    z.avail_out = kOutputBuffer;
    if (isal_inflate(&z) != ISAL_DECOMP_OK || z.block_state != ISAL_BLOCK_FINISH) return -1;
    return kOutputBuffer - z.avail_out;
}

// Writes one entry's chunks; false on a damaged chunk or a write error.
bool extractData(ArchiveReader& in, OutputFiles& out, uint32_t size, inflate_state& z, uint8_t* input,
                 uint8_t* output) {
    uint32_t written = 0;
    while (written < size) {
        uint32_t packed = 0;
        if (!in.u32(packed) || packed == 0 || packed > kInputBuffer || !in.bytes(input, packed)) return false;
        const int64_t length = inflateChunk(z, input, packed, output);
        if (length < 0) return false;
        // A chunk must not carry the file past its recorded size.
        if (length > size - written) return false;
        if (length && out.write(output, static_cast<uint32_t>(length)) != length) return false;
        written += static_cast<uint32_t>(length);
    }
    return true;
}

}  // namespace

bool extractPackage(const WCHAR* archiveFolder, const WCHAR* destinationFolder, const WCHAR* packageName) {
    if (!archiveFolder || !destinationFolder || !packageName) return false;
    const std::u16string source(archiveFolder), destination(destinationFolder), package(packageName);
    if (!isPlainComponent(package) || !isFolder(source) || !isFolder(destination)) return false;

    const std::u16string packageFolder = destination + u"\\" + package;
    CreateDirectoryW(packageFolder.c_str(), nullptr);
    if (!isFolder(packageFolder)) return false;

    moru::file_basic archive(source + u"\\" + package + u".vpk", kOpenRead);
    if (!archive.is_valid()) return false;
    ArchiveReader in(archive);

    uint8_t header[kHeaderSize];
    if (!in.bytes(header, kHeaderSize) || std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    const uint32_t count =
        uint32_t(header[28]) | uint32_t(header[29]) << 8 | uint32_t(header[30]) << 16 | uint32_t(header[31]) << 24;
    // Each entry takes at least three bytes, so a count the file cannot hold is refused before reading on.
    const uint64_t archiveSize = archive.size();
    if (archiveSize < kHeaderSize || count > (archiveSize - kHeaderSize) / kMinEntrySize) return false;

    const std::unique_ptr<uint8_t[]> input(new uint8_t[kInputBuffer]);
    const std::unique_ptr<uint8_t[]> output(new uint8_t[kOutputBuffer]);
    const auto inflater = std::make_unique<inflate_state>();
    isal_inflate_init(inflater.get());
    std::u16string name, path, lastFolder;  // kept from entry to entry: no allocation per file
    OutputFiles out(packageFolder);
    const std::unique_ptr<uint8_t[]> nameBytes(new uint8_t[2 * 0xFFFF]);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!in.u16(length)) return false;
        // The name's UTF-16LE units in one read.
        if (!in.bytes(nameBytes.get(), 2 * uint32_t(length))) return false;
        name.resize(length);
        for (uint32_t k = 0; k < length; ++k)
            name[k] = static_cast<char16_t>(nameBytes[2 * k] | nameBytes[2 * k + 1] << 8);
        uint8_t kind = 0;
        if (!in.u8(kind)) return false;
        if (kind == 0xFF) continue;
        if (kind > 1) return false;
        uint32_t size = 0, unused = 0;
        if (!in.u32(size) || !in.u32(unused)) return false;

        if (!isSafeEntryName(name)) return false;
        path.assign(packageFolder).append(u"\\").append(name);
        if (path.size() > kMaxOutputPath) return false;
        // Only the last folder level is created; deeper ones come from earlier entries. Entries of one folder follow
        // each other, so the folder is made once for them.
        const std::u16string_view folder(path.data(), path.rfind(u'\\'));
        if (folder != lastFolder) {
            lastFolder = folder;
            CreateDirectoryW(lastFolder.c_str(), nullptr);
        }
        if (!out.open(name)) return false;
        if (!extractData(in, out, size, *inflater, input.get(), output.get())) {
            out.close();
            DeleteFileW(path.c_str());
            return false;
        }
        out.close();
    }
    return true;
}

}  // namespace Zorv
