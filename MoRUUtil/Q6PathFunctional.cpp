/*
 * Wraps Win32 path calls that use MAX_PATH buffers. The functions give the module file name, the
 * root of a path, and a full path fitted to the way its volume stores names. full_path uses
 * path_root to find the volume it queries.
 */
#include "MoRUUtil/Q6PathFunctional.h"

#include <algorithm>

#include "MoRUGeneric/console_logger.h"
#include "platform/win/FileApi.h"
#include "platform/win/ModuleApi.h"
#include "platform/win/Shlwapi.h"

namespace Zorv::moru {

gr1::tstring get_module_file_name(HINSTANCE module) {
    WCHAR small[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(module, small, MAX_PATH);
    // A length of MAX_PATH means the name was cut off, so it is read again into 1024 characters
    // with the last one forced to a terminator.
    if (length < MAX_PATH) return gr1::tstring(small);
    WCHAR large[1024] = {};
    GetModuleFileNameW(module, large, 1024);
    large[1023] = 0;
    return gr1::tstring(large);
}

gr1::tstring path_root(const gr1::tstring& path) {
    if (path.empty()) {
        MORU_ASSERT_REPORT(3, "path.empty() != true");
        return gr1::tstring();
    }
    WCHAR buffer[MAX_PATH] = {};
    // At most MAX_PATH-1 characters are copied so the buffer stays terminated. A longer path is
    // cut short before its root is stripped.
    std::copy_n(path.c_str(), std::min<size_t>(path.length(), MAX_PATH - 1), buffer);
    if (!PathStripToRootW(buffer)) return gr1::tstring();
    return gr1::tstring(buffer);
}

bool full_path(const gr1::tstring& path, gr1::tstring& result) {
    WCHAR buffer[MAX_PATH] = {};
    LPWSTR filePart = nullptr;
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, &filePart);
    // A length of MAX_PATH or more is the buffer size the call would need, so the path is too
    // long.
    if (length == 0 || length >= MAX_PATH) return false;

    gr1::tstring root = path_root(gr1::tstring(buffer));
    // A UNC root skips the volume query.
    bool unc = root.length() >= 2 && root[0] == u'\\' && root[1] == u'\\';
    if (!unc) {
        DWORD flags = 0;
        if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
        // On a volume that does not preserve case, the whole path is uppercased.
        if (!(flags & FILE_CASE_PRESERVED_NAMES)) CharUpperW(buffer);
        if (!(flags & FILE_UNICODE_ON_DISK)) {
            WIN32_FIND_DATAW found{};
            HANDLE search = FindFirstFileW(path.c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                FindClose(search);
                if (!filePart) return false;
                // The directory part of buffer, up to filePart, is kept, and the name is replaced
                // by the one found on disk. When nothing is found, buffer is returned as it is.
                gr1::tstring stored = gr1::tstring(std::u16string(buffer, filePart)) + gr1::tstring(found.cFileName);
                if (stored.length() >= MAX_PATH) return false;
                result = stored;
                return true;
            }
        }
    }
    result = gr1::tstring(buffer);
    return true;
}

}  // namespace Zorv::moru
