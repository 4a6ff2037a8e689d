#pragma once

// Conversion between UTF-16 and 8-bit text. The stand-in's 8-bit code page is UTF-8: CP_ACP and CP_UTF8 both name
// it, and no other code page is known. Unpaired surrogates and malformed bytes become U+FFFD.

#include "platform/base/WinTypes.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

// A length of -1 takes the text up to and with its terminator. A capacity of 0 asks for the size the result needs;
// a smaller capacity fails with ERROR_INSUFFICIENT_BUFFER. Returns the units written (or needed), 0 on failure.
// The flags must be 0, and UTF-8 takes no default character.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR bytes, int byteCapacity,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength, LPWSTR wide, int wideCapacity);
