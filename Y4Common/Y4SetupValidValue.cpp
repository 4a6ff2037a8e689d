/*
 * Custom handling for item 3 of Value, an optional binary payload kept in a memory stream. The
 * payload is written only once payloadEmpty is false. On reading, the stored bytes are appended to
 * what it holds. When filled from a Filler, it is replaced by three bytes.
 */
#include "Y4Common/Y4SetupValidValue.h"

#include <vector>

namespace Zorv {

Y4SetupValidValue::Value::Value(uint8_t number, const Y4String& text) : item1(number), item2(text), payload(64, true) {}

void Y4SetupValidValue::Value::writePayload(const Value& v, Y4Archive& archive) {
    if (!v.payloadEmpty) archive.writeBinary(3, v.payload.buffer(), v.payload.size());
}

void Y4SetupValidValue::Value::readPayload(Value& v, Y4Archive& archive) {
    uint8_t type = 0;
    uint32_t size = 0;
    // A record without item 3 returns here and leaves the payload and payloadEmpty as they were.
    if (!archive.itemInfo(3, &type, &size)) return;
    // findItem checks the type and that the bytes lie in the stream before anything is sized from them.
    archive.findItem(3, Y4Archive::BINARY, size);
    std::vector<uint8_t> bytes(size);
    archive.readBinary(3, bytes.data(), size);
    // The read bytes go after any existing content rather than replacing it.
    v.payload.seek(v.payload.size());
    v.payload.write(bytes.data(), size);
    v.payloadEmpty = false;
}

void Y4SetupValidValue::Value::fillPayload(Value& v, setup::Filler& filler) {
    // With take() returning 7, the payload becomes the bytes 07 00 FF; the value is cut to its low
    // byte.
    const uint8_t bytes[3] = {static_cast<uint8_t>(filler.take()), 0, 0xff};
    v.payload.clear();
    v.payload.write(bytes, sizeof bytes);
    v.payloadEmpty = false;
}

}  // namespace Zorv
