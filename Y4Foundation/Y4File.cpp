/*
 * Wraps one C run-time file descriptor opened by Windows path, passing each call straight to the
 * run-time functions. close resets the descriptor to -1, so closing twice, or destroying after
 * close, does nothing more.
 */
#include "Y4Foundation/Y4File.h"

#include "Y4Foundation/Y4String.h"
#include "platform/win/Crt.h"

namespace Zorv {

Y4File::~Y4File() { close(); }

bool Y4File::create(const Y4String& path) {
    // _O_TRUNC empties an existing file, and _O_BINARY turns off newline translation.
    _fd = _wopen(path.c_str(), _O_BINARY | _O_CREAT | _O_TRUNC | _O_RDWR, _S_IREAD | _S_IWRITE);
    return _fd != -1;
}

bool Y4File::open(const Y4String& path, bool writable) {
    _fd = _wopen(path.c_str(), _O_BINARY | (writable ? _O_RDWR : _O_RDONLY));
    return _fd != -1;
}

void Y4File::close() {
    if (_fd != -1) {
        _close(_fd);
        _fd = -1;
    }
}

int64_t Y4File::position() const { return _fd == -1 ? -1 : _telli64(_fd); }

bool Y4File::seek(int64_t offset, Origin origin) {
    // Any origin other than kBegin or kCurrent is treated as kEnd.
    const int crtOrigin = origin == kBegin ? _SEEK_SET : origin == kCurrent ? _SEEK_CUR : _SEEK_END;
    return _fd != -1 && _lseeki64(_fd, offset, crtOrigin) != -1;
}

int Y4File::read(void* buffer, uint32_t n) { return _read(_fd, buffer, n); }

int Y4File::write(const void* buffer, uint32_t n) { return _write(_fd, buffer, n); }

// Returns false on a closed file without calling the run-time.
bool Y4File::setSize(int64_t size) { return _fd != -1 && _chsize_s(_fd, size) == 0; }

}  // namespace Zorv
