#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// A blob bound to a statement's first parameter; the bytes live as long as their last holder.
struct BlobParameter {
    int32_t size = 0;
    std::shared_ptr<const char[]> data;
};

// One SQL request: text (possibly several statements) and the blobs of the blob operations.
class Query {
public:
    Query() = default;
    explicit Query(const Y4String& sql) : text(sql) {}
    Query(const Query&) = default;
    Query& operator=(const Query&) = default;
    virtual ~Query();

    void reset();
    void append(const Y4String& more) { text.append(more); }
    // A copy of the bytes as a new parameter.
    void addBlob(const void* bytes, int32_t size);

    Y4String text;
    std::vector<BlobParameter> blobParameters;
    // false: counted retries stop after 100.
    bool retryWithoutLimit = true;
};

using QueryList = std::vector<Query>;

}  // namespace Zorv
