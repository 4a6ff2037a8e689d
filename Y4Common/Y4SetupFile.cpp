#include "Y4Common/Y4SetupFile.h"

#include <zlib.h>

#include "Y4Common/ConfigurationSet.h"
#include "Y4Foundation/Y4Assert.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "platform/win/Crt.h"

namespace Zorv {

namespace {

constexpr uint32_t kArchiveStart = 8;
constexpr int kErrorNone = 0;
constexpr int kErrorCreate = 2;
constexpr int kErrorArchive = 3;
// Room for a small setup; the buffer grows for larger ones.
constexpr uint32_t kInitialBuffer = 64 * 1024;

// Assertion reports carry fixed source and line texts: crash reports are sorted by them.
void assertThat(bool condition, const char16_t* expression, const char16_t* message, const char16_t* function,
                int line) {
    if (!condition) g_y4AssertHandler(expression, message, function, u"Y4Common/Y4SetupFile", line);
}

}  // namespace

Y4SetupFile::Y4SetupFile() = default;

Y4SetupFile::~Y4SetupFile() { close(); }

bool Y4SetupFile::create(const Y4String& path) {
    assertThat(_productInfo.get() != nullptr, u"_productInfo.get() != 0", u"productInfo should be set first!",
               u"Zorv::Y4SetupFile::create", 39);
    assertThat(!_stream, u"!_stream", u"Y4SetupFile is already initialized.", u"Zorv::Y4SetupFile::create", 40);
    _mutex.lock();
    _path = path;
    _temporaryPath = path;
    _temporaryPath += u".tmp";
    _saved = false;
    if (!_file.create(_temporaryPath)) {
        _mutex.unlock();
        _lastError = kErrorCreate;
        return false;
    }
    _held = true;
    try {
        _fileStream.init(&_file);
        _buffer = std::make_unique<Y4MemoryStream>(kInitialBuffer, true);
        _buffer->writeUInt32(kMagic);
        _buffer->writeUInt32(checksum);
        _archive.open(*_buffer, true);
        _archive.writeObject(1, *_productInfo);
        const Version defaults;
        _archive.writeObject(2, defaults);
    } catch (const Y4Exception&) {
        close();
        _lastError = kErrorArchive;
        return false;
    }
    _stream = _buffer.get();
    return _lastError == kErrorNone;
}

bool Y4SetupFile::save(const ConfigurationSet& set) {
    assertThat(_lastError == kErrorNone, u"_lastError == ERROR_NONE", u"No Error Comfirm", u"Zorv::Y4SetupFile::save",
               295);
    try {
        writeCategories(set);
        updateChecksum();
        // The file of an earlier save is in place and complete: this one is written whole beside it and replaces it.
        if (_saved) {
            _file.close();
            _saved = false;
            if (!_file.create(_temporaryPath)) throw Y4Exception(u"Y4SetupFile::save()", kErrorCreate);
            _fileStream.init(&_file);
        }
        // A short write (a full disk) throws.
        _fileStream.write(_buffer->buffer(), _buffer->size());
    } catch (const Y4Exception&) {
        _lastError = kErrorArchive;
        return false;
    }
    // The finished file replaces the target only once it is complete and on disk.
    if (_commit(_file.descriptor()) != 0 || !moveFile(_path, _temporaryPath, true)) {
        _lastError = kErrorArchive;
        return false;
    }
    _saved = true;
    return true;
}

void Y4SetupFile::writeCategories(const ConfigurationSet& set) {
    for (const auto& entry : set.category.categories) {
        if (entry.id < 3 || entry.id > 14) continue;
        if (const Y4Object* object = set.categoryObject(entry.id)) _archive.writeObject(entry.id, *object);
    }
}

void Y4SetupFile::updateChecksum() {
    const uint32_t here = _buffer->position();
    const uint32_t n = _buffer->size() - kArchiveStart;
    checksum = static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), _buffer->buffer() + kArchiveStart, n));
    _buffer->seek(4);
    _buffer->writeUInt32(checksum);
    _buffer->seek(here);
}

void Y4SetupFile::releaseFile() {
    if (!_held) return;
    if (_file.isOpen()) _file.close();
    // Without a successful save the new file is dropped and any previous one stays as it was.
    if (!_saved) deleteFile(_temporaryPath);
    _held = false;
    _mutex.unlock();
}

void Y4SetupFile::close() {
    releaseFile();
    _buffer.reset();
    _productInfo.reset();
    _stream = nullptr;
    _lastError = kErrorNone;
    _saved = false;
}

}  // namespace Zorv
