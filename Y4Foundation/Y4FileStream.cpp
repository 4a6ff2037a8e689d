/*
 * Adapts an open Y4File to the stream interface with 32-bit sizes and positions. Reads loop until
 * n bytes arrive or the file ends and return the count. Writes loop until every byte is written
 * and throw Y4Exception carrying errno on failure. fill and clear are built on write, seek and
 * setSize. init must be given an open file before any other call.
 */
#include "Y4Foundation/Y4FileStream.h"

#include <cerrno>
#include <cstring>

#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4File.h"

namespace Zorv {

namespace {

[[noreturn]] void throwWriteFailure() {
    // errno is cleared before each write, so 0 means the run-time set none; EIO is used so the
    // exception's code is never 0.
    const int error = errno != 0 ? errno : EIO;
    throw Y4Exception(u"Y4FileStream::write()", error);
}

}  // namespace

Y4FileStream::~Y4FileStream() = default;

void Y4FileStream::init(Y4File* file) {
    Y4ASSERT(file != 0, u"Y4FileStream can accept valid file only");
    Y4ASSERT(file->isOpen(), u"Y4FileStream can accept opened file only");
    _file = file;
}

uint32_t Y4FileStream::position() const { return static_cast<uint32_t>(_file->position()); }

// Seeks to the end and back, so the position is unchanged afterwards; sizes beyond 32 bits are
// cut.
uint32_t Y4FileStream::size() const {
    const int64_t here = _file->position();
    _file->seek(0, Y4File::kEnd);
    const int64_t end = _file->position();
    _file->seek(here, Y4File::kBegin);
    return static_cast<uint32_t>(end);
}

void Y4FileStream::seek(uint32_t position) { _file->seek(static_cast<int32_t>(position), Y4File::kBegin); }

uint32_t Y4FileStream::read(void* buffer, uint32_t n) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        const int got = _file->read(out + done, n - done);
        // End of file (0) and error (-1) both stop the loop with the bytes gathered so far, so a
        // short count is the only sign.
        if (got <= 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t Y4FileStream::write(const void* buffer, uint32_t n) {
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        errno = 0;
        const int put = _file->write(in + done, n - done);
        // A write of 0 bytes also throws, which keeps the loop from spinning forever.
        if (put <= 0) throwWriteFailure();
        done += static_cast<uint32_t>(put);
    }
    return done;
}

uint32_t Y4FileStream::fill(uint8_t byte, uint32_t n) {
    uint8_t block[4096];
    std::memset(block, byte, sizeof block);
    uint32_t done = 0;
    while (done < n) {
        // Writes in 4096-byte blocks; for example, n = 10000 goes as 4096, 4096 and 1808.
        const uint32_t chunk = n - done < sizeof block ? n - done : static_cast<uint32_t>(sizeof block);
        write(block, chunk);
        done += chunk;
    }
    return done;
}

// Rewinds before truncating, so the next write starts at offset 0.
void Y4FileStream::clear() {
    _file->seek(0, Y4File::kBegin);
    _file->setSize(0);
}

}  // namespace Zorv
