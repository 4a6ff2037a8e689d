/*
 * Wraps Win32 file calls behind Y4String paths: each helper turns its path into a UTF-16 string
 * and reports the Win32 result as a bool. createDirectories walks the path one prefix at a time,
 * creating each missing folder on the way. removeDirectoryTree empties a folder depth first and
 * removes the folder itself last.
 */
#include "Y4Foundation/Y4FileUtil.h"

#include <string>

#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/ModuleApi.h"

namespace Zorv {

const Y4String Y4PathSeparator(u"\\");

namespace {

// Any attributes at all count as existing, so a file passes as well as a folder.
bool exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool pathExists(const Y4String& path) { return exists(path.c_str()); }

bool moveFile(const Y4String& destination, const Y4String& source, bool replace) {
    // MOVEFILE_COPY_ALLOWED lets a move to another volume go as a copy plus a delete;
    // MOVEFILE_WRITE_THROUGH holds the call until the move is done on disk.
    DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    if (replace) flags |= MOVEFILE_REPLACE_EXISTING;
    return MoveFileExW(source.c_str(), destination.c_str(), flags) == TRUE;
}

bool deleteFile(const Y4String& path) { return DeleteFileW(path.c_str()) == TRUE; }

bool createDirectories(const Y4String& path) {
    std::u16string p = path.c_str();
    if (p.empty()) return false;
    // A trailing backslash is dropped so that the last folder is made once, after the loop; a lone
    // "\" becomes empty and fails.
    if (p.back() == u'\\') p.pop_back();
    if (p.empty()) return false;
    // Each backslash after the first character ends a prefix to create: for "C:\a\b" the one at
    // index 2 is skipped, "C:\a" is made at index 4, and "C:\a\b" after the loop.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] != u'\\') continue;
        // A drive root ("C:\") and the second backslash of "\\server" are no folders to create.
        if (p[i - 1] == u':' || p[i - 1] == u'\\') continue;
        std::u16string prefix = p.substr(0, i);
        if (!exists(prefix) && !CreateDirectoryW(prefix.c_str(), nullptr)) return false;
    }
    // The full path is made last, also when it holds no backslash at all.
    if (!exists(p) && !CreateDirectoryW(p.c_str(), nullptr)) return false;
    return true;
}

bool removeDirectoryTree(const Y4String& path) {
    std::u16string root = path.c_str();
    if (root.empty()) return false;
    WIN32_FIND_DATAW entry{};
    // "\*" lists every entry of the folder; a missing or unreadable folder fails here before
    // anything is deleted.
    HANDLE search = FindFirstFileW((root + u"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        std::u16string name = entry.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileW still moves past "."
        // and "..".
        if (name == u"." || name == u"..") continue;
        std::u16string child = root + Y4PathSeparator.c_str() + name;
        DWORD attributes = entry.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link, never its target: a folder link goes as a folder, any other as a file.
            ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(child.c_str()) == TRUE
                                                         : DeleteFileW(child.c_str()) == TRUE;
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The recursion empties and removes the subfolder before the walk goes on.
            ok = removeDirectoryTree(Y4String(child.c_str()));
        } else {
            ok = DeleteFileW(child.c_str()) == TRUE;
        }
    } while (ok && FindNextFileW(search, &entry));
    // Taken before FindClose, which may set its own error, so a failed delete hands its own code
    // to the caller.
    DWORD error = GetLastError();
    FindClose(search);
    if (!ok) {
        SetLastError(error);
        return false;
    }
    // Reached only when every entry went, so the folder is empty now.
    return RemoveDirectoryW(root.c_str()) == TRUE;
}

Y4String getModulePath() {
    WCHAR buffer[1024] = {};
    // A null module gives the running program's file; a longer path is cut, and the last element
    // is set to 0 so the text ends within the buffer.
    GetModuleFileNameW(nullptr, buffer, 1024);
    buffer[1023] = 0;
    return Y4String(buffer);
}

}  // namespace Zorv
