/*
 * Moves values between a dialog's controls and its members. Each exchange finds the control by id
 * in the dialog held by CDataExchange. It then reads the control into the member when
 * m_bSaveAndValidate is set, and writes the member into the control otherwise. An id with no
 * control leaves both untouched.
 */
#include "platform/ui/afx/CDataExchange.h"

#include "platform/ui/afx/CWnd.h"

HWND CDataExchange::PrepareCtrl(int id) const { return ::GetDlgItem(m_pDlgWnd->m_hWnd, id); }

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Attaches only a CWnd that has no window yet, so one that is already bound keeps its window.
    if (control.m_hWnd == nullptr) control.Attach(dx->PrepareCtrl(id));
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CWnd* w = CWnd::FromHandle(h);
        w->GetWindowText(value);
    } else {
        ::SetWindowTextW(h, value);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    // Walks the siblings from the first button, stopping at the next WS_GROUP or at the first
    // non-radio button. On save it reports the last checked index or -1, so with three radios and
    // the second checked, value becomes 1. On load it checks only the button at index value, and
    // -1 unchecks them all.
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT), ++index) {
        LONG style = ::GetWindowLongW(c, GWL_STYLE);
        if (c != h && (style & WS_GROUP)) break;
        DWORD type = static_cast<DWORD>(style) & BS_TYPEMASK;
        if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) break;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageW(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}
