#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Stream.h"

namespace Zorv {

class Y4File;

// A stream over an open Y4File that it does not own. A write that the file does not take whole (a full disk, a
// file open for reading only) throws Y4Exception "Y4FileStream::write()" with the run-time library's errno as code.
class Y4FileStream : public Y4Stream {
public:
    Y4FileStream() = default;
    explicit Y4FileStream(Y4File& file) { init(&file); }
    ~Y4FileStream() override;

    // The file must exist and be open (an assertion otherwise).
    void init(Y4File* file);
    Y4File* file() const { return _file; }

    bool isValid() const override { return _file != nullptr; }
    uint32_t size() const override;
    uint32_t position() const override;
    void seek(uint32_t position) override;
    // A short read leaves the rest of the buffer as it was.
    uint32_t read(void* buffer, uint32_t n) override;
    uint32_t write(const void* buffer, uint32_t n) override;
    uint32_t fill(uint8_t byte, uint32_t n) override;
    // Empties the file.
    void clear() override;

private:
    Y4File* _file = nullptr;
};

}  // namespace Zorv
