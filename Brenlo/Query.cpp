/*
 * reset empties both the text and the blobs; addBlob keeps its own copy of the bytes, so the
 * caller's buffer can be released at once.
 */
#include "Brenlo/Query.h"

#include <cstring>

namespace Zorv {

Query::~Query() = default;

void Query::reset() {
    text.clear();
    blobParameters.clear();
}

void Query::addBlob(const void* bytes, int32_t size) {
    // A negative size is stored as 0 with a one-byte buffer, so data is never null.
    if (size < 0) size = 0;
    std::shared_ptr<char[]> copy(new char[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(copy.get(), bytes, static_cast<size_t>(size));
    blobParameters.push_back(BlobParameter{size, std::move(copy)});
}

}  // namespace Zorv
