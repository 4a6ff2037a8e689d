/*
 * Builds a WNDCLASSW record that uses DefWindowProcW and registers it only when needed. It then
 * creates a popup window of that class through an MFC window object.
 */
#include "MoRUUtil/Q6WindowRegister.h"

#include "MoRUGeneric/console_logger.h"
#include "platform/win/ModuleApi.h"

namespace Zorv::moru {

window_class::window_class(const gr1::tstring& class_name, UINT style, HINSTANCE instance) : name(class_name), wc{} {
    wc.style = style;
    wc.lpfnWndProc = DefWindowProcW;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 4;
    wc.hInstance = instance ? instance : GetModuleHandleW(nullptr);
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    wc.lpszMenuName = nullptr;
    // This points into the buffer of name, so the record is valid only while name is unchanged,
    // which is why copying is deleted.
    wc.lpszClassName = name.c_str();
}

bool create_registered_window(const gr1::tstring& class_name, const gr1::tstring& window_name, CWnd* mine, CWnd* parent,
                              DWORD style, DWORD ex_style, const RECT& rect, UINT id, bool clip) {
    if (mine == nullptr) {
        MORU_ASSERT_REPORT(3, "mine != NULL");
        return false;
    }
    window_class record(class_name, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    WNDCLASSW known{};
    // The class is looked up and registered under the current module's instance, because no
    // instance is passed to record.
    if (!GetClassInfoW(record.wc.hInstance, record.name.c_str(), &known)) RegisterClassW(&record.wc);
    // An existing window on the object is destroyed first so CreateEx can attach a new one.
    if (IsWindow(mine->m_hWnd)) mine->DestroyWindow();
    DWORD full_style = style | WS_POPUP;
    if (clip) full_style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Right and bottom are turned into width and height, and id is passed in the menu parameter.
    return mine->CreateEx(ex_style, class_name.c_str(), window_name.c_str(), full_style, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                          reinterpret_cast<HMENU>(static_cast<uintptr_t>(id))) == TRUE;
}

}  // namespace Zorv::moru
