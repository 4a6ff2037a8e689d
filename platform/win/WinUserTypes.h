#pragma once
// Scalar and handle types of the window and GDI layer. Widths follow the 32-bit program model: every 32-bit value
// is int32_t/uint32_t, pointer-sized values are uintptr_t/intptr_t.

#include <cstdint>

#include "platform/base/WinTypes.h"

using HGDIOBJ = void*;
using COLORREF = DWORD;

// Window-system handles are opaque numbers that never point at memory.
struct HFONT__;
struct HDC__;
struct HICON__;
struct HBRUSH__;
struct HBITMAP__;
struct HIMAGELIST__;
struct HMENU__;
using HFONT = HFONT__*;
using HDC = HDC__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;
using HBRUSH = HBRUSH__*;
using HBITMAP = HBITMAP__*;
using HIMAGELIST = HIMAGELIST__*;
using HMENU = HMENU__*;

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
