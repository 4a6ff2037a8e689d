#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "Y4Foundation/Y4ByteOrder.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4Stream.h"

namespace Zorv {

class Y4String;

// The tagged binary tree format. Items are found by an 8-bit id within their PATH; positions are absolute stream
// positions. Reading checks every position, size and count against the stream and refuses damaged archives with
// Y4Exception code kDamaged.
class Y4Archive : public Y4Object {
public:
    enum ItemType : uint8_t {
        PATH = 0,
        BOOL = 1,
        INT8 = 2,
        UINT8 = 3,
        INT16 = 4,
        UINT16 = 5,
        INT32 = 6,
        UINT32 = 7,
        INT64 = 8,
        UINT64 = 9,
        FLOAT32 = 10,
        FLOAT64 = 11,
        BINARY = 12,
    };

    static constexpr uint32_t kMagic = 0x63569147;
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kItemHeaderSize = 10;
    // Archive header: magic, version, reserved bytes, then the root item header.
    static constexpr uint32_t kRootOffset = 20;
    static constexpr uint32_t kHeaderSize = kRootOffset + kItemHeaderSize;
    // PATHs nested deeper than this are refused.
    static constexpr int kMaxDepth = 256;

    // Error codes of the Y4Exceptions thrown here.
    enum : int32_t {
        kBadMagic = 1,
        kNewerVersion = 2,
        kBadHeader = 3,
        kNoSuchChild = 4,
        kMissingItem = 5,
        kTypeMismatch = 6,
        kSizeMismatch = 7,
        // A position, size or count outside the stream, a looping chain or too deep nesting.
        kDamaged = 8,
    };

    struct ItemHeader {
        uint32_t position = 0;
        uint8_t id = 0;
        uint8_t type = PATH;
        uint32_t next = 0;
        uint32_t sizeOrFirstChild = 0;
    };

    // Told of items added to or updated in the archive.
    class Listener {
    public:
        virtual ~Listener();
        virtual void itemAdded(Y4Archive& archive, uint8_t id) = 0;
        virtual void itemUpdated(Y4Archive& archive, uint8_t id) = 0;
    };

    // Visitor of scan: every item in chain order, depth first. Leaf values are read into the value buffer when the
    // scanner has one.
    class Scanner {
    public:
        Scanner(void* valueBuffer = nullptr, uint32_t valueBufferSize = 0)
            : _valueBuffer(valueBuffer), _valueBufferSize(valueBufferSize) {}
        virtual ~Scanner();
        virtual void beginScan() {}
        virtual void didReadHeader(const Y4Archive& /*archive*/) {}
        virtual void visitItem(uint8_t /*id*/, uint8_t /*type*/, const void* /*value*/) {}
        virtual void endScan() {}

        // Nesting level of the item being visited, 0 for the children of the root.
        int depth() const { return _depth; }

    protected:
        int _depth = 0;
        void* _valueBuffer;
        uint32_t _valueBufferSize;

        friend class Y4Archive;
    };

    Y4Archive();
    Y4Archive(const Y4Archive&) = delete;
    Y4Archive& operator=(const Y4Archive&) = delete;
    ~Y4Archive() override;

    // Starts at the stream's position: writes a new header and empty root, or reads and checks them.
    void open(Y4Stream& stream, bool create);
    void readHeader();
    void writeHeader();

    Y4Stream* stream() const { return _stream; }
    uint32_t startPosition() const { return _start; }
    uint8_t version() const { return _version; }
    // Number of PATHs on the path stack, the root included.
    int depth() const { return static_cast<int>(_depth); }
    void setListener(Listener* listener);

    // Child id of the current PATH: false when absent; throws code 6 for another type and 7 for a leaf of another
    // size. When true, the stream stands at the item's payload.
    bool findItem(uint8_t id, uint8_t type, uint64_t size);
    bool itemInfo(uint8_t id, uint8_t* type, uint32_t* size);
    uint32_t readDataSize(uint8_t id);
    void pathInto(uint8_t id);
    int leavePath() {
        const int depthBefore = static_cast<int>(_depth);
        if (_depth <= 1) return depthBefore;
        --_depth;
        --_chain;
        return depthBefore;
    }
    void addPath(uint8_t id);

    bool readBool(uint8_t id, bool& value) { return readValue(id, BOOL, value); }
    bool readInt8(uint8_t id, int8_t& value) { return readValue(id, INT8, value); }
    bool readUInt8(uint8_t id, uint8_t& value) { return readValue(id, UINT8, value); }
    bool readInt16(uint8_t id, int16_t& value) { return readValue(id, INT16, value); }
    bool readUInt16(uint8_t id, uint16_t& value) { return readValue(id, UINT16, value); }
    bool readInt32(uint8_t id, int32_t& value) { return readValue(id, INT32, value); }
    bool readUInt32(uint8_t id, uint32_t& value) { return readValue(id, UINT32, value); }
    bool readInt64(uint8_t id, int64_t& value) { return readValue(id, INT64, value); }
    bool readUInt64(uint8_t id, uint64_t& value) { return readValue(id, UINT64, value); }
    bool readFloat(uint8_t id, float& value) { return readValue(id, FLOAT32, value); }
    bool readDouble(uint8_t id, double& value) { return readValue(id, FLOAT64, value); }
    __attribute__((always_inline)) bool readBinary(uint8_t id, void* buffer, uint32_t n);

    __attribute__((always_inline)) void writeBool(uint8_t id, bool value) { writeValue(id, BOOL, value); }
    __attribute__((always_inline)) void writeInt8(uint8_t id, int8_t value) { writeValue(id, INT8, value); }
    __attribute__((always_inline)) void writeUInt8(uint8_t id, uint8_t value) { writeValue(id, UINT8, value); }
    __attribute__((always_inline)) void writeInt16(uint8_t id, int16_t value) { writeValue(id, INT16, value); }
    __attribute__((always_inline)) void writeUInt16(uint8_t id, uint16_t value) { writeValue(id, UINT16, value); }
    __attribute__((always_inline)) void writeInt32(uint8_t id, int32_t value) { writeValue(id, INT32, value); }
    __attribute__((always_inline)) void writeUInt32(uint8_t id, uint32_t value) { writeValue(id, UINT32, value); }
    __attribute__((always_inline)) void writeInt64(uint8_t id, int64_t value) { writeValue(id, INT64, value); }
    __attribute__((always_inline)) void writeUInt64(uint8_t id, uint64_t value) { writeValue(id, UINT64, value); }
    __attribute__((always_inline)) void writeFloat(uint8_t id, float value) { writeValue(id, FLOAT32, value); }
    __attribute__((always_inline)) void writeDouble(uint8_t id, double value) { writeValue(id, FLOAT64, value); }
    __attribute__((always_inline)) void writeBinary(uint8_t id, const void* data, uint32_t n);

    // Arrays: PATH id holding item 1 UINT32 count and item 2 BINARY elements. count 0 reads from start to the end.
    uint32_t readArrayCount(uint8_t id);
    bool readInt8Array(uint8_t id, int8_t* buffer, uint32_t start, uint32_t count);
    bool readInt16Array(uint8_t id, int16_t* buffer, uint32_t start, uint32_t count);
    bool readUInt16Array(uint8_t id, uint16_t* buffer, uint32_t start, uint32_t count);
    bool readInt32Array(uint8_t id, int32_t* buffer, uint32_t start, uint32_t count);
    void writeInt8Array(uint8_t id, const int8_t* data, uint32_t count);
    void writeInt16Array(uint8_t id, const int16_t* data, uint32_t count);
    void writeUInt16Array(uint8_t id, const uint16_t* data, uint32_t count);
    void writeInt32Array(uint8_t id, const int32_t* data, uint32_t count);

    bool readObject(uint8_t id, Y4Object& object);
    void writeObject(uint8_t id, const Y4Object& object);

    // Object arrays: PATH id holding item 1 UINT32 count and the elements as PATHs 2.. (up to 254 elements) or in
    // groups 2, 3, ... of 255 elements with ids 1-255. Elements are objects or (shared) pointers to objects.
    static constexpr uint32_t kMaxObjects = 254 * 255;
    template <class Iterator>
    void writeObjects(uint8_t id, Iterator first, Iterator last);
    template <class Container>
    bool readObjects(uint8_t id, Container& destination, uint32_t start = 0, uint32_t count = 0);

    // Refuses (code kDamaged) an object-array count that no archive can hold: more elements than group ids allow or
    // than the stream has room for item headers.
    void checkObjectCount(uint32_t count) const;
    // The most item headers the stream can hold behind the archive header; bounds what a reader may allocate.
    uint64_t itemCapacity() const { return maxItems(); }

    // Walks the whole archive; the stream position is restored afterwards.
    void scan(Scanner& scanner) const;
    // An indented text dump of the whole archive.
    Y4String toString() const override;

private:
    struct Walk;
    // Each entered PATH, the root first (entries from the depth on are spare): its header, and what is known of its
    // chain of children. The chain is read from its first child on and never again, so a lookup or an append costs a
    // few header reads. Children appended in place at the end are not read: a lookup reads on to them (see
    // readChildHeader).
    struct Chain {
        // The PATH's own header, as it stands in the stream; but for its first child when that was appended in
        // place (settleFirstChild reads it).
        ItemHeader path;
        // Where the next child appended is linked (the last child's next field, or the PATH's first-child field when
        // it has none) while the chain's end is known; 0 otherwise.
        uint32_t tail;
        // Appends with a higher id take the fast form: the highest id in the chain (-1 when it is empty) while its
        // end is known and the archive appends in place; otherwise 255, which no id passes.
        int32_t top;
        uint32_t first[256];  // position of the first child read with each id, where known says so
        uint64_t known[4];    // bit per id
        uint32_t next;        // position of the first child not read yet; 0 when the whole chain is known
        uint64_t read;        // children read, for the loop check
        uint32_t last;        // position of the last child read (the chain's end once next is 0); 0 when none
    };

    uint64_t streamSize() const;
    uint64_t maxItems() const;
    void readHeaderInto(uint8_t& version, ItemHeader& root) const;
    // `where` names the public operation in the damage error.
    void readItemHeader(uint32_t position, ItemHeader& header,
                        const char16_t* where = u"Y4Archive::readItemHeader()") const;
    // The general form of readItemHeader: any stream, field by field where the stream asks for it.
    void readItemHeaderFromStream(uint32_t position, ItemHeader& header) const;
    void writeItemHeader(const ItemHeader& header) {
        writeItemHeader(header.position, header.id, header.type, header.next, header.sizeOrFirstChild);
    }
    // The fields come one by one: callers have just stored them that way, and a whole-header copy would load
    // them in wider pieces, which stalls on store forwarding.
    void writeItemHeader(uint32_t position, uint8_t id, uint8_t type, uint32_t next, uint32_t sizeOrFirstChild);
    bool lookUp(uint8_t id, ItemHeader& found, const char16_t* where);
    // findItem's work, inlined into the typed reads.
    bool seekItem(uint8_t id, uint8_t type, uint64_t size);
    Chain& chain() { return *_chain; }
    void pushPath(const ItemHeader& path);
    void resetChain(Chain& chain) const {
        chain.known[0] = chain.known[1] = chain.known[2] = chain.known[3] = 0;
        chain.next = chain.path.sizeOrFirstChild;
        chain.read = 0;
        chain.last = 0;
        const bool empty = chain.path.sizeOrFirstChild == 0;
        chain.tail = empty ? chain.path.position + 6 : 0;
        chain.top = empty && _appendTo != nullptr ? -1 : kClosed;
    }
    static constexpr int32_t kClosed = 255;
    void settleFirstChild(Chain& chain) const;
    void forgetChains();
    bool readChildHeader(Chain& chain, ItemHeader& header, const char16_t* where);
    bool readNextChild(Chain& chain, ItemHeader& header, const char16_t* where);
    static bool isKnown(const Chain& chain, uint8_t id) { return (chain.known[id >> 6] >> (id & 63)) & 1; }
    static void setKnown(Chain& chain, uint8_t id, uint32_t position) {
        chain.known[id >> 6] |= uint64_t(1) << (id & 63);
        chain.first[id] = position;
    }
    static int32_t highestKnown(const Chain& chain) {
        for (int word = 3; word >= 0; --word) {
            if (chain.known[word] != 0) return word * 64 + 63 - std::countl_zero(chain.known[word]);
        }
        return -1;
    }
    void checkLeaf(const ItemHeader& header, uint64_t width, const char16_t* where) const;
    void linkItem(ItemHeader& item);
    void writeLink(uint32_t at, uint32_t position);
    template <class Store>
    __attribute__((always_inline)) bool appendNew(uint8_t id, uint32_t payload, Store store, uint32_t& position);
    // The first child appended in place after the last one read; 0 when there is none.
    uint32_t appendedAfterRead(const Chain& chain) const;
    __attribute__((always_inline)) const uint8_t* takeNext(uint8_t id, uint8_t type, uint32_t payload);
    // appendable: the archive appends in place and the PATH has no children.
    __attribute__((always_inline)) void enterPath(uint32_t position, uint8_t id, uint32_t next, uint32_t firstChild,
                                                  bool appendable);
    ItemHeader beginAppend(uint8_t id, uint8_t type, uint32_t size);
    void finishAppend(ItemHeader& header);
    // A header's bytes, little-endian whatever the stream's swap flag; a leaf value's bytes as the stream's write
    // or read call would store or load them.
    static void encodeHeader(uint8_t* bytes, uint8_t id, uint8_t type, uint32_t next, uint32_t sizeOrFirstChild);
    template <class T>
    static void encodeRaw(uint8_t* bytes, T value, bool swap);
    template <class T>
    static T decodeRaw(const uint8_t* bytes, bool swap);
    template <class T>
    __attribute__((always_inline)) static void encodeLeaf(uint8_t* bytes, uint8_t id, uint8_t type, T value);
    // The leaf calls: inline, so that a run of them in a caller costs stores and checks rather than calls; the
    // ByLookup forms do everything else.
    template <class T>
    __attribute__((always_inline)) bool readValue(uint8_t id, uint8_t type, T& value);
    template <class T>
    bool readValueByLookup(uint8_t id, uint8_t type, T& value);
    template <class T>
    __attribute__((always_inline)) void writeValue(uint8_t id, uint8_t type, T value);
    template <class T>
    void writeValueByLookup(uint8_t id, uint8_t type, T value);
    bool readBinaryByLookup(uint8_t id, void* buffer, uint32_t n);
    // writeObject's work: inline in the loops of writeObjects, so that an element costs no call of its own.
    __attribute__((always_inline)) void writeElement(uint8_t id, const Y4Object& object);
    __attribute__((noinline)) void writeObjectByLookup(uint8_t id, const Y4Object& object);
    void writeBinaryByLookup(uint8_t id, const void* data, uint32_t n);
    template <class T>
    bool readArray(uint8_t id, T* buffer, uint32_t start, uint32_t count);
    template <class T>
    void writeArray(uint8_t id, const T* data, uint32_t count);
    void walk(uint32_t position, Scanner& scanner, Walk& state) const;

    static const Y4Object& objectOf(const Y4Object& object) { return object; }
    template <class T>
    static const Y4Object& objectOf(const std::shared_ptr<T>& object) {
        return *object;
    }
    template <class T>
    static const Y4Object& objectOf(const std::unique_ptr<T>& object) {
        return *object;
    }
    template <class T>
    static const Y4Object& objectOf(T* object) {
        return *object;
    }
    static Y4Object& mutableObjectOf(Y4Object& object) { return object; }
    template <class T>
    static Y4Object& mutableObjectOf(std::shared_ptr<T>& object) {
        return *object;
    }
    template <class T>
    static Y4Object& mutableObjectOf(std::unique_ptr<T>& object) {
        return *object;
    }
    template <class T>
    static Y4Object& mutableObjectOf(T* object) {
        return *object;
    }

    Y4Stream* _stream = nullptr;
    // The stream, when it is a plain memory stream: headers and values are read and written in its buffer.
    Y4MemoryStream* _memory = nullptr;
    // The same while no listener is set: only then do appends take the fast form.
    Y4MemoryStream* _appendTo = nullptr;
    uint32_t _start = 0;
    uint8_t _version = kVersion;
    size_t _depth = 0;  // PATHs entered, the root included
    std::vector<Chain> _chains;
    Chain* _chain = nullptr;     // the current PATH's: _chains[_depth - 1]
    mutable ItemHeader _recent;  // the header read or written last, as it stands in the stream; position 0 when none
    Listener* _listener = nullptr;
};

inline void Y4Archive::encodeHeader(uint8_t* bytes, uint8_t id, uint8_t type, uint32_t next,
                                    uint32_t sizeOrFirstChild) {
    bytes[0] = id;
    bytes[1] = type;
    byteorder::store<uint32_t>(bytes + 2, next, false);
    byteorder::store<uint32_t>(bytes + 6, sizeOrFirstChild, false);
}

template <class T>
void Y4Archive::encodeRaw(uint8_t* bytes, T value, bool swap) {
    if constexpr (std::is_same_v<T, bool>) {
        bytes[0] = value ? 1 : 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        byteorder::store<Bits>(bytes, bits, swap);
    } else {
        byteorder::store<T>(bytes, value, swap);
    }
}

// The header (next 0) and the value of a leaf, as encodeHeader and encodeRaw store them, in two stores where the
// value is up to 4 bytes wide: the header's first 8 bytes are constants, and the value shares a store with the
// size field's last bytes (all 0).
template <class T>
__attribute__((always_inline)) inline void Y4Archive::encodeLeaf(uint8_t* bytes, uint8_t id, uint8_t type, T value) {
    static_assert(sizeof(T) <= 8, "leaf values");
    using Bits = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    uint8_t raw[sizeof(T)];
    encodeRaw(raw, value, false);
    Bits bits;
    std::memcpy(&bits, raw, sizeof bits);
    byteorder::store<uint64_t>(bytes, id | uint64_t(type) << 8 | uint64_t(sizeof(T)) << 48, false);
    if constexpr (sizeof(T) == 1) {
        byteorder::store<uint32_t>(bytes + 7, uint32_t(bits) << 24, false);
    } else if constexpr (sizeof(T) == 2) {
        byteorder::store<uint32_t>(bytes + 8, uint32_t(bits) << 16, false);
    } else if constexpr (sizeof(T) == 4) {
        byteorder::store<uint64_t>(bytes + 6, sizeof(T) | uint64_t(bits) << 32, false);
    } else {
        byteorder::store<uint16_t>(bytes + 8, 0, false);
        byteorder::store<uint64_t>(bytes + 10, bits, false);
    }
}

template <class T>
T Y4Archive::decodeRaw(const uint8_t* bytes, bool swap) {
    if constexpr (std::is_same_v<T, bool>) {
        return bytes[0] != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        const Bits bits = byteorder::load<Bits>(bytes, swap);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    } else {
        return byteorder::load<T>(bytes, swap);
    }
}

// The fast form of an append: the stream is a plain memory stream that stores plain bytes and no listener is told,
// the current PATH's chain has a known end and the id is higher than every id in it, so the item is new and goes at
// the end. Its bytes, a header with next 0 and the payload, are stored by store(where), and the one field that
// points at it, the predecessor's next or the PATH's first child, is set in the buffer; the stream's position does
// not move. The chain's index does not take the item in (a lookup reads on to it), nor the PATH's header copy a
// first child (settleFirstChild). False when the general form must do the work; those branches are laid out of
// line, so that a run of appends executes straight through.
template <class Store>
__attribute__((always_inline)) inline bool Y4Archive::appendNew(uint8_t id, uint32_t payload, Store store,
                                                                uint32_t& position) {
    Chain& c = *_chain;
    if (id <= c.top) [[unlikely]]
        return false;
    // A chain that passes has a known end, and the archive has its stream at hand.
    Y4MemoryStream* const memory = _appendTo;
    if (!memory->storesPlainBytes()) [[unlikely]]
        return false;
    const uint32_t linkAt = c.tail;
    position = memory->Y4MemoryStream::size();
    uint8_t* const bytes = memory->append(kItemHeaderSize + payload);
    // The archive's own state is set before the bytes: a byte store may alias anything, which would make every
    // field used after it a load again.
    c.tail = position + 2;
    c.top = id;
    _recent.position = 0;  // the header it may hold changes below
    byteorder::store<uint32_t>(memory->buffer() + linkAt, position, false);
    store(bytes);
    return true;
}

// The fast form of a lookup while reading in chain order: the next child of the current PATH's chain, when it is
// the item asked for (a leaf with payload bytes, or a PATH) and every check the general form makes holds; the
// chain then stands past it and the stream at the end of its payload. Null when the general form must do the
// work.
__attribute__((always_inline)) inline const uint8_t* Y4Archive::takeNext(uint8_t id, uint8_t type, uint32_t payload) {
    Y4MemoryStream* const memory = _memory;
    Chain& c = *_chain;
    if (memory == nullptr || memory->isFieldWise() || c.next == 0 || isKnown(c, id)) [[unlikely]]
        return nullptr;
    const uint64_t size = memory->Y4MemoryStream::size(), first = static_cast<uint64_t>(_start) + kHeaderSize;
    const uint64_t at = c.next;
    // As readChildHeader, readItemHeader and checkLeaf: the header and payload lie in the stream behind the archive
    // header, and the chain holds no more headers than fit.
    if (at < first || at + kItemHeaderSize + payload > size || (c.read + 1) * kItemHeaderSize > size - first)
        [[unlikely]]
        return nullptr;
    const uint8_t* const bytes = memory->buffer() + at;
    if (bytes[0] != id || bytes[1] != type) [[unlikely]]
        return nullptr;
    if (type != PATH && byteorder::load<uint32_t>(bytes + 6, false) != payload) [[unlikely]]
        return nullptr;
    ++c.read;
    c.last = static_cast<uint32_t>(at);
    c.next = byteorder::load<uint32_t>(bytes + 2, false);
    setKnown(c, id, static_cast<uint32_t>(at));
    memory->Y4MemoryStream::seek(static_cast<uint32_t>(at + kItemHeaderSize + payload));
    return bytes;
}

template <class T>
__attribute__((always_inline)) inline bool Y4Archive::readValue(uint8_t id, uint8_t type, T& value) {
    // Read in chain order, the next child is usually the one asked for.
    if (const uint8_t* bytes = takeNext(id, type, sizeof(T))) {
        value = decodeRaw<T>(bytes + kItemHeaderSize, _stream->swapsBytes());
        return true;
    }
    return readValueByLookup(id, type, value);
}

template <class T>
__attribute__((always_inline)) inline void Y4Archive::writeValue(uint8_t id, uint8_t type, T value) {
    uint32_t position;
    auto store = [&](uint8_t* bytes) { encodeLeaf(bytes, id, type, value); };
    if (!appendNew(id, sizeof(T), store, position)) writeValueByLookup(id, type, value);
}

__attribute__((always_inline)) inline bool Y4Archive::readBinary(uint8_t id, void* buffer, uint32_t n) {
    if (const uint8_t* bytes = takeNext(id, BINARY, n)) {
        if (n != 0) std::memcpy(buffer, bytes + kItemHeaderSize, n);
        return true;
    }
    return readBinaryByLookup(id, buffer, n);
}

__attribute__((always_inline)) inline void Y4Archive::writeBinary(uint8_t id, const void* data, uint32_t n) {
    uint32_t position;
    auto store = [&](uint8_t* bytes) {
        encodeHeader(bytes, id, BINARY, 0, n);
        if (n != 0) std::memcpy(bytes + kItemHeaderSize, data, n);
    };
    if (!appendNew(id, n, store, position)) writeBinaryByLookup(id, data, n);
}

// Enters a child of the current PATH just found or written, given its header's fields as they stand in the stream.
__attribute__((always_inline)) inline void Y4Archive::enterPath(uint32_t position, uint8_t id, uint32_t next,
                                                                uint32_t firstChild, bool appendable) {
    if (_chain + 1 == _chains.data() + _chains.size()) {
        _chains.resize(_depth + 1);
        _chain = &_chains[_depth - 1];
    }
    Chain& c = *++_chain;
    ++_depth;
    // Stored field by field: a header built aside and copied in would be loaded in wider pieces than it was
    // stored in.
    c.path.position = position;
    c.path.id = id;
    c.path.type = PATH;
    c.path.next = next;
    c.path.sizeOrFirstChild = firstChild;
    c.known[0] = c.known[1] = c.known[2] = c.known[3] = 0;
    c.next = firstChild;
    c.read = 0;
    c.last = 0;
    c.tail = firstChild == 0 ? position + 6 : 0;
    c.top = appendable ? -1 : kClosed;
}

__attribute__((always_inline)) inline void Y4Archive::writeElement(uint8_t id, const Y4Object& object) {
    if (_depth < static_cast<size_t>(kMaxDepth)) {
        // A new element: its PATH is entered as written, without looking it up again.
        auto store = [&](uint8_t* bytes) {
            byteorder::store<uint64_t>(bytes, id | uint64_t(PATH) << 8, false);  // next and first child 0
            byteorder::store<uint16_t>(bytes + 8, 0, false);
        };
        if (uint32_t position; appendNew(id, 0, store, position)) {
            enterPath(position, id, 0, 0, true);
            object.writeToArchive(*this);
            leavePath();
            return;
        }
    }
    writeObjectByLookup(id, object);
}

template <class Iterator>
void Y4Archive::writeObjects(uint8_t id, Iterator first, Iterator last) {
    uint64_t n = 0;
    for (Iterator it = first; it != last; ++it) ++n;
    if (n > kMaxObjects) {
        throw Y4RangeException(u"Y4Archive::writeObjects", {0, static_cast<int32_t>(kMaxObjects),
                                                            static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n)});
    }
    if (!findItem(id, PATH, 0)) addPath(id);
    pathInto(id);
    writeUInt32(1, static_cast<uint32_t>(n));
    if (n <= 254) {
        uint8_t elementId = 2;
        for (Iterator it = first; it != last; ++it) writeElement(elementId++, objectOf(*it));
    } else {
        uint8_t group = 2;
        Iterator it = first;
        while (it != last) {
            if (!findItem(group, PATH, 0)) addPath(group);
            pathInto(group);
            for (uint32_t elementId = 1; elementId <= 255 && it != last; ++elementId, ++it) {
                writeElement(static_cast<uint8_t>(elementId), objectOf(*it));
            }
            leavePath();
            ++group;
        }
    }
    leavePath();
}

template <class Container>
bool Y4Archive::readObjects(uint8_t id, Container& destination, uint32_t start, uint32_t count) {
    if (!findItem(id, PATH, 0)) return false;
    pathInto(id);
    uint32_t total = 0;
    readUInt32(1, total);
    checkObjectCount(total);
    uint32_t n;
    if (count == 0) {
        if (start > total) {
            throw Y4RangeException(u"Y4Archive::readObjects",
                                   {0, static_cast<int32_t>(total) - 1, static_cast<int32_t>(start)});
        }
        n = total - start;
    } else {
        if (start >= total) {
            throw Y4RangeException(u"Y4Archive::readObjects",
                                   {0, static_cast<int32_t>(total) - 1, static_cast<int32_t>(start)});
        }
        if (static_cast<uint64_t>(start) + count > total) {
            throw Y4RangeException(u"Y4Archive::readObjects",
                                   {1, static_cast<int32_t>(total - start), static_cast<int32_t>(count)});
        }
        n = count;
    }
    if (n > destination.size()) n = static_cast<uint32_t>(destination.size());
    auto out = destination.begin();
    if (total <= 254) {
        for (uint32_t i = 0; i < n; ++i, ++out) {
            readObject(static_cast<uint8_t>(start + i + 2), mutableObjectOf(*out));
        }
    } else {
        uint32_t group = 2 + start / 255;
        uint32_t elementId = start % 255 + 1;
        uint32_t done = 0;
        while (done < n) {
            pathInto(static_cast<uint8_t>(group));
            for (; elementId <= 255 && done < n; ++elementId, ++done, ++out) {
                readObject(static_cast<uint8_t>(elementId), mutableObjectOf(*out));
            }
            leavePath();
            ++group;
            elementId = 1;
        }
    }
    leavePath();
    return true;
}

}  // namespace Zorv
