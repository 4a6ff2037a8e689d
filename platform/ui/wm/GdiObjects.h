#pragma once
// GDI objects of the window manager: fonts, brushes, icons, bitmaps, image lists and device contexts.

#include <string>

#include "platform/win/CommCtrl.h"
#include "platform/win/WinGdi.h"

namespace vantu::ui {

// The LOGFONT of a font handle; the default dialog font for none or an unknown handle.
LOGFONTW fontOf(HFONT font);
// What an icon or image handle shows: "error", "question", "warning", "information", "application", "#<id>" for a
// resource of the program, or "" for none.
std::string imageName(HANDLE image);
int imageListCount(HIMAGELIST list);
COLORREF brushColor(HBRUSH brush, bool* isNull = nullptr);
// Removes '&' mnemonic markers ("&&" stands for one '&').
std::u16string stripMnemonics(std::u16string_view text);

}  // namespace vantu::ui
