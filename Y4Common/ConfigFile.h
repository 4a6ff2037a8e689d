#pragma once

#include <cstdint>

#include "Y4Foundation/Y4Mutex.h"
#include "Y4Foundation/Y4Object.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Settings kept in one archive file. A relative folder lies in the program's folder; an empty one means the current
// directory.
class ConfigFile : public Y4Object {
public:
    // A valid file holds a few hundred bytes, and even one with texts at their longest stays far below this; a file
    // beyond it is refused unread rather than taken into memory whole.
    static constexpr uint32_t kMaxFileSize = 64 * 1024 * 1024;

    // Resolves the path and creates its folder (one level, unchecked); reads nothing. A folder of fewer than three
    // characters throws the Y4RangeException of Y4String::substring.
    ConfigFile(const Y4String& name, const Y4String& folder);
    ~ConfigFile() override;

    void writeToArchive(Y4Archive& archive) const override = 0;
    void readFromArchive(Y4Archive& archive) override = 0;

    // Reads item 1 of the file into this object. A missing file reads nothing; a damaged one throws Y4Exception.
    void load();

    Y4String name;
    Y4String path;

protected:
    Y4Mutex mutex;
};

}  // namespace Zorv
