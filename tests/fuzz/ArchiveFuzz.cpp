// Feeds arbitrary bytes to the archive reader: the header checks, every typed reader, arrays, object arrays,
// nested objects and the dump. Damaged input must end in a Y4Exception, never in a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"

namespace {

using Zorv::Y4Archive;

// Reads whatever a PATH holds, descending a few levels.
class Probe : public Zorv::Y4Object {
public:
    explicit Probe(int depth) : _depth(depth) {}
    ~Probe() override = default;

    // Every one-byte id from 0 to 255 is tried. An id that itemInfo does not report is skipped,
    // and each one it does report is read by its stored type.
    void readFromArchive(Y4Archive& a) override {
        for (int n = 0; n < 256; ++n) {
            const uint8_t id = static_cast<uint8_t>(n);
            uint8_t type = 0;
            uint32_t size = 0;
            if (!a.itemInfo(id, &type, &size)) continue;
            readItem(a, id, type, size);
        }
    }

private:
    void readItem(Y4Archive& a, uint8_t id, uint8_t type, uint32_t size) {
        switch (type) {
            case Y4Archive::BOOL: {
                bool v;
                a.readBool(id, v);
                break;
            }
            case Y4Archive::INT8: {
                int8_t v;
                a.readInt8(id, v);
                break;
            }
            case Y4Archive::UINT8: {
                uint8_t v;
                a.readUInt8(id, v);
                break;
            }
            case Y4Archive::INT16: {
                int16_t v;
                a.readInt16(id, v);
                break;
            }
            case Y4Archive::UINT16: {
                uint16_t v;
                a.readUInt16(id, v);
                break;
            }
            case Y4Archive::INT32: {
                int32_t v;
                a.readInt32(id, v);
                break;
            }
            case Y4Archive::UINT32: {
                uint32_t v;
                a.readUInt32(id, v);
                break;
            }
            case Y4Archive::INT64: {
                int64_t v;
                a.readInt64(id, v);
                break;
            }
            case Y4Archive::UINT64: {
                uint64_t v;
                a.readUInt64(id, v);
                break;
            }
            case Y4Archive::FLOAT32: {
                float v;
                a.readFloat(id, v);
                break;
            }
            case Y4Archive::FLOAT64: {
                double v;
                a.readDouble(id, v);
                break;
            }
            case Y4Archive::BINARY: {
                // A forged size is capped at 1 MiB before the buffer is made, so a size of
                // 0xFFFFFFFF asks for 1048576 bytes and not 4 GiB.
                if (size > (1u << 20)) size = 1u << 20;
                std::vector<uint8_t> bytes(size);
                a.readBinary(id, bytes.data(), size);
                break;
            }
            case Y4Archive::PATH:
                readPath(a, id);
                break;
            // Type bytes with no reader are left unread.
            default:
                break;
        }
    }

    void readPath(Y4Archive& a, uint8_t id) {
        // Probe(0) sets off nesting that stops at depth 4, so a chain of PATHs inside PATHs cannot
        // recurse without bound.
        if (_depth >= 4) return;
        uint8_t countType = 0;
        // The path is entered only to check whether item 1 is a UINT32 count, and it is left
        // before anything else is read.
        a.pathInto(id);
        const bool hasCount = a.itemInfo(1, &countType, nullptr) && countType == Y4Archive::UINT32;
        a.leavePath();
        if (hasCount) {
            const uint32_t count = a.readArrayCount(id);
            std::vector<int32_t> words(count);
            try {
                // If this throws part way through, the archive may be left inside nested paths.
                a.readInt32Array(id, words.data(), 0, 0);
            } catch (const Zorv::Y4Exception&) {
                // Elements of another width; the array is read as objects below.
                while (a.depth() > _depth + 1) a.leavePath();
            }
            // At most 600 probes are made whatever the count says, so a count of 1000 yields 600
            // probes, each one level deeper.
            std::vector<Probe> elements(count < 600 ? count : 600, Probe(_depth + 1));
            a.readObjects(id, elements);
        }
        // The same PATH is also read as one nested object, whether or not it held a count.
        Probe nested(_depth + 1);
        a.readObject(id, nested);
    }

    int _depth;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 16 MiB are skipped, which also keeps size within the uint32_t casts below.
    if (size > (1u << 24)) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    Zorv::Y4MemoryStream stream;
    // The whole input is both the stream's length and its capacity.
    stream.attach(bytes.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(size));
    // The dump pass has its own try, so that a throw in toString still lets the typed pass run.
    try {
        Y4Archive archive;
        archive.open(stream, false);
        archive.toString();
    } catch (const Zorv::Y4Exception&) {
    }
    try {
        // The first pass moved the stream, so it is rewound before the archive is opened again.
        stream.seek(0);
        Y4Archive archive;
        archive.open(stream, false);
        Probe probe(0);
        probe.readFromArchive(archive);
    } catch (const Zorv::Y4Exception&) {
    }
    return 0;
}
