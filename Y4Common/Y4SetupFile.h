#pragma once

#include <cstdint>
#include <memory>

#include "Y4Common/Y4ProductInfo.h"
#include "Y4Foundation/Y4Archive.h"
#include "Y4Foundation/Y4File.h"
#include "Y4Foundation/Y4FileStream.h"
#include "Y4Foundation/Y4MemoryStream.h"
#include "Y4Foundation/Y4Mutex.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

class ConfigurationSet;

// Writes one setup into a file: magic, Adler-32 of everything from byte 8, then an archive holding the product
// record (1), a default version record (2) and the set's listed categories (3-14).
//
// The file is built as "<path>.tmp" beside the target and renamed over it only by a successful save, so a failed or
// abandoned write leaves any previous file untouched. A further save appends its categories and writes the whole
// file again the same way. The archive is assembled in memory and reaches the file in one
// write: written item by item, each header and link would be a system call of its own.
class Y4SetupFile : public Y4Object {
public:
    static constexpr uint32_t kMagic = 0x35499004;

    Y4SetupFile();
    Y4SetupFile(const Y4SetupFile&) = delete;
    Y4SetupFile& operator=(const Y4SetupFile&) = delete;
    ~Y4SetupFile() override;

    bool create(const Y4String& path);
    bool save(const ConfigurationSet& set);
    void close();

    std::shared_ptr<Y4ProductInfo> _productInfo;  // set before create; released by close
    uint32_t checksum = 0;
    int _lastError = 0;  // 0, 2 (file not created), 3 (archive error)

private:
    void writeCategories(const ConfigurationSet& set);
    void updateChecksum();
    void releaseFile();

    Y4Mutex _mutex{true};
    Y4File _file;
    Y4FileStream _fileStream;
    std::unique_ptr<Y4MemoryStream> _buffer;
    Y4Archive _archive;
    Y4Stream* _stream = nullptr;
    Y4String _path;
    Y4String _temporaryPath;
    bool _saved = false;  // the temporary file has become the target
    bool _held = false;   // the mutex is held for an open file
};

}  // namespace Zorv
