#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Object.h"

namespace Zorv {

class Y4String;

// A file of the run-time library by Windows path: one descriptor, -1 while closed. The destructor closes it.
class Y4File : public Y4Object {
public:
    enum Origin { kBegin = 0, kCurrent = 1, kEnd = 2 };

    Y4File() = default;
    Y4File(const Y4File&) = delete;
    Y4File& operator=(const Y4File&) = delete;
    ~Y4File() override;

    bool isOpen() const { return _fd != -1; }
    int descriptor() const { return _fd; }

    // A new empty file, or an existing one emptied; read and write.
    bool create(const Y4String& path);
    // An existing file, for reading and writing or for reading only.
    bool open(const Y4String& path, bool writable);
    void close();

    int64_t position() const;
    bool seek(int64_t offset, Origin origin);
    // The run-time library's results: bytes moved, or -1.
    int read(void* buffer, uint32_t n);
    int write(const void* buffer, uint32_t n);
    bool setSize(int64_t size);

private:
    int _fd = -1;
};

}  // namespace Zorv
