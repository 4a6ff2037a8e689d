/*
 * Works out where a settings file lives and reads it back. The constructor joins the folder to the
 * file name and creates that folder; a relative folder goes under the program's folder. load holds
 * the object's mutex while it reads the whole file into a memory stream and passes archive item 1
 * to the subclass's readFromArchive.
 */
#include "Y4Common/ConfigFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4File.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "platform/win/FileApi.h"

namespace Zorv {

namespace {

// Releases the mutex on every way out of load, exceptions included.
class Locked {
public:
    explicit Locked(Y4Mutex& mutex) : _mutex(mutex) { _mutex.lock(); }
    ~Locked() { _mutex.unlock(); }
    // Copying is deleted so that each lock is released exactly once.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Y4Mutex& _mutex;
};

}  // namespace

ConfigFile::ConfigFile(const Y4String& fileName, const Y4String& folder) : name(fileName), path(fileName) {
    if (folder.isEmpty()) return;
    Y4String resolved = folder;
    // A drive path ("C:\...") or a network path ("\\server\...") is taken as it stands.
    const bool absolute = folder.substring(1, 2) == Y4String(u":\\") || folder.substring(0, 2) == Y4String(u"\\\\");
    // Example: "C:\\cfg" has ":\\" at characters 1-2 and is kept as it is, while "cfg" has no such
    // prefix and goes under the program's folder.
    if (!absolute) {
        Y4String programFolder = getModulePath();
        const int32_t cut = programFolder.findLastOf(u"\\");
        // Drops the file name from the module path, so "C:\\App\\prog.exe" becomes "C:\\App"; a
        // path with no backslash is kept whole.
        if (cut >= 0) programFolder = programFolder.substring(0, cut);
        resolved = Y4String::formatted(u"%@\\%@", programFolder, folder);
    }
    // The result is not checked: whether the folder already exists or creation fails, the path is
    // still built.
    CreateDirectoryW(resolved.c_str(), nullptr);
    path = Y4String::formatted(u"%@\\%@", resolved, name);
}

ConfigFile::~ConfigFile() = default;

void ConfigFile::load() {
    Locked locked(mutex);
    Y4File file;
    if (!file.open(path, false)) return;
    // The size comes from seeking to the end. A failed seek gives -1, which the next test refuses.
    const int64_t size = file.seek(0, Y4File::kEnd) ? file.position() : -1;
    if (size < 0 || size > kMaxFileSize || !file.seek(0, Y4File::kBegin)) {
        throw Y4Exception(u"ConfigFile::load()", Y4Archive::kDamaged);
    }
    // The cast cannot cut the value, because size already lies between 0 and kMaxFileSize.
    const uint32_t n = static_cast<uint32_t>(size);
    Y4MemoryStream stream(n == 0 ? 1 : n, true);
    // Read in pieces straight into the stream: a large file is held once, not twice.
    std::vector<uint8_t> piece(std::min<uint32_t>(n, 64 * 1024));
    uint32_t got = 0;
    while (got < n) {
        const int r = file.read(piece.data(), std::min<uint32_t>(n - got, static_cast<uint32_t>(piece.size())));
        // A short read ends the loop, and the archive then sees only the bytes read so far; an
        // empty file skips the loop entirely.
        if (r <= 0) break;
        stream.write(piece.data(), static_cast<uint32_t>(r));
        got += static_cast<uint32_t>(r);
    }
    file.close();
    stream.seek(0);
    Y4Archive archive;
    archive.open(stream, false);
    archive.readObject(1, *this);
}

}  // namespace Zorv
