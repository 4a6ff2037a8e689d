/*
 * Declares the parts of the Win32 common-control interface that the program uses: message numbers,
 * styles and structures for progress bars, animation controls and report-style list views, plus
 * the image-list functions and the window class names passed when creating these controls. Each
 * message number is an offset from WM_USER or LVM_FIRST, and its structure arguments follow the
 * Win32 layouts.
 */
#pragma once
// Common controls: progress bar, list view with image lists, animation.

#include "platform/win/WinGdi.h"
#include "platform/win/WinUser.h"

// dwSize is expected to hold the size of this structure, and dwICC is a bit mask of the control
// classes to register.
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

// Progress bar.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
// Unlike PBM_SETRANGE, whose lParam packs the low and high limits into two 16-bit halves, this
// message takes full int limits in wParam and lParam.
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

// Animation.
inline constexpr UINT ACM_OPENW = WM_USER + 103;
inline constexpr UINT ACM_PLAY = WM_USER + 101;
inline constexpr UINT ACM_STOP = WM_USER + 102;
inline constexpr DWORD ACS_CENTER = 0x1;
inline constexpr DWORD ACS_TRANSPARENT = 0x2;
inline constexpr DWORD ACS_AUTOPLAY = 0x4;

// List view.
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
// All list-view messages are offsets from this base, so they do not collide with the WM_USER-based
// progress and animation messages.
inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// The wide-character item and text messages exchange LVITEMW structures.
inline constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
inline constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
inline constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
inline constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
inline constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
inline constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
// wParam selects which extended style bits to change and lParam gives their new values.
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr UINT LVIF_TEXT = 0x1;
inline constexpr UINT LVIF_IMAGE = 0x2;
inline constexpr UINT LVCF_FMT = 0x1;
inline constexpr UINT LVCF_WIDTH = 0x2;
inline constexpr UINT LVCF_TEXT = 0x4;
inline constexpr UINT LVCF_SUBITEM = 0x8;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// Only the fields whose LVCF_ bits are set in mask are read or written; iSubItem names the column
// that the header belongs to.
struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};

// iItem is the row and iSubItem the column, with 0 as the item itself; mask tells which of text
// and image are valid.
struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// Image lists.
inline constexpr UINT ILC_MASK = 0x1;
inline constexpr UINT ILC_COLOR24 = 0x18;
inline constexpr UINT ILC_COLOR32 = 0x20;
// cx and cy give the size of every image in the list; initial and grow are the image counts it
// reserves at first and adds each time it fills.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Pixels of the mask colour become transparent; the result is the index of the first added image,
// or -1 on failure.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

// Class names of the standard and common controls.
#define WC_BUTTONW u"BUTTON"
#define WC_EDITW u"EDIT"
#define WC_STATICW u"STATIC"
#define WC_COMBOBOXW u"COMBOBOX"
#define WC_LISTBOXW u"LISTBOX"
#define PROGRESS_CLASSW u"msctls_progress32"
#define WC_LISTVIEWW u"SysListView32"
#define ANIMATE_CLASSW u"SysAnimate32"
