#pragma once
// One control of a CDynDialogEx, described at run time: written into the dialog's template or created as a child
// window when the dialog window is created.

#include <cstdint>

#include "platform/ui/afx/Afx.h"

class CDynDialogItemEx : public CWnd {
public:
    CDynDialogItemEx(const CString& className, uint32_t typeCode, int32_t id, uint32_t style, uint32_t exStyle,
                     const RECT& rect, const CString& caption, void* data, bool inTemplate);

    // The window-class name of a control type code, or "" for a code outside the table.
    static CString classNameOfType(uint32_t typeCode);
    // The control type code of a window-class name (whole names compared), or 0.
    static uint32_t typeOfClassName(const CString& className);

    // Creates the control as a child of the dialog; the data pointer's window object creates it for control types
    // that stand for a window object. Returns false when the window could not be created.
    bool createChild(CWnd* dialog, CFont* font);
    // Exchanges the data pointer with the control.
    void exchange(CDataExchange* dx);

    CString className;
    uint32_t typeCode;
    int32_t id;
    uint32_t style;
    uint32_t exStyle;
    RECT rect;
    CString caption;
    void* data;
    bool inTemplate;

private:
    bool dataIsWindowObject() const;
};
