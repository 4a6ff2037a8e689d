#pragma once

#include "MoRUGeneric/tstring_.h"
#include "platform/ui/afx/CWnd.h"
#include "platform/win/WinUser.h"

namespace Zorv::moru {

// A window class by name: arrow cursor, window background, 4 window extra bytes, DefWindowProcW.
struct window_class {
    gr1::tstring name;
    WNDCLASSW wc;

    // No instance given: the current module's.
    window_class(const gr1::tstring& class_name, UINT style, HINSTANCE instance = nullptr);
    window_class(const window_class&) = delete;
    window_class& operator=(const window_class&) = delete;
};

// Registers the class when it is not known yet and creates a popup window of it through the window object
// (destroying the object's previous window first). The rectangle gives position and size.
bool create_registered_window(const gr1::tstring& class_name, const gr1::tstring& window_name, CWnd* mine, CWnd* parent,
                              DWORD style, DWORD ex_style, const RECT& rect, UINT id, bool clip);

}  // namespace Zorv::moru
