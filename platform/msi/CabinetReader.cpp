#include "platform/msi/CabinetReader.h"

#include <isa-l/igzip_lib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/host/HostFiles.h"

namespace vantu::msi {

namespace {

constexpr size_t kHeaderSize = 36;
constexpr size_t kFolderSize = 8;
constexpr size_t kFileSize = 16;
constexpr size_t kBlockHeaderSize = 8;
constexpr size_t kMaxName = 256;          // bytes of a file name, its terminating zero included
constexpr size_t kMaxBlock = 32768;       // uncompressed bytes of one data block
constexpr size_t kMaxBlockInput = 65535;  // compressed bytes of one data block (a 16-bit count)
constexpr size_t kReadSize = 65536;
constexpr size_t kWriteSize = 256 * 1024;  // decompressed data is written in pieces of this size: fewer calls
constexpr uint16_t kStored = 0, kMszip = 1;
constexpr uint16_t kFirstContinuedFolder = 0xFFFD;  // this and above: a file spanning cabinets

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The source read through a buffer, so the small records of the header cost no call each.
class Input {
public:
    explicit Input(CabinetReader::Source& source) : source_(source), buffer_(kReadSize) {}

    bool seek(uint64_t offset) {
        if (offset >= base_ && offset - base_ <= length_) {
            position_ = size_t(offset - base_);
            return true;
        }
        if (!source_.seek(offset)) return failRead();
        base_ = offset;
        position_ = length_ = 0;
        return true;
    }

    // Exactly size bytes; false at the end or on an error.
    bool read(uint8_t* out, size_t size) {
        while (size > 0) {
            if (position_ == length_) {
                base_ += length_;
                position_ = length_ = 0;
                const ptrdiff_t got = source_.read(buffer_.data(), buffer_.size());
                if (got < 0) return failRead();
                if (got == 0) return false;
                length_ = std::min(size_t(got), buffer_.size());
            }
            const size_t n = std::min(size, length_ - position_);
            std::memcpy(out, buffer_.data() + position_, n);
            position_ += n;
            out += n;
            size -= n;
        }
        return true;
    }

    // Why the last read or seek failed, for a refusal of the part being read.
    std::string why(const std::string& part) const {
        return readError_ ? "cannot read the cabinet" : "the cabinet ends within " + part;
    }

private:
    bool failRead() {
        readError_ = true;
        return false;
    }

    CabinetReader::Source& source_;
    std::vector<uint8_t> buffer_;
    uint64_t base_ = 0;  // offset of buffer_[0]
    size_t position_ = 0, length_ = 0;
    bool readError_ = false;
};

struct Folder {
    uint32_t dataOffset = 0;
    uint16_t blocks = 0;
    uint16_t type = 0;
};

struct Entry {
    size_t id = 0;
    uint16_t folder = 0;
    uint64_t start = 0, end = 0;  // in the folder's uncompressed data
    size_t order = 0;             // in the cabinet's file list
    std::string name;
};

// Decompresses one folder at a time and hands each wanted file the part of the data that falls in its range.
class FolderWriter {
public:
    FolderWriter(Input& in, CabinetReader::Sink& sink, std::string& error)
        : in_(in),
          sink_(sink),
          error_(error),
          input_(kMaxBlockInput),
          output_(kMaxBlock + kWriteSize + kMaxBlock + 1),
          inflater_(std::make_unique<inflate_state>()) {
        isal_inflate_init(inflater_.get());
    }

    ~FolderWriter() {
        for (const Open& o : open_) ::close(o.fd);
    }

    // Writes the files of [first, last), all of folder, sorted by start.
    CabinetReader::Result extract(const Folder& folder, const Entry* first, const Entry* last) {
        next_ = first;
        last_ = last;
        uint64_t needed = 0;  // no block past the one holding this offset is read
        for (const Entry* e = first; e != last; ++e) needed = std::max(needed, e->end);
        uint64_t written = 0;  // the folder's offset of data[0]
        size_t held = 0;       // data not yet written
        size_t history = 0;    // bytes of the folder's output kept just before data, for the next block's matches
        uint8_t* const data = output_.data() + kMaxBlock;
        if (!in_.seek(folder.dataOffset)) return damaged(in_.why("its folders' data"));
        for (unsigned b = 0; b < folder.blocks && written + held < needed; ++b) {
            uint8_t header[kBlockHeaderSize];
            if (!in_.read(header, sizeof header)) return damaged(in_.why("a data block"));
            const uint32_t sum = le32(header);
            const size_t size = le16(header + 4), expanded = le16(header + 6);
            if (expanded > kMaxBlock) return damaged("a data block holds more than 32 KiB");
            if (folder.type == kStored && size != expanded) return damaged("a stored data block's two sizes differ");
            uint8_t* const block = folder.type == kStored ? data + held : input_.data();
            if (!in_.read(block, size)) return damaged(in_.why("a data block"));
            if (sum != 0 && CabinetReader::checksum(header + 4, 4, CabinetReader::checksum(block, size, 0)) != sum)
                return damaged("a data block's checksum does not match its bytes");
            if (folder.type == kMszip &&
                !inflateBlock(size, expanded, std::min(kMaxBlock, history + held), data + held))
                return CabinetReader::Result::Damaged;
            held += expanded;
            // Written out once a piece is full or a file can be completed.
            if (held >= kWriteSize || written + held >= nextEnd()) {
                if (const auto r = pass(written, data, held); r != CabinetReader::Result::Extracted) return r;
                written += held;
                // The last 32 KiB of output move before data, where the next block's matches reach.
                if (folder.type == kMszip) {
                    history = std::min(kMaxBlock, history + held);
                    std::memmove(data - history, data + held - history, history);
                }
                held = 0;
            }
        }
        if (const auto r = pass(written, data, held); r != CabinetReader::Result::Extracted) return r;
        if (next_ != last_) return damaged("file " + next_->name + " lies past its folder's data");
        if (!open_.empty()) return damaged("file " + open_.front().entry->name + " lies past its folder's data");
        return CabinetReader::Result::Extracted;
    }

private:
    struct Open {
        int fd;
        const Entry* entry;
    };

    // The first offset at which an open or the next file ends.
    uint64_t nextEnd() const {
        uint64_t end = next_ != last_ ? next_->end : UINT64_MAX;
        for (const Open& o : open_) end = std::min(end, o.entry->end);
        return end;
    }

    CabinetReader::Result damaged(const std::string& why) {
        error_ = why;
        return CabinetReader::Result::Damaged;
    }

    bool refuse(const std::string& why) {
        error_ = why;
        return false;
    }

    // Block data follows 'CK': a deflate stream of its own whose matches may reach into the folder's previous
    // 32 KiB of output, the history bytes before out. A match reaching further back is damage.
    bool inflateBlock(size_t size, size_t expanded, size_t history, uint8_t* out) {
        if (size < 2 || input_[0] != 'C' || input_[1] != 'K')
            return refuse("a compressed data block lacks its signature");
        inflate_state& z = *inflater_;
        isal_inflate_reset(&z);
        z.crc_flag = IGZIP_DEFLATE;
        if (history > 0 && isal_inflate_set_dict(&z, out - history, uint32_t(history)) != ISAL_DECOMP_OK)
            return refuse("cannot start the decompressor");
        z.next_in = input_.data() + 2;
        z.avail_in = uint32_t(size - 2);
        z.next_out = out;
        z.avail_out = uint32_t(kMaxBlock + 1);  // one byte more than a block may hold, to see one that holds more
        const int r = isal_inflate(&z);
        const size_t produced = kMaxBlock + 1 - z.avail_out;
        if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT && r != ISAL_OUT_OVERFLOW)
            return refuse("a compressed data block is damaged");
        if (produced > kMaxBlock) return refuse("a compressed data block expands past 32 KiB");
        if (produced != expanded) return refuse("a compressed data block's size differs from its data");
        return true;
    }

    // The bytes [position, position + size) of the folder go to every open file whose range holds them; files
    // open and close at the offsets where they start and end.
    CabinetReader::Result pass(uint64_t position, const uint8_t* data, size_t size) {
        const uint64_t end = position + size;
        uint64_t at = position;
        for (;;) {
            if (const auto r = settle(at); r != CabinetReader::Result::Extracted) return r;
            if (at == end) return CabinetReader::Result::Extracted;
            uint64_t cut = end;
            for (const Open& o : open_) cut = std::min(cut, o.entry->end);
            if (next_ != last_) cut = std::min(cut, std::max(next_->start, at));
            for (const Open& o : open_)
                if (!host::writeFully(o.fd, {reinterpret_cast<const char*>(data) + (at - position), size_t(cut - at)}))
                    return writeFailed(o);
            at = cut;
        }
    }

    // At offset at of the folder: the files ending there are closed, those starting there opened.
    CabinetReader::Result settle(uint64_t at) {
        for (auto o = open_.begin(); o != open_.end();) {
            if (o->entry->end > at) {
                ++o;
                continue;
            }
            const Open closing = *o;
            o = open_.erase(o);
            if (::close(closing.fd) != 0) return writeFailed({-1, closing.entry});
            sink_.done(closing.entry->id);
        }
        for (; next_ != last_ && next_->start <= at; ++next_) {
            const int fd = sink_.open(next_->id);
            if (fd < 0) continue;
            if (next_->end > next_->start) {
                open_.push_back({fd, next_});
                continue;
            }
            if (::close(fd) != 0) return writeFailed({-1, next_});
            sink_.done(next_->id);
        }
        return CabinetReader::Result::Extracted;
    }

    CabinetReader::Result writeFailed(const Open& o) {
        error_ = "cannot write file " + o.entry->name;
        return CabinetReader::Result::WriteFailed;
    }

    Input& in_;
    CabinetReader::Sink& sink_;
    std::string& error_;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;  // room for 32 KiB of history, decompressed data not yet written, one more block
    std::unique_ptr<inflate_state> inflater_;
    std::vector<Open> open_;
    const Entry* next_ = nullptr;
    const Entry* last_ = nullptr;
};

}  // namespace

uint32_t CabinetReader::checksum(const uint8_t* data, size_t size, uint32_t seed) {
    static_assert(std::endian::native == std::endian::little);
    uint32_t sum = seed;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t word;
        std::memcpy(&word, data + i, 4);
        sum ^= word;
    }
    // The last one to three bytes, the first of them highest.
    uint32_t tail = 0;
    for (; i < size; ++i) tail = tail << 8 | data[i];
    return sum ^ tail;
}

CabinetReader::Result CabinetReader::extract(Source& source, Sink& sink, std::string& error) {
    Input in(source);
    auto damaged = [&](const std::string& why) {
        error = why;
        return Result::Damaged;
    };

    uint8_t header[kHeaderSize];
    if (!in.read(header, sizeof header)) return damaged(in.why("its header"));
    if (std::memcmp(header, "MSCF", 4) != 0) return damaged("not a cabinet");
    const uint32_t filesOffset = le32(header + 16);
    const uint16_t folderCount = le16(header + 26), fileCount = le16(header + 28), flags = le16(header + 30);
    // Reserved areas and links to the previous or next cabinet of a set are left to another reader.
    if (flags != 0) return Result::Unsupported;

    std::vector<Folder> folders(folderCount);
    for (Folder& f : folders) {
        uint8_t record[kFolderSize];
        if (!in.read(record, sizeof record)) return damaged(in.why("its folder list"));
        f = {le32(record), le16(record + 4), le16(record + 6)};
        if (f.type != kStored && f.type != kMszip) return Result::Unsupported;
    }

    std::vector<Entry> wanted;
    if (!in.seek(filesOffset)) return damaged(in.why("its file list"));
    for (size_t i = 0; i < fileCount; ++i) {
        uint8_t record[kFileSize];
        if (!in.read(record, sizeof record)) return damaged(in.why("its file list"));
        const uint32_t size = le32(record), start = le32(record + 4);
        const uint16_t folder = le16(record + 8);
        std::string name;
        for (uint8_t c = 1; c != 0;) {
            if (!in.read(&c, 1)) return damaged(in.why("its file list"));
            if (c != 0) name += char(c);
            if (name.size() >= kMaxName) return damaged("a file name is longer than 255 bytes");
        }
        if (folder >= kFirstContinuedFolder) return Result::Unsupported;
        if (folder >= folders.size()) return damaged("file " + name + " names a folder the cabinet does not have");
        const size_t id = sink.want(name);
        if (id == Sink::kSkip) continue;
        const uint64_t end = uint64_t(start) + size;
        if (end > uint64_t(folders[folder].blocks) * kMaxBlock)
            return damaged("file " + name + " lies past its folder's data");
        wanted.push_back({id, folder, start, end, i, std::move(name)});
    }

    // In the order of the data; of files starting at one offset, one that is empty is complete before the next opens.
    std::sort(wanted.begin(), wanted.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.folder, a.start, a.end, a.order) < std::tie(b.folder, b.start, b.end, b.order);
    });
    FolderWriter writer(in, sink, error);
    for (auto first = wanted.begin(); first != wanted.end();) {
        const auto last = std::find_if(first, wanted.end(), [&](const Entry& e) { return e.folder != first->folder; });
        if (const Result r = writer.extract(folders[first->folder], &*first, &*first + (last - first));
            r != Result::Extracted)
            return r;
        first = last;
    }
    return Result::Extracted;
}

}  // namespace vantu::msi
