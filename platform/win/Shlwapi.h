#pragma once

// Path-string functions of shlwapi, comdlg32's GetFileTitleW and user32's CharUpperW: pure text work on Windows
// paths, no file-system access.

#include "platform/base/WinTypes.h"

// The file-name part: the text after the last '\', '/' or drive colon (the path itself when it has none).
LPWSTR PathFindFileNameW(LPWSTR path);
LPCWSTR PathFindFileNameW(LPCWSTR path);
// Cuts the path to its root ("C:\", "C:", "\", "\\server\share"); FALSE and an empty text when it has none.
BOOL PathStripToRootW(LPWSTR path);
// The file's title (its name) into buffer: 0 on success, the needed size in characters when the buffer is too
// small, a negative value for a name that is empty or holds characters a file name cannot.
short GetFileTitleW(LPCWSTR file, LPWSTR buffer, WORD size);
// Upper-cases the text in place with the host's simple case folding; returns it.
LPWSTR CharUpperW(LPWSTR text);
