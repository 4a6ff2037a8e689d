#pragma once

#include "MoRUGeneric/tstring_.h"
#include "platform/base/WinTypes.h"

namespace Zorv::moru {

// The module's file name; a name that fills the first 260-character buffer is read again into 1024 characters.
gr1::tstring get_module_file_name(HINSTANCE module);
// The root of a path ("C:\", "\\server\share"); empty when it has none.
gr1::tstring path_root(const gr1::tstring& path);
// The full form of a path as the volume stores it; false for a path that cannot be made full or is too long.
bool full_path(const gr1::tstring& path, gr1::tstring& result);

}  // namespace Zorv::moru
