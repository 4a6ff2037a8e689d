/*
 * Sends list-view and combo-box messages whose arguments need a structure or buffer. Each copies
 * text into a local UTF-16 string, turning a null pointer into an empty string. The message
 * structure points pszText at that string, which stays alive for the whole SendMessage call.
 */
#include "platform/ui/afx/AfxControls.h"

#include <vector>

// Asks for the length first and treats a negative reply as failure, giving an empty string. The
// buffer has one extra unit for the terminator and is then trimmed to exactly n.
void CComboBox::GetLBText(int index, CString& text) const {
    int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(n));
    text = CString(buffer);
}

int CListCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem) {
    std::u16string text = heading ? heading : u"";
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.fmt = format;
    c.pszText = text.data();
    // The default of -1 for width or subItem leaves that field out of the mask.
    if (width >= 0) c.mask |= LVCF_WIDTH, c.cx = width;
    if (subItem >= 0) c.mask |= LVCF_SUBITEM, c.iSubItem = subItem;
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
    std::u16string t = text ? text : u"";
    LVITEMW item{};
    // Unlike the two-argument overload, this one also sends the image index.
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = t.data();
    item.iImage = image;
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::InsertItem(int index, LPCWSTR text) {
    std::u16string t = text ? text : u"";
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = t.data();
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
    std::u16string t = text ? text : u"";
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = t.data();
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    // Reads into a fixed 1024-unit buffer and trims it to the character count the control returns.
    std::u16string buffer(1024, u'\0');
    LVITEMW it{};
    it.iSubItem = subItem;
    it.pszText = buffer.data();
    it.cchTextMax = static_cast<int>(buffer.size());
    int n = static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
    buffer.resize(static_cast<size_t>(n));
    return CString(buffer);
}
