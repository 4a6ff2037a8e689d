/*
 * Holds a call as a target name, a method name and an argument archive that writes into a memory
 * stream of its own. Each constructor, assignment and read that changes _argumentStream reopens
 * _arguments over it, so the archive works on this object's current buffer. The archive and stream
 * forms carry the three parts in the same order. toString reads the argument items back from a
 * copy of the bytes to print them.
 */
#include "Y4Foundation/Y4Invocation.h"

#include <vector>

#include "Y4Foundation/Y4Exception.h"

namespace Zorv {

Y4ReplyReceiver::~Y4ReplyReceiver() = default;

// The argument stream starts at 32 bytes, grows in 32-byte blocks and has no maximum (0).
Y4Invocation::Y4Invocation() : _argumentStream(32, true, 0) { _arguments.open(_argumentStream, true); }

// Delegating first sets up the argument archive before the names are stored.
Y4Invocation::Y4Invocation(const Y4String& target, const Y4String& method) : Y4Invocation() {
    _target = target;
    _method = method;
}

// Delegating gives _arguments a stream to open on before the assignment copies the other's bytes
// into it.
Y4Invocation::Y4Invocation(const Y4Invocation& other) : Y4Invocation() { *this = other; }

Y4Invocation::~Y4Invocation() = default;

Y4Invocation& Y4Invocation::operator=(const Y4Invocation& other) {
    _target = other._target;
    _method = other._method;
    // Self-assignment skips the copy, which for a memory stream would only rewind it.
    if (this != &other) _argumentStream = other._argumentStream;
    // Reopened because the copy may replace the buffer the archive worked on; false since the
    // copied arguments are to be read.
    _arguments.open(_argumentStream, false);
    return *this;
}

void Y4Invocation::writeToArchive(Y4Archive& archive) const {
    archive.writeObject(1, _target);
    archive.writeObject(2, _method);
    archive.writeObject(3, _argumentStream);
}

void Y4Invocation::readFromArchive(Y4Archive& archive) {
    // Clearing leaves an empty argument stream when item 3 is absent, and zeroes the position that
    // the stream's own read adds to the room it makes.
    _argumentStream.clear();
    archive.readObject(1, _target);
    archive.readObject(2, _method);
    // Each PATH is read only when present; a request without arguments gets the empty argument archive of a new
    // invocation.
    const bool haveArguments = archive.readObject(3, _argumentStream);
    // Found arguments are opened for reading; absent ones get the writing mode of a new
    // invocation.
    _arguments.open(_argumentStream, !haveArguments);
}

// The stream form has no ids, so readFromStream must read the three parts in this same order.
void Y4Invocation::writeToStream(Y4Stream& stream) const {
    _target.writeToStream(stream);
    _method.writeToStream(stream);
    _argumentStream.writeToStream(stream);
}

void Y4Invocation::readFromStream(Y4Stream& stream) {
    // Zeroes size and position before the argument bytes are read in, as the archive read does.
    _argumentStream.clear();
    _target.readFromStream(stream);
    _method.readFromStream(stream);
    _argumentStream.readFromStream(stream);
    // The stream form always carries the arguments, so they are opened for reading.
    _arguments.open(_argumentStream, false);
}

Y4String Y4Invocation::toString() const {
    Y4String text;
    if (_argumentStream.buffer() != nullptr) {
        // Read a copy so that this invocation's stream does not move.
        const uint32_t capacity = _argumentStream.capacity();
        std::vector<uint8_t> copy(_argumentStream.buffer(), _argumentStream.buffer() + capacity);
        Y4MemoryStream view;
        view.attach(copy.data(), capacity, capacity);
        Y4Archive archive;
        archive.open(view, false);
        // Ids run from 1 and stop at the first one itemInfo does not find: arguments under ids 1
        // and 3 show only the first; at most 255 are listed.
        for (uint32_t n = 1; n <= 255; ++n) {
            const uint8_t id = static_cast<uint8_t>(n);
            uint8_t type = 0;
            if (!archive.itemInfo(id, &type, nullptr)) break;
            // The separator goes before every item after the first, also before one of an unknown
            // type.
            if (n > 1) text += u", ";
            switch (type) {
                case Y4Archive::PATH:
                    // Nested objects and binary items are named by kind only; their bytes are not
                    // read.
                    text += u"[object]";
                    break;
                case Y4Archive::BOOL: {
                    bool v = false;
                    archive.readBool(id, v);
                    text.appendFormat(u"%S", v ? u"true" : u"false");
                    break;
                }
                case Y4Archive::INT8: {
                    int8_t v = 0;
                    archive.readInt8(id, v);
                    // Narrow integers are widened to 32 bits to match %d and %u; the 64-bit ones
                    // use %lld and %llu.
                    text.appendFormat(u"%d", static_cast<int32_t>(v));
                    break;
                }
                case Y4Archive::UINT8: {
                    uint8_t v = 0;
                    archive.readUInt8(id, v);
                    text.appendFormat(u"%u", static_cast<uint32_t>(v));
                    break;
                }
                case Y4Archive::INT16: {
                    int16_t v = 0;
                    archive.readInt16(id, v);
                    text.appendFormat(u"%d", static_cast<int32_t>(v));
                    break;
                }
                case Y4Archive::UINT16: {
                    uint16_t v = 0;
                    archive.readUInt16(id, v);
                    text.appendFormat(u"%u", static_cast<uint32_t>(v));
                    break;
                }
                case Y4Archive::INT32: {
                    int32_t v = 0;
                    archive.readInt32(id, v);
                    text.appendFormat(u"%d", v);
                    break;
                }
                case Y4Archive::UINT32: {
                    uint32_t v = 0;
                    archive.readUInt32(id, v);
                    text.appendFormat(u"%u", v);
                    break;
                }
                case Y4Archive::INT64: {
                    int64_t v = 0;
                    archive.readInt64(id, v);
                    text.appendFormat(u"%lld", v);
                    break;
                }
                case Y4Archive::UINT64: {
                    uint64_t v = 0;
                    archive.readUInt64(id, v);
                    text.appendFormat(u"%llu", v);
                    break;
                }
                case Y4Archive::FLOAT32: {
                    float v = 0;
                    archive.readFloat(id, v);
                    // The float is widened to double for %g.
                    text.appendFormat(u"%g", static_cast<double>(v));
                    break;
                }
                case Y4Archive::FLOAT64: {
                    double v = 0;
                    archive.readDouble(id, v);
                    text.appendFormat(u"%g", v);
                    break;
                }
                case Y4Archive::BINARY:
                    text += u"[binary]";
                    break;
                default:
                    break;
            }
        }
    }
    // For target "Doc", method "save" and arguments BOOL true then INT32 5 the result is
    // "Doc.save(true, 5)".
    return Y4String::formatted(u"%@.%@(%@)", _target, _method, text);
}

}  // namespace Zorv
