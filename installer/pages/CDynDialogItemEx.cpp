/*
 * Describes and creates one dynamic control. The meaning of the untyped data pointer depends on
 * the type code and button style. For edit and static controls it is a CString, for auto radio and
 * check buttons an int, and for other types a window object that creates the control and is bound
 * by DDX_Control. Scroll bars, track bars and date or calendar controls exchange nothing.
 * createChild and exchange must read data the same way.
 */
#include "installer/pages/CDynDialogItemEx.h"

#include "platform/ui/wm/DialogTemplate.h"

namespace {

constexpr uint32_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kScrollBar = 0x84, kTrackBar = 0x88, kDateTime = 0x8F,
                   kMonthCal = 0x90;

// A style with both low bits 9 and 3 set passes both tests; exchange checks the radio case first.
bool isAutoRadio(uint32_t style) { return (style & 9) == 9; }
bool isAutoCheck(uint32_t style) { return (style & 3) == 3; }

}  // namespace

CDynDialogItemEx::CDynDialogItemEx(const CString& className, uint32_t typeCode, int32_t id, uint32_t style,
                                   uint32_t exStyle, const RECT& rect, const CString& caption, void* data,
                                   bool inTemplate)
    : className(className),
      typeCode(typeCode),
      id(id),
      style(style),
      exStyle(exStyle),
      rect(rect),
      caption(caption),
      data(data),
      inTemplate(inTemplate) {}

CString CDynDialogItemEx::classNameOfType(uint32_t typeCode) {
    // Codes wider than a template's WORD name no control; the narrowing below must not wrap them onto one.
    if (typeCode > 0xFFFF) return CString();
    return CString(vantu::ui::classOfTypeCode(static_cast<WORD>(typeCode)));
}

uint32_t CDynDialogItemEx::typeOfClassName(const CString& className) {
    return vantu::ui::typeCodeOfClass(className.str());
}

bool CDynDialogItemEx::dataIsWindowObject() const {
    // Without data, the item itself creates the window.
    if (!data) return false;
    switch (typeCode) {
        case kEdit:
        case kStatic:
        case kScrollBar:
        case kTrackBar:
        case kDateTime:
        case kMonthCal:
            return false;
        case kButton:
            // Auto radio and check buttons hold an int, and other buttons a window object.
            return !isAutoRadio(style) && !isAutoCheck(style);
        default:
            return true;
    }
}

bool CDynDialogItemEx::createChild(CWnd* dialog, CFont* font) {
    // The item derives from CWnd, so it can be the created window when data is not a window
    // object.
    CWnd* wnd = dataIsWindowObject() ? static_cast<CWnd*>(data) : this;
    BOOL ok = wnd->CreateEx(exStyle, className, caption, style, rect, dialog, static_cast<UINT>(id));
    if (!ok) return false;
    // A null font sends a null handle, which leaves the control on its default font.
    wnd->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), FALSE);
    return true;
}

void CDynDialogItemEx::exchange(CDataExchange* dx) {
    if (!data) return;
    if (typeCode == kButton && isAutoRadio(style)) {
        // For radio buttons the int holds the checked button's index in the group; for check boxes
        // it holds the check state.
        DDX_Radio(dx, id, *static_cast<int*>(data));
    } else if (typeCode == kButton && isAutoCheck(style)) {
        DDX_Check(dx, id, *static_cast<int*>(data));
    } else if (typeCode == kEdit || typeCode == kStatic) {
        DDX_Text(dx, id, *static_cast<CString*>(data));
    } else if (typeCode == kScrollBar || typeCode == kTrackBar || typeCode == kDateTime || typeCode == kMonthCal) {
        // Positions and dates are kept by the controls themselves; this stand-in has no such values to exchange.
    } else {
        DDX_Control(dx, id, *static_cast<CWnd*>(data));
    }
}
