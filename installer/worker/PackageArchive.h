#pragma once

#include "platform/base/WinTypes.h"

namespace Zorv {

// Unpacks the package archive "<archiveFolder>\<packageName>.vpk" into "<destinationFolder>\<packageName>".
// False when a folder is missing, the archive cannot be opened or is damaged, an entry names a path outside the
// package folder, or an output file cannot be written; files completed before a failure stay, a file cut short
// by it is removed.
bool extractPackage(const WCHAR* archiveFolder, const WCHAR* destinationFolder, const WCHAR* packageName);

}  // namespace Zorv
