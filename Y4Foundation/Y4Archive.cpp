/*
 * Reads and writes a tree of tagged items in a stream: an archive header, then 10-byte item
 * headers (id, type, next, size or first child, stored little-endian), each followed by its
 * payload. The children of a PATH form a singly linked chain through their next fields. open
 * writes or checks the archive header and pushes the root onto a stack of Chain records; pathInto
 * and leavePath move along that stack, and lookups read each chain once while indexing the first
 * position of every id. A write either overwrites an existing item's payload in place or appends a
 * new item at the stream's end and links it through linkItem; with a plain Y4MemoryStream, headers
 * and values go straight into its buffer. scan walks the whole tree depth first for a Scanner,
 * with a budget of visits that stops looping chains, and toString builds its text dump from that
 * walk.
 */
#include "Y4Foundation/Y4Archive.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "Y4Foundation/Y4ByteOrder.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

namespace {

// Every damage error carries code kDamaged together with the name of the public operation passed
// in, so the exception says where the check failed.
[[noreturn]] void throwDamaged(const char16_t* where) { throw Y4Exception(where, Y4Archive::kDamaged); }

// Payload width of the fixed-size leaf types; 0 for PATH, BINARY and unknown types.
uint32_t widthOf(uint8_t type) {
    // The ByLookup leaf calls pass this width as the size a stored leaf must have, and scan reads
    // a value into the scanner's buffer only when it is nonzero.
    switch (type) {
        case Y4Archive::BOOL:
        case Y4Archive::INT8:
        case Y4Archive::UINT8:
            return 1;
        case Y4Archive::INT16:
        case Y4Archive::UINT16:
            return 2;
        case Y4Archive::INT32:
        case Y4Archive::UINT32:
        case Y4Archive::FLOAT32:
            return 4;
        case Y4Archive::INT64:
        case Y4Archive::UINT64:
        case Y4Archive::FLOAT64:
            return 8;
        default:
            return 0;
    }
}

// Array payloads go through the stream's array calls, always via _stream, even for a memory
// stream; int32_t elements use the unsigned 32-bit call, since both types have the same width.
void readElements(Y4Stream& s, int8_t* buffer, uint32_t n) { s.readInt8Array(buffer, n); }
void readElements(Y4Stream& s, int16_t* buffer, uint32_t n) { s.readInt16Array(buffer, n); }
void readElements(Y4Stream& s, uint16_t* buffer, uint32_t n) { s.readUInt16Array(buffer, n); }
void readElements(Y4Stream& s, int32_t* buffer, uint32_t n) {
    s.readUInt32Array(reinterpret_cast<uint32_t*>(buffer), n);
}
// The write counterparts used by writeArray, with the same element widths as readElements.
void writeElements(Y4Stream& s, const int8_t* data, uint32_t n) { s.writeInt8Array(data, n); }
void writeElements(Y4Stream& s, const int16_t* data, uint32_t n) { s.writeInt16Array(data, n); }
void writeElements(Y4Stream& s, const uint16_t* data, uint32_t n) { s.writeUInt16Array(data, n); }
void writeElements(Y4Stream& s, const int32_t* data, uint32_t n) {
    s.writeUInt32Array(reinterpret_cast<const uint32_t*>(data), n);
}

// Leaf values take this path only when the stream is not a plain memory stream; a bool is stored
// as one byte, 1 or 0.
void writeRaw(Y4Stream& s, bool v) { s.writeUInt8(v ? 1 : 0); }
void writeRaw(Y4Stream& s, int8_t v) { s.writeInt8(v); }
void writeRaw(Y4Stream& s, uint8_t v) { s.writeUInt8(v); }
void writeRaw(Y4Stream& s, int16_t v) { s.writeInt16(v); }
void writeRaw(Y4Stream& s, uint16_t v) { s.writeUInt16(v); }
void writeRaw(Y4Stream& s, int32_t v) { s.writeInt32(v); }
void writeRaw(Y4Stream& s, uint32_t v) { s.writeUInt32(v); }
void writeRaw(Y4Stream& s, int64_t v) { s.writeInt64(v); }
void writeRaw(Y4Stream& s, uint64_t v) { s.writeUInt64(v); }
void writeRaw(Y4Stream& s, float v) { s.writeFloat(v); }
void writeRaw(Y4Stream& s, double v) { s.writeDouble(v); }

// Any nonzero byte reads as true, so a stored 2 still reads back as true.
void readRaw(Y4Stream& s, bool& v) { v = s.readUInt8() != 0; }
void readRaw(Y4Stream& s, int8_t& v) { v = s.readInt8(); }
void readRaw(Y4Stream& s, uint8_t& v) { v = s.readUInt8(); }
void readRaw(Y4Stream& s, int16_t& v) { v = s.readInt16(); }
void readRaw(Y4Stream& s, uint16_t& v) { v = s.readUInt16(); }
void readRaw(Y4Stream& s, int32_t& v) { v = s.readInt32(); }
void readRaw(Y4Stream& s, uint32_t& v) { v = s.readUInt32(); }
void readRaw(Y4Stream& s, int64_t& v) { v = s.readInt64(); }
void readRaw(Y4Stream& s, uint64_t& v) { v = s.readUInt64(); }
void readRaw(Y4Stream& s, float& v) { v = s.readFloat(); }
void readRaw(Y4Stream& s, double& v) { v = s.readDouble(); }

// Sets a header field by field: callers have just stored the fields they pass that way, and copying a header as a
// whole would load it in wider pieces than it was stored in, which stalls on store forwarding.
void setHeader(Y4Archive::ItemHeader& header, uint32_t position, uint8_t id, uint8_t type, uint32_t next,
               uint32_t sizeOrFirstChild) {
    header.position = position;
    header.id = id;
    header.type = type;
    header.next = next;
    header.sizeOrFirstChild = sizeOrFirstChild;
}

}  // namespace

// Visits left before a scan is taken for a loop: no sound archive holds more headers than fit in its stream.
struct Y4Archive::Walk {
    // scan sets this to maxItems(). Each header visited takes one, and running out before the walk
    // ends throws kDamaged, so a next link pointing back into its own chain cannot walk forever.
    uint64_t remaining;
};

Y4Archive::Listener::~Listener() = default;
Y4Archive::Scanner::~Scanner() = default;

Y4Archive::Y4Archive() = default;
Y4Archive::~Y4Archive() = default;

// A plain memory stream is asked by a qualified call, which skips virtual dispatch; any other
// stream is asked through its own size().
inline uint64_t Y4Archive::streamSize() const {
    return _memory != nullptr ? _memory->Y4MemoryStream::size() : _stream->size();
}

void Y4Archive::open(Y4Stream& stream, bool create) {
    _stream = &stream;
    // Only a plain memory stream is read and written in its buffer: the stream's own calls are bypassed there, which
    // a class derived from it could have changed.
    _memory = typeid(stream) == typeid(Y4MemoryStream) ? static_cast<Y4MemoryStream*>(&stream) : nullptr;
    // _appendTo is set only while no listener is set, so the fast append form never runs when
    // someone must be told of additions.
    _appendTo = _listener == nullptr ? _memory : nullptr;
    // All item positions are absolute, so the start is kept to find the archive header and to
    // bound where items may lie.
    _start = stream.position();
    _depth = 0;
    // _recent is cleared so that no header cached from an earlier stream is taken for one of this
    // stream.
    _recent = ItemHeader{};
    if (create) {
        writeHeader();
    } else {
        readHeader();
    }
}

void Y4Archive::setListener(Listener* listener) {
    _listener = listener;
    // Clearing the listener reopens the fast form only for chains reset or linked later; the
    // chains closed below keep top at kClosed until then.
    _appendTo = listener == nullptr ? _memory : nullptr;
    // Every append must now be told: none takes the fast form.
    if (listener != nullptr) {
        for (size_t level = 0; level < _depth; ++level) _chains[level].top = kClosed;
    }
}

void Y4Archive::writeHeader() {
    _version = kVersion;
    _stream->seek(_start);
    _stream->writeUInt32(kMagic);
    _stream->writeUInt8(_version);
    // The 4-byte magic and 1-byte version are followed by kRootOffset - 5 zero bytes (15 with
    // kRootOffset 20), which readHeaderInto refuses unless all are 0.
    _stream->fill(0, kRootOffset - 5);
    // A default ItemHeader is a PATH with id 0, no next and no children: the empty root that
    // readHeaderInto checks for.
    ItemHeader root;
    root.position = _start + kRootOffset;
    writeItemHeader(root);
    // The path stack restarts, so the root becomes its only entry.
    _depth = 0;
    pushPath(root);
}

void Y4Archive::readHeaderInto(uint8_t& version, ItemHeader& root) const {
    _stream->seek(_start);
    // The bytes from the start to the stream's end, or 0 when the start lies at or past the end,
    // which keeps the unsigned subtraction from wrapping.
    const uint64_t available = streamSize() > _start ? streamSize() - _start : 0;
    // Fewer than 4 bytes cannot even hold the magic, so this is reported as a bad magic rather
    // than as a bad header.
    if (available < 4) throw Y4Exception(u"Y4Archive::readHeader()", kBadMagic);
    if (_stream->readUInt32() != kMagic) throw Y4Exception(u"Y4Archive::readHeader()", kBadMagic);
    // The magic matched, but the fixed header plus the root item header need kHeaderSize bytes, 30
    // in all.
    if (available < kHeaderSize) throw Y4Exception(u"Y4Archive::readHeader()", kBadHeader);
    version = _stream->readUInt8();
    // Older versions are accepted; only a version above kVersion is refused.
    if (version > kVersion) throw Y4Exception(u"Y4Archive::readHeader()", kNewerVersion);
    uint8_t reserved[kRootOffset - 5];
    _stream->read(reserved, sizeof reserved);
    for (uint8_t b : reserved) {
        if (b != 0) throw Y4Exception(u"Y4Archive::readHeader()", kBadHeader);
    }
    readItemHeader(_start + kRootOffset, root, u"Y4Archive::readHeader()");
    // Damage inside the root header comes out of readItemHeader; here only its id and type are
    // checked.
    if (root.id != 0 || root.type != PATH) throw Y4Exception(u"Y4Archive::readHeader()", kBadHeader);
}

void Y4Archive::readHeader() {
    ItemHeader root;
    // The version read is kept in _version, then the path stack restarts at the root found.
    readHeaderInto(_version, root);
    _depth = 0;
    pushPath(root);
}

inline void Y4Archive::readItemHeader(uint32_t position, ItemHeader& header, const char16_t* where) const {
    // The root is the only item allowed inside the archive header area. With _start 0, position 20
    // is the root, 25 is refused, and a header running past the stream's end is refused at any
    // position; 64-bit sums keep positions near 4 GiB from wrapping.
    const bool isRoot = position == static_cast<uint64_t>(_start) + kRootOffset;
    if ((!isRoot && position < static_cast<uint64_t>(_start) + kHeaderSize) ||
        static_cast<uint64_t>(position) + kItemHeaderSize > streamSize()) {
        throwDamaged(where);
    }
    // A memory stream that does not ask for field-wise access is decoded straight from its buffer;
    // any other stream takes the general form.
    if (_memory != nullptr && !_memory->isFieldWise()) {
        // The bounds were checked against the size above, which the buffer holds. The fields are decoded once.
        const uint8_t* bytes = _memory->buffer() + position;
        const uint8_t id = bytes[0], type = bytes[1];
        const uint32_t next = byteorder::load<uint32_t>(bytes + 2, false);
        const uint32_t sizeOrFirstChild = byteorder::load<uint32_t>(bytes + 6, false);
        // _recent gets the same fields, so lookUp can answer a repeated lookup of this header
        // without reading it again.
        setHeader(_recent, position, id, type, next, sizeOrFirstChild);
        setHeader(header, position, id, type, next, sizeOrFirstChild);
        // The stream is left just past the header, where the payload begins, as
        // readItemHeaderFromStream leaves it.
        _memory->Y4MemoryStream::seek(position + kItemHeaderSize);
        return;
    }
    readItemHeaderFromStream(position, header);
}

void Y4Archive::readItemHeaderFromStream(uint32_t position, ItemHeader& header) const {
    header.position = position;
    _stream->seek(position);
    // A field-wise stream is read through its typed calls; any other stream hands over the 10 raw
    // bytes, which are decoded as little-endian.
    if (_stream->isFieldWise()) {
        header.id = _stream->readUInt8();
        header.type = _stream->readUInt8();
        header.next = _stream->readUInt32();
        header.sizeOrFirstChild = _stream->readUInt32();
    } else {
        uint8_t bytes[kItemHeaderSize];
        _stream->read(bytes, kItemHeaderSize);
        header.id = bytes[0];
        header.type = bytes[1];
        header.next = byteorder::load<uint32_t>(bytes + 2, false);
        header.sizeOrFirstChild = byteorder::load<uint32_t>(bytes + 6, false);
    }
    // _recent is refreshed on this path too, so it stays the header read last.
    _recent = header;
}

void Y4Archive::writeItemHeader(uint32_t position, uint8_t id, uint8_t type, uint32_t next, uint32_t sizeOrFirstChild) {
    // _recent is set first, so it matches the stream whichever branch stores the bytes.
    setHeader(_recent, position, id, type, next, sizeOrFirstChild);
    if (_memory != nullptr && !_memory->isFieldWise()) {
        // Stored in place: a header built in a local array and copied would be loaded in wider pieces than it was
        // stored in.
        _memory->Y4MemoryStream::seek(position);
        encodeHeader(_memory->claim(kItemHeaderSize), id, type, next, sizeOrFirstChild);
        return;
    }
    _stream->seek(position);
    // The same split as reading: typed calls for a field-wise stream, otherwise the encoded 10
    // bytes in one write.
    if (_stream->isFieldWise()) {
        _stream->writeUInt8(id);
        _stream->writeUInt8(type);
        _stream->writeUInt32(next);
        _stream->writeUInt32(sizeOrFirstChild);
    } else {
        uint8_t bytes[kItemHeaderSize];
        encodeHeader(bytes, id, type, next, sizeOrFirstChild);
        _stream->write(bytes, kItemHeaderSize);
    }
}

uint64_t Y4Archive::maxItems() const {
    const uint64_t size = streamSize();
    const uint64_t first = static_cast<uint64_t>(_start) + kHeaderSize;
    // Each item needs at least a 10-byte header behind the 30-byte archive header. With _start 0
    // and a 130-byte stream, at most (130 - 30) / 10 = 10 items fit; this bounds loop checks and
    // object counts.
    return size > first ? (size - first) / kItemHeaderSize : 0;
}

void Y4Archive::pushPath(const ItemHeader& path) {
    // _chains only grows. Entries past _depth are kept and reused, so entering a PATH again does
    // not allocate.
    if (_depth == _chains.size()) _chains.resize(_depth + 1);
    Chain& c = _chains[_depth++];
    c.path = path;
    resetChain(c);
    // _chain is set after the resize, because resizing the vector may move its entries.
    _chain = &c;
}

// Headers are read again from the start of every chain: a write in place may have changed them.
void Y4Archive::forgetChains() {
    // _recent is dropped too, since the bytes it describes may have been overwritten.
    _recent = ItemHeader{};
    for (size_t level = 0; level < _depth; ++level) {
        // settleFirstChild runs before the reset, which would otherwise lose the tail that shows a
        // first child was appended in place.
        settleFirstChild(_chains[level]);
        resetChain(_chains[level]);
    }
}

// A first child appended in place moved the tail off the PATH's first-child field.
void Y4Archive::settleFirstChild(Chain& c) const {
    // The only case left is a PATH copy that still shows no child while its tail has moved off the
    // first-child field. The field is then read from the buffer, where appendNew stored it.
    if (c.path.sizeOrFirstChild != 0 || c.tail == 0 || c.tail == c.path.position + 6) return;
    const uint32_t at = c.path.position + 6;
    // Only the memory buffer can hold such a link; without one, or with the field outside the
    // stream, the archive is treated as damaged.
    if (_memory == nullptr || static_cast<uint64_t>(at) + 4 > _memory->Y4MemoryStream::size()) {
        throwDamaged(u"Y4Archive::settleFirstChild()");
    }
    c.path.sizeOrFirstChild = byteorder::load<uint32_t>(_memory->buffer() + at, false);
}

// Children appended in place lie behind the last child read: its next field (or the PATH's first-child field, when
// none was read) was set to the first of them, and the chain's tail has moved past it.
uint32_t Y4Archive::appendedAfterRead(const Chain& c) const {
    // The link field lies at offset 2 of a child's header (its next field) or at offset 6 of the
    // PATH's header (its first-child field), following the layout id, type, next, size.
    const uint32_t linkAt = c.last != 0 ? c.last + 2 : c.path.position + 6;
    // A tail still on that field means nothing was appended after it.
    if (c.tail == 0 || c.tail == linkAt) return 0;
    // Only appends to a plain memory stream leave the tail behind; the stream may have been cut since.
    if (_memory == nullptr || static_cast<uint64_t>(linkAt) + 4 > _memory->Y4MemoryStream::size()) return 0;
    return byteorder::load<uint32_t>(_memory->buffer() + linkAt, false);
}

// The next child of the chain, which the caller must then mark known.
inline bool Y4Archive::readChildHeader(Chain& c, ItemHeader& header, const char16_t* where) {
    // A chain that looked finished may still go on: appendedAfterRead gives the first child
    // appended in place after it, and c.next takes that child so the reading continues.
    if (c.next == 0 && (c.next = appendedAfterRead(c)) == 0) return false;
    // c.read >= maxItems(), without its division: no sound chain holds more headers than fit in the stream.
    const uint64_t size = streamSize(), first = static_cast<uint64_t>(_start) + kHeaderSize;
    // With _start 0 and a 130-byte stream, room is 100 bytes, so the 11th read gives (10 + 1) * 10
    // = 110 > 100 and throws.
    if ((c.read + 1) * kItemHeaderSize > (size > first ? size - first : 0)) throwDamaged(where);
    readItemHeader(c.next, header, where);
    // read, last and next move on only after the header has passed its checks.
    ++c.read;
    c.last = header.position;
    c.next = header.next;
    return true;
}

inline bool Y4Archive::readNextChild(Chain& c, ItemHeader& header, const char16_t* where) {
    if (!readChildHeader(c, header, where)) return false;
    // Only the first child with an id is indexed; a later child with the same id never replaces
    // it, so lookups find the first one in chain order.
    if (!isKnown(c, header.id)) setKnown(c, header.id, header.position);
    return true;
}

// The first child in chain order with the id. The chain is read on from where an earlier lookup stopped; a child
// read before costs one header read.
inline bool Y4Archive::lookUp(uint8_t id, ItemHeader& found, const char16_t* where) {
    Chain& c = chain();
    if (isKnown(c, id)) {
        // _recent holds exactly the header last read or written as it stands in the stream, so an
        // indexed position that matches it needs no read.
        if (_recent.position == c.first[id]) {
            setHeader(found, _recent.position, _recent.id, _recent.type, _recent.next, _recent.sizeOrFirstChild);
        } else {
            readItemHeader(c.first[id], found, where);
        }
        return true;
    }
    // Otherwise the chain is read on from where it stopped, indexing each new id, until the id
    // turns up or the chain ends. A missing id reads the rest of the chain once; later misses read
    // no headers unless children were appended in place.
    while (readChildHeader(c, found, where)) {
        // Reading in chain order, the child found is usually the one asked for, which was not known.
        if (found.id == id) {
            setKnown(c, id, found.position);
            return true;
        }
        if (!isKnown(c, found.id)) setKnown(c, found.id, found.position);
    }
    return false;
}

// The sum is widened to 64 bits, so a position near 4 GiB plus a large stored size cannot wrap
// past the check.
inline void Y4Archive::checkLeaf(const ItemHeader& header, uint64_t width, const char16_t* where) const {
    if (static_cast<uint64_t>(header.position) + kItemHeaderSize + width > streamSize()) throwDamaged(where);
}

inline bool Y4Archive::seekItem(uint8_t id, uint8_t type, uint64_t size) {
    ItemHeader header;
    if (!lookUp(id, header, u"Y4Archive::findItem()")) return false;
    // A matching id of another type is an error, not a miss.
    if (header.type != type) throw Y4Exception(u"Y4Archive::findItem()", kTypeMismatch);
    if (type != PATH) {
        // A leaf must have exactly the size asked for and a payload within the stream; a PATH
        // skips both checks, since its field holds a first child instead.
        if (header.sizeOrFirstChild != size) throw Y4Exception(u"Y4Archive::findItem()", kSizeMismatch);
        checkLeaf(header, size, u"Y4Archive::findItem()");
    }
    // Either way the stream is left at the payload, where the caller reads or overwrites the
    // value.
    if (_memory != nullptr) {
        _memory->Y4MemoryStream::seek(header.position + kItemHeaderSize);
    } else {
        _stream->seek(header.position + kItemHeaderSize);
    }
    return true;
}

bool Y4Archive::findItem(uint8_t id, uint8_t type, uint64_t size) { return seekItem(id, type, size); }

bool Y4Archive::itemInfo(uint8_t id, uint8_t* type, uint32_t* size) {
    ItemHeader header;
    if (!lookUp(id, header, u"Y4Archive::itemInfo()")) return false;
    // Callers size buffers from the stored size: it must lie within the stream.
    if (header.type != PATH) checkLeaf(header, header.sizeOrFirstChild, u"Y4Archive::itemInfo()");
    // Either out-pointer may be null to skip it; for a PATH the size reported is its first-child
    // position.
    if (type != nullptr) *type = header.type;
    if (size != nullptr) *size = header.sizeOrFirstChild;
    return true;
}

uint32_t Y4Archive::readDataSize(uint8_t id) {
    ItemHeader header;
    // Unlike itemInfo, a missing id is an error here rather than a false result.
    if (!lookUp(id, header, u"Y4Archive::readDataSize()")) throw Y4Exception(u"readDataSize", kMissingItem);
    if (header.type != PATH) checkLeaf(header, header.sizeOrFirstChild, u"Y4Archive::readDataSize()");
    return header.sizeOrFirstChild;
}

void Y4Archive::pathInto(uint8_t id) {
    ItemHeader header;
    // The current PATH's copy is settled first, so a first child appended in place counts as a
    // child.
    settleFirstChild(*_chain);
    // A PATH with no children refuses every id at once, without reading its chain.
    if (_chain->path.sizeOrFirstChild == 0 || !lookUp(id, header, u"Y4Archive::pathInto()")) {
        throw Y4Exception(u"Y4Archive::pathInto", kNoSuchChild);
    }
    // The depth bound keeps the path stack at kMaxDepth entries at most; pushPath runs only once
    // the bound holds.
    if (_depth >= static_cast<size_t>(kMaxDepth)) throwDamaged(u"Y4Archive::pathInto()");
    pushPath(header);
}

// Appends keep the last child of each open PATH in hand (its position in the chain's state): linking the new item
// only sets the one field that points at it, the predecessor's next or the PATH's first child. Only a chain that
// was not read to its end yet is read on first.
void Y4Archive::linkItem(ItemHeader& item) {
    Chain& c = chain();
    settleFirstChild(c);
    ItemHeader& path = c.path;
    // A PATH without children takes the item as its first child. The stream field and the
    // in-memory copy are both set, and so is _recent when it holds the PATH's header.
    if (path.sizeOrFirstChild == 0) {
        path.sizeOrFirstChild = item.position;
        writeLink(path.position + 6, item.position);
        if (_recent.position == path.position) _recent.sizeOrFirstChild = item.position;
    } else {
        ItemHeader predecessor;
        // The rest of the chain is read so that c.last becomes its true end; the loop body is
        // empty because readNextChild already does the indexing.
        while (readNextChild(c, predecessor, u"Y4Archive::linkItem()")) {
        }
        // A PATH that has a first child must yield at least one child here; none means the chain
        // is damaged.
        if (c.last == 0) throwDamaged(u"Y4Archive::linkItem()");
        writeLink(c.last + 2, item.position);
        if (_recent.position == c.last) _recent.next = item.position;
    }
    // The new item is counted and indexed as if it had been read, and next 0 marks the chain's end
    // as known.
    ++c.read;
    if (!isKnown(c, item.id)) setKnown(c, item.id, item.position);
    c.last = item.position;
    c.next = 0;
    // The whole chain is known now: the next append may take the fast form.
    c.tail = item.position + 2;
    // With the fast form open, top becomes the highest id seen, and only a higher id skips the
    // lookup. For example, children 1, 4 and 2 give top 4: id 5 passes, id 3 does not.
    c.top = _appendTo != nullptr ? highestKnown(c) : kClosed;
}

// One 32-bit field of a header written before, as writeItemHeader writes it.
void Y4Archive::writeLink(uint32_t at, uint32_t position) {
    // The same three ways as writeItemHeader: into the buffer, through a typed call, or as 4
    // encoded little-endian bytes.
    if (_memory != nullptr && !_memory->isFieldWise()) {
        _memory->Y4MemoryStream::seek(at);
        byteorder::store<uint32_t>(_memory->claim(4), position, false);
        return;
    }
    _stream->seek(at);
    if (_stream->isFieldWise()) {
        _stream->writeUInt32(position);
    } else {
        uint8_t bytes[4];
        byteorder::store<uint32_t>(bytes, position, false);
        _stream->write(bytes, 4);
    }
}

Y4Archive::ItemHeader Y4Archive::beginAppend(uint8_t id, uint8_t type, uint32_t size) {
    ItemHeader header;
    // A new item always goes at the stream's current end, and its next is 0, so it ends whatever
    // chain it joins.
    header.position = _stream->size();
    header.id = id;
    header.type = type;
    header.sizeOrFirstChild = size;
    // Only the header is written here. Callers write the payload right after it and then link the
    // item through finishAppend or linkItem.
    writeItemHeader(header);
    return header;
}

void Y4Archive::finishAppend(ItemHeader& header) {
    // Linking comes before the listener is told, so the listener already finds the item in its
    // chain.
    linkItem(header);
    if (_listener != nullptr) _listener->itemAdded(*this, header.id);
}

void Y4Archive::addPath(uint8_t id) {
    uint32_t position;
    auto store = [&](uint8_t* bytes) { encodeHeader(bytes, id, PATH, 0, 0); };
    // The fast form stores the PATH header directly; otherwise it is appended and linked in full.
    // No listener is told here; callers such as writeObjectByLookup report the addition
    // themselves.
    if (appendNew(id, 0, store, position)) return;
    ItemHeader header = beginAppend(id, PATH, 0);
    linkItem(header);
}

// The general forms behind the inline ones, kept out of line so that those keep to a few registers.
template <class T>
__attribute__((noinline)) bool Y4Archive::readValueByLookup(uint8_t id, uint8_t type, T& value) {
    // The size a stored leaf must have is its type's width: an INT16 stored with size 2 passes,
    // and any other size throws kSizeMismatch.
    if (!seekItem(id, type, widthOf(type))) return false;
    if (_memory != nullptr) {
        // findItem checked the payload against the stream's size, which the buffer holds.
        const uint32_t at = _memory->Y4MemoryStream::position();
        // The memory stream's swap flag is used, the same one encodeRaw used when the value was
        // stored.
        value = decodeRaw<T>(_memory->buffer() + at, _memory->swapsBytes());
        // The stream is moved past the value, as readRaw would move it.
        _memory->Y4MemoryStream::seek(at + widthOf(type));
        return true;
    }
    readRaw(*_stream, value);
    return true;
}

template <class T>
__attribute__((noinline)) void Y4Archive::writeValueByLookup(uint8_t id, uint8_t type, T value) {
    // The value goes wherever the stream stands: at an existing payload after findItem, or just
    // past a new header after beginAppend.
    auto put = [&] {
        if (_memory != nullptr)
            encodeRaw(_memory->claim(widthOf(type)), value, _memory->swapsBytes());
        else
            writeRaw(*_stream, value);
    };
    // An existing leaf of this type is overwritten in place; another type or width throws from
    // findItem rather than adding a second item.
    if (findItem(id, type, widthOf(type))) {
        put();
        // Before any later lookup, the chains are read again from their starts.
        forgetChains();
        if (_listener != nullptr) _listener->itemUpdated(*this, id);
        return;
    }
    ItemHeader header = beginAppend(id, type, widthOf(type));
    put();
    finishAppend(header);
}

// The types of the leaf calls the header defines.
#define Y4_ARCHIVE_LEAF(T)                                               \
    template bool Y4Archive::readValueByLookup<T>(uint8_t, uint8_t, T&); \
    template void Y4Archive::writeValueByLookup<T>(uint8_t, uint8_t, T);
// Explicit instantiations for the eleven leaf types; the inline leaf calls in the header reach
// them when the fast forms fail.
Y4_ARCHIVE_LEAF(bool)
Y4_ARCHIVE_LEAF(int8_t)
Y4_ARCHIVE_LEAF(uint8_t)
Y4_ARCHIVE_LEAF(int16_t)
Y4_ARCHIVE_LEAF(uint16_t)
Y4_ARCHIVE_LEAF(int32_t)
Y4_ARCHIVE_LEAF(uint32_t)
Y4_ARCHIVE_LEAF(int64_t)
Y4_ARCHIVE_LEAF(uint64_t)
Y4_ARCHIVE_LEAF(float)
Y4_ARCHIVE_LEAF(double)
#undef Y4_ARCHIVE_LEAF

bool Y4Archive::readBinaryByLookup(uint8_t id, void* buffer, uint32_t n) {
    // The stored size must equal n exactly; the payload is then read through the stream.
    if (!seekItem(id, BINARY, n)) return false;
    _stream->read(buffer, n);
    return true;
}

void Y4Archive::writeBinaryByLookup(uint8_t id, const void* data, uint32_t n) {
    // An existing BINARY is overwritten only with the same length; another length throws
    // kSizeMismatch instead of growing the item.
    if (findItem(id, BINARY, n)) {
        _stream->write(data, n);
        forgetChains();
        if (_listener != nullptr) _listener->itemUpdated(*this, id);
        return;
    }
    ItemHeader header = beginAppend(id, BINARY, n);
    _stream->write(data, n);
    finishAppend(header);
}

uint32_t Y4Archive::readArrayCount(uint8_t id) {
    uint32_t count = 0;
    // Item 1 of the array's PATH holds the count, so the PATH is entered to read it.
    if (!findItem(id, PATH, 0)) throw Y4Exception(u"readArrayCount", kMissingItem);
    pathInto(id);
    const bool present = readUInt32(1, count);
    // The PATH is left before the throw, so a missing count leaves the path stack as it was.
    leavePath();
    if (!present) throw Y4Exception(u"readArrayCount", kMissingItem);
    // Every element takes at least one byte of the stream.
    if (count > streamSize()) throwDamaged(u"Y4Archive::readArrayCount()");
    return count;
}

// The array's own PATH is left before returning, but a range error is thrown while it is still
// entered.
template <class T>
bool Y4Archive::readArray(uint8_t id, T* buffer, uint32_t start, uint32_t count) {
    if (!findItem(id, PATH, 0)) return false;
    pathInto(id);
    uint32_t total = 0;
    // total stays 0 when item 1 is absent, so any nonzero count then fails the range check.
    readUInt32(1, total);
    uint32_t n;
    // With a count, start must lie inside the array and start + count within total; with count 0,
    // the rest from start is read, and start == total reads nothing. For total 10 and start 7,
    // count 0 reads 3 elements, while count 4 throws.
    if (count != 0) {
        if (start >= total) {
            throw Y4RangeException(u"read...Array", {0, static_cast<int32_t>(total) - 1, static_cast<int32_t>(start)});
        }
        if (static_cast<uint64_t>(start) + count > total) {
            throw Y4RangeException(u"read...Array",
                                   {1, static_cast<int32_t>(total - start), static_cast<int32_t>(count)});
        }
        n = count;
    } else {
        if (start > total) {
            throw Y4RangeException(u"read...Array", {0, static_cast<int32_t>(total) - 1, static_cast<int32_t>(start)});
        }
        n = total - start;
    }
    // The BINARY must hold exactly total elements; when it is absent, nothing is read and the call
    // still returns true.
    if (findItem(2, BINARY, static_cast<uint64_t>(total) * sizeof(T))) {
        // The stream skips the first start elements of the payload.
        _stream->seek(_stream->position() + start * static_cast<uint32_t>(sizeof(T)));
        readElements(*_stream, buffer, n);
    }
    leavePath();
    return true;
}

template <class T>
void Y4Archive::writeArray(uint8_t id, const T* data, uint32_t count) {
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
    // The byte length must fit the 32-bit size field; 2^30 int32_t elements would need 2^32 bytes
    // and are refused.
    if (bytes > UINT32_MAX) throw Y4RangeException(u"Y4Archive::writeArray", {0, INT32_MAX, -1});
    if (!findItem(id, PATH, 0)) addPath(id);
    pathInto(id);
    // Another element count is refused before anything is changed.
    const bool exists = findItem(2, BINARY, bytes);
    writeUInt32(1, count);
    if (exists) {
        // The lookup is repeated because writing the count moved the stream and may have appended
        // item 1.
        findItem(2, BINARY, bytes);
        writeElements(*_stream, data, count);
        forgetChains();
        if (_listener != nullptr) _listener->itemUpdated(*this, id);
    } else {
        ItemHeader header = beginAppend(2, BINARY, static_cast<uint32_t>(bytes));
        writeElements(*_stream, data, count);
        // linkItem is used instead of finishAppend, so the listener hears of the array's id rather
        // than of item 2.
        linkItem(header);
        if (_listener != nullptr) _listener->itemAdded(*this, id);
    }
    leavePath();
}

bool Y4Archive::readInt8Array(uint8_t id, int8_t* buffer, uint32_t start, uint32_t count) {
    return readArray(id, buffer, start, count);
}
bool Y4Archive::readInt16Array(uint8_t id, int16_t* buffer, uint32_t start, uint32_t count) {
    return readArray(id, buffer, start, count);
}
bool Y4Archive::readUInt16Array(uint8_t id, uint16_t* buffer, uint32_t start, uint32_t count) {
    return readArray(id, buffer, start, count);
}
bool Y4Archive::readInt32Array(uint8_t id, int32_t* buffer, uint32_t start, uint32_t count) {
    return readArray(id, buffer, start, count);
}
void Y4Archive::writeInt8Array(uint8_t id, const int8_t* data, uint32_t count) { writeArray(id, data, count); }
void Y4Archive::writeInt16Array(uint8_t id, const int16_t* data, uint32_t count) { writeArray(id, data, count); }
void Y4Archive::writeUInt16Array(uint8_t id, const uint16_t* data, uint32_t count) { writeArray(id, data, count); }
void Y4Archive::writeInt32Array(uint8_t id, const int32_t* data, uint32_t count) { writeArray(id, data, count); }

bool Y4Archive::readObject(uint8_t id, Y4Object& object) {
    // takeNext succeeds only when the PATH is the next child in chain order, the usual case when
    // objects are read in the order they were written.
    if (const uint8_t* bytes = takeNext(id, PATH, 0)) {
        // Entered as found, as pathInto would enter it after a second lookup.
        if (_depth >= static_cast<size_t>(kMaxDepth)) throwDamaged(u"Y4Archive::pathInto()");
        const uint32_t firstChild = byteorder::load<uint32_t>(bytes + 6, false);
        // takeNext left _chain->last and _chain->next naming this PATH and its successor.
        // appendable is set only for an empty PATH while the fast append form is open.
        enterPath(_chain->last, id, _chain->next, firstChild, firstChild == 0 && _appendTo != nullptr);
        object.readFromArchive(*this);
        leavePath();
        return true;
    }
    // Otherwise the general path: seekItem finds the PATH, and pathInto finds it again through the
    // index.
    if (!seekItem(id, PATH, 0)) return false;
    pathInto(id);
    object.readFromArchive(*this);
    leavePath();
    return true;
}

// writeElement is the same inline form that writeObjects uses for each element.
void Y4Archive::writeObject(uint8_t id, const Y4Object& object) { writeElement(id, object); }

void Y4Archive::writeObjectByLookup(uint8_t id, const Y4Object& object) {
    // An existing PATH is entered and written into again, so its items are updated in place or
    // appended.
    const bool existed = findItem(id, PATH, 0);
    if (!existed) addPath(id);
    pathInto(id);
    object.writeToArchive(*this);
    leavePath();
    // The listener is told once, for the object's PATH, after its contents are written.
    if (_listener != nullptr) {
        if (existed) {
            _listener->itemUpdated(*this, id);
        } else {
            _listener->itemAdded(*this, id);
        }
    }
}

void Y4Archive::checkObjectCount(uint32_t count) const {
    // Every element is a PATH header of its own, and group ids are 8-bit.
    if (count > kMaxObjects || count > maxItems()) throwDamaged(u"Y4Archive::readObjects()");
}

void Y4Archive::scan(Scanner& scanner) const {
    // The position is saved before readHeaderInto and the walk move the stream, and it is restored
    // at the end.
    const uint32_t saved = _stream->position();
    scanner.beginScan();
    uint8_t version = 0;
    ItemHeader root;
    readHeaderInto(version, root);
    scanner.didReadHeader(*this);
    // An empty root visits nothing, but beginScan and endScan still run.
    if (root.sizeOrFirstChild != 0) {
        Walk state{maxItems()};
        // The children of the root are at depth 0.
        scanner._depth = 0;
        walk(root.sizeOrFirstChild, scanner, state);
    }
    scanner.endScan();
    _stream->seek(saved);
}

void Y4Archive::walk(uint32_t position, Scanner& scanner, Walk& state) const {
    for (;;) {
        if (state.remaining == 0) throwDamaged(u"Y4Archive::scan()");
        --state.remaining;
        ItemHeader header;
        readItemHeader(position, header, u"Y4Archive::scan()");
        if (header.type != PATH) {
            const uint32_t width = widthOf(header.type);
            void* value = scanner._valueBuffer;
            // A fixed-width leaf is read into the scanner's buffer only when it fits there;
            // otherwise value is passed as null.
            if (value != nullptr && width != 0) {
                if (width > scanner._valueBufferSize) {
                    value = nullptr;
                } else {
                    checkLeaf(header, width, u"Y4Archive::scan()");
                    uint8_t bytes[8];
                    _stream->read(bytes, width);
                    // The value is read as raw bytes and reversed when the stream reports that it
                    // swaps bytes, before being copied into the buffer.
                    if (_stream->swapsBytes()) std::reverse(bytes, bytes + width);
                    std::memcpy(value, bytes, width);
                }
            } else if (header.type == BINARY) {
                checkLeaf(header, header.sizeOrFirstChild, u"Y4Archive::scan()");
            }
            scanner.visitItem(header.id, header.type, value);
        } else {
            scanner.visitItem(header.id, PATH, nullptr);
            if (header.sizeOrFirstChild != 0) {
                // The depth check comes before the recursion, so nesting never goes past kMaxDepth
                // levels.
                if (scanner._depth + 1 >= kMaxDepth) throwDamaged(u"Y4Archive::scan()");
                ++scanner._depth;
                walk(header.sizeOrFirstChild, scanner, state);
                --scanner._depth;
            }
        }
        // Siblings are followed by this loop and children by recursion; next 0 ends the chain.
        if (header.next == 0) return;
        position = header.next;
    }
}

namespace {

// The text dump of toString.
class SScanner : public Y4Archive::Scanner {
public:
    // The 256-byte buffer, aligned to 8, takes every leaf width; load copies values out of it with
    // memcpy.
    SScanner() : Scanner(_value, sizeof _value) {}
    ~SScanner() override = default;

    void beginScan() override { _text = Y4String(u"{"); }
    void endScan() override { _text += u"\n}"; }

    void visitItem(uint8_t id, uint8_t type, const void* value) override {
        _text += u"\n";
        // Indentation is two spaces per level plus one more, so the root's children get two
        // spaces.
        for (int i = 0; i <= depth(); ++i) _text += u"  ";
        const uint32_t n = id;
        switch (type) {
            case Y4Archive::PATH:
                _text.appendFormat(u"[%u:PATH]", n);
                return;
            case Y4Archive::BOOL:
                if (value == nullptr) {
                    _text.appendFormat(u"[%u:BOOL]", n);
                } else {
                    // Any nonzero byte prints as true.
                    _text.appendFormat(u"[%u:BOOL]=%s", n, *static_cast<const uint8_t*>(value) != 0 ? "true" : "false");
                }
                return;
            case Y4Archive::BINARY:
                _text.appendFormat(u"[%u:BINARY]=...", n);
                return;
            default:
                break;
        }
        // Types without a name in the table print as UNKNOWN, followed by their number.
        const char* name = typeName(type);
        if (name == nullptr) {
            _text.appendFormat(u"[%u:UNKNOWN(%u)]", n, static_cast<uint32_t>(type));
            return;
        }
        const Y4String typeText(name);
        // A null value means the leaf was not read, so only its id and type are printed.
        if (value == nullptr) {
            _text.appendFormat(u"[%u:%@]", n, typeText);
            return;
        }
        switch (type) {
            case Y4Archive::INT8:
                _text.appendFormat(u"[%u:%@]=%d", n, typeText, static_cast<int32_t>(load<int8_t>(value)));
                break;
            case Y4Archive::UINT8:
                _text.appendFormat(u"[%u:%@]=%u", n, typeText, static_cast<uint32_t>(load<uint8_t>(value)));
                break;
            case Y4Archive::INT16:
                _text.appendFormat(u"[%u:%@]=%d", n, typeText, static_cast<int32_t>(load<int16_t>(value)));
                break;
            case Y4Archive::UINT16:
                _text.appendFormat(u"[%u:%@]=%u", n, typeText, static_cast<uint32_t>(load<uint16_t>(value)));
                break;
            case Y4Archive::INT32:
                _text.appendFormat(u"[%u:%@]=%d", n, typeText, load<int32_t>(value));
                break;
            case Y4Archive::UINT32:
                _text.appendFormat(u"[%u:%@]=%u", n, typeText, load<uint32_t>(value));
                break;
            case Y4Archive::INT64:
                _text.appendFormat(u"[%u:%@]=%lld", n, typeText, load<int64_t>(value));
                break;
            case Y4Archive::UINT64:
                _text.appendFormat(u"[%u:%@]=%llu", n, typeText, load<uint64_t>(value));
                break;
            case Y4Archive::FLOAT32:
                _text.appendFormat(u"[%u:%@]=%f", n, typeText, static_cast<double>(load<float>(value)));
                break;
            case Y4Archive::FLOAT64:
                _text.appendFormat(u"[%u:%@]=%f", n, typeText, load<double>(value));
                break;
            default:
                break;
        }
    }

    const Y4String& text() const { return _text; }

private:
    template <class T>
    static T load(const void* value) {
        T v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }

    static const char* typeName(uint8_t type) {
        // Indexed by type number: entry 0 is null because PATH is handled earlier, and BINARY (12)
        // lies past the end of the table.
        static const char* const names[] = {nullptr, "BOOL",   "INT8",  "UINT8",  "INT16",   "UINT16",
                                            "INT32", "UINT32", "INT64", "UINT64", "FLOAT32", "FLOAT64"};
        return type < sizeof names / sizeof names[0] ? names[type] : nullptr;
    }

    alignas(8) uint8_t _value[256] = {};
    Y4String _text;
};

}  // namespace

Y4String Y4Archive::toString() const {
    SScanner scanner;
    // The dump comes from a full scan, so the stream position is restored just as scan restores
    // it.
    scan(scanner);
    return scanner.text();
}

}  // namespace Zorv
