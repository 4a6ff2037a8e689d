/*
 * Shell and file helpers for the uninstaller. Wildcard patterns are turned into anchored regular
 * expressions and matched against a folder's entries. Special folder locations are resolved to
 * paths, and shortcut files are read through COM for their target. Folder listing converts names
 * to wide strings before matching, and the shortcut reader initialises and uninitialises COM
 * around each call.
 */
#include "uninstaller/ShellUtil.h"

#include <boost/regex.hpp>

#include "platform/win/ErrorApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/ShellFolderApi.h"
#include "platform/win/ShellLinkApi.h"

namespace Zorv {

namespace {

void replaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to) {
    // Searching resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: "\" becomes "\\" only once.
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Names are matched as code points, so a character outside the basic plane is one character for "?".
std::wstring wide(const std::u16string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one becomes one code point; an unpaired surrogate is
        // kept as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

constexpr size_t kShortcutPathCapacity = 520;

}  // namespace

std::u16string escapeRegex(const std::u16string& text) {
    std::u16string out = text;
    // The backslash first, so that the backslashes inserted later are not doubled. Braces are escaped too: left
    // alone they make a name such as "a{2}" match other names or fail to compile.
    for (const char16_t* c :
         {u"\\", u"^", u".", u"$", u"|", u"(", u")", u"[", u"]", u"*", u"+", u"?", u"/", u"{", u"}"})
        replaceAll(out, c, u"\\" + std::u16string(c));
    return out;
}

std::u16string wildcardToRegex(const std::u16string& pattern) {
    // e.g. "*.txt" escapes to "\*\.txt", the escaped wildcards become ".*" and ".", and the result
    // is "^.*\.txt$".
    std::u16string out = escapeRegex(pattern);
    replaceAll(out, u"\\?", u".");
    replaceAll(out, u"\\*", u".*");
    return u"^" + out + u"$";
}

bool listFolderByPattern(const std::u16string& folder, const std::u16string& pattern, std::vector<std::u16string>& list,
                         bool ignoreCase) {
    // The folder as the disk writes its names, which the listed paths start with.
    const DWORD size = GetLongPathNameW(folder.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::u16string windowsFolder(size, u'\0');
    windowsFolder.resize(GetLongPathNameW(folder.c_str(), windowsFolder.data(), size));
    if (windowsFolder.empty()) return false;
    // A trailing backslash lets the search pattern and each listed path be built by appending.
    if (windowsFolder.back() != u'\\') windowsFolder += u'\\';

    // "*" matches every entry without compiling a regex.
    const bool all = pattern == u"*";
    boost::wregex expression;
    if (!all) {
        try {
            expression.assign(wide(wildcardToRegex(pattern)),
                              ignoreCase ? boost::regex_constants::perl | boost::regex_constants::icase
                                         : boost::regex_constants::perl);
        } catch (const boost::regex_error&) {
            // A pattern that does not compile lists nothing and reports failure.
            return false;
        }
    }

    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((windowsFolder + u"*").c_str(), &entry);
    // A folder with no entries at all counts as a successful, empty listing.
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::u16string name = entry.cFileName;
        if (name == u"." || name == u"..") continue;
        // Matches are appended as full paths to the caller's list, which is not cleared first.
        if (all || boost::regex_match(wide(name), expression)) list.push_back(windowsFolder + name);
    } while (FindNextFileW(find, &entry));
    // True only if the enumeration reached its normal end; read before FindClose can change the
    // last error.
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    return complete;
}

bool getSpecialFolderPath(HWND owner, WCHAR* buffer, int csidl) {
    LPITEMIDLIST itemList = nullptr;
    if (SHGetSpecialFolderLocation(owner, csidl, &itemList) != S_OK) return false;
    // The buffer must hold MAX_PATH characters; the item list is freed with the shell allocator
    // whether or not a path was found.
    const bool found = SHGetPathFromIDListW(itemList, buffer) == TRUE;
    LPMALLOC allocator = nullptr;
    if (SHGetMalloc(&allocator) == S_OK) {
        allocator->Free(itemList);
        allocator->Release();
    }
    return found;
}

std::u16string getSpecialFolderPath(HWND owner, int csidl) {
    WCHAR buffer[MAX_PATH] = {};
    // Empty when the folder cannot be located or has no file system path.
    return getSpecialFolderPath(owner, buffer, csidl) ? std::u16string(buffer) : std::u16string();
}

HRESULT getShortcutTarget(const std::u16string& shortcutPath, std::u16string& target) {
    target.clear();
    // Each call initialises COM and pairs it with CoUninitialize at the end.
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<LPVOID*>(&link));
    if (SUCCEEDED(hr)) {
        IPersistFile* file = nullptr;
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            hr = file->Load(shortcutPath.c_str(), STGM_READ);
            if (SUCCEEDED(hr)) {
                // The buffer is one character larger than the count given to GetPath, and is
                // trimmed at the first null afterwards.
                target.assign(kShortcutPathCapacity, u'\0');
                hr = link->GetPath(target.data(), static_cast<int>(kShortcutPathCapacity - 1), nullptr, 0);
                target.resize(std::char_traits<char16_t>::length(target.c_str()));
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    // Returns the result of the last step reached, so a failed load or GetPath is reported.
    return hr;
}

std::u16string getShortcutTarget(const std::u16string& shortcutPath) {
    std::u16string target;
    // Any failure yields an empty target.
    return SUCCEEDED(getShortcutTarget(shortcutPath, target)) ? target : std::u16string();
}

Y4String toY4String(const std::u16string& text) { return Y4String(text); }

}  // namespace Zorv
