#pragma once

#include <cstdint>
#include <vector>

#include "Brenlo/TableDefinition.h"
#include "Y4Foundation/Y4String.h"

namespace Zorv {

// How one database file is opened and which tables it holds.
struct DBInfo {
    int32_t kind = -1;
    Y4String path;
    std::vector<TableDefinition> tables;
    int32_t openFlags = 0;
    int32_t maxSizeKB = 0x40000;
    bool recycleWhenFull = false;
    bool encrypted = false;
    // Only with encrypted: 0 keep the form found, 1 encrypt a plain file, 2 decrypt an encrypted one.
    int32_t storageMode = 1;
    bool checkOnOpen = true;
};

}  // namespace Zorv
