/*
 * Pure string work on Windows paths, with fileNameStart shared by the file-name lookup and the
 * title extraction.
 */
#include "platform/win/Shlwapi.h"

#include <string_view>

#include "platform/host/Utf.h"

namespace {

// A separator or colon moves the start only when a character follows it, so "C:\dir\" yields
// "dir\" and "C:file" yields "file".
size_t fileNameStart(std::u16string_view p) {
    size_t start = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if ((p[i] == u'\\' || p[i] == u'/') && i + 1 < p.size()) start = i + 1;
        if (p[i] == u':' && i + 1 < p.size()) start = i + 1;
    }
    return start;
}

}  // namespace

LPCWSTR PathFindFileNameW(LPCWSTR path) {
    if (!path) return nullptr;
    return path + fileNameStart(path);
}

LPWSTR PathFindFileNameW(LPWSTR path) {
    if (!path) return nullptr;
    return path + fileNameStart(path);
}

BOOL PathStripToRootW(LPWSTR path) {
    if (!path) return FALSE;
    std::u16string_view p(path);
    size_t keep = 0;
    // Example: "\\srv\share\dir" keeps "\\srv\share"; without a separator after the share name, or
    // after the server, the whole text stays.
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
        // "\\server\share": up to the separator after the share name.
        size_t server = p.find(u'\\', 2);
        size_t share = server == std::u16string_view::npos ? server : p.find(u'\\', server + 1);
        keep = share == std::u16string_view::npos ? p.size() : share;
    } else if (p.size() >= 2 && p[1] == u':') {
        // "C:\x" keeps "C:\" and "C:x" keeps "C:".
        keep = (p.size() >= 3 && p[2] == u'\\') ? 3 : 2;
    } else if (!p.empty() && p[0] == u'\\') {
        keep = 1;
    } else {
        // A relative path has no root, so it is emptied.
        path[0] = 0;
        return FALSE;
    }
    path[keep] = 0;
    return TRUE;
}

short GetFileTitleW(LPCWSTR file, LPWSTR buffer, WORD size) {
    if (!file) return -1;
    std::u16string_view p(file);
    if (p.empty() || p.back() == u'\\' || p.back() == u'/' || p.back() == u':') return -1;
    std::u16string_view name = p.substr(fileNameStart(p));
    if (name.find_first_of(u"*?\"<>|") != std::u16string_view::npos) return -1;
    // The returned size counts the terminator; a null buffer only asks for that size.
    if (name.size() + 1 > size || !buffer) return static_cast<short>(name.size() + 1);
    name.copy(buffer, name.size());
    buffer[name.size()] = 0;
    return 0;
}

LPWSTR CharUpperW(LPWSTR text) {
    if (!text) return text;
    for (LPWSTR c = text; *c; ++c) *c = vantu::host::foldChar(*c);
    return text;
}
