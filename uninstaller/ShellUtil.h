#pragma once

// The uninstaller's helpers for finding files: folder listings filtered by a wildcard pattern, the paths of the
// shell's special folders and the targets of shell shortcuts.

#include <string>
#include <vector>

#include "Y4Foundation/Y4String.h"
#include "platform/base/WinTypes.h"

namespace Zorv {

// The text with every character that has a meaning in a regular expression escaped by a backslash.
std::u16string escapeRegex(const std::u16string& text);
// A wildcard pattern (? one character, * any run) as a regular expression matching whole names: "*.lnk" gives
// ^.*\.lnk$.
std::u16string wildcardToRegex(const std::u16string& pattern);
// Appends the full paths of the folder's entries (files and folders) whose names match the pattern ("*" all).
// False when the folder cannot be listed; what was appended before the failure stays.
bool listFolderByPattern(const std::u16string& folder, const std::u16string& pattern, std::vector<std::u16string>& list,
                         bool ignoreCase);

// The path of a special folder (CSIDL) into a buffer of MAX_PATH characters; false when it has none.
bool getSpecialFolderPath(HWND owner, WCHAR* buffer, int csidl);
// The same as a text, empty on failure.
std::u16string getSpecialFolderPath(HWND owner, int csidl);

// The target path of a shell shortcut file; a failure code when the file cannot be read as one.
HRESULT getShortcutTarget(const std::u16string& shortcutPath, std::u16string& target);
// The same as a text, empty on failure.
std::u16string getShortcutTarget(const std::u16string& shortcutPath);

Y4String toY4String(const std::u16string& text);

}  // namespace Zorv
