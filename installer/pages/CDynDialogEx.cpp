/*
 * Builds dialogs from controls added at run time. Each add records an item, widens the dialog's
 * bounds to cover it and assigns an id. DoModal lays the header and the items flagged for the
 * template into one zeroed block, then shows the dialog modally or creates it modeless, and frees
 * the block after that call returns. The remaining items are created as child windows in OnCreate.
 * OK and Cancel close a modeless dialog by destroying its window, and other commands are forwarded
 * to the parent.
 */
#include "installer/pages/CDynDialogEx.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "installer/pages/AlertDlg.h"
#include "installer/shared/Translator.h"
#include "platform/win/LocalMemory.h"

namespace {

// Automatic ids are shared by every dialog in the process; the atomic keeps concurrent adds from
// getting the same id.
std::atomic<int32_t> g_nextId{1024};

constexpr char16_t kFaceName[] = u"MS Sans Serif";

// Rounds up to a multiple of 4, for example 61 to 64, because each item template must start on a
// DWORD boundary.
size_t roundUp4(size_t n) { return (n + 3) & ~size_t(3); }

void alertFailure(const char16_t* heading) {
    Zorv::showAlert(Zorv::translated(18), heading, u"", 3, Zorv::translated(281), u"", u"", 1);
}

}  // namespace

CDynDialogEx::CDynDialogEx(CWnd* parent) : m_parent(parent), m_template{0x10C80040, 1, 0, 0, 0, 0, 0} {
    m_pParentWnd = parent;
}

CDynDialogEx::~CDynDialogEx() {
    // Deletes the items in reverse order of adding; each item is a child window object the dialog
    // owns.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) delete *it;
    m_items.clear();
    if (m_ownsFont) delete m_dialogFont;
}

void CDynDialogEx::setDialogFont(CFont* font) {
    // Deletes the font only when the dialog made it and the new pointer is a different font.
    if (m_ownsFont && m_dialogFont != font) delete m_dialogFont;
    m_ownsFont = false;
    m_dialogFont = font;
}

// Worked case: bounds {0,0,0,0} and a rect {10,10,270,22} keep x and y at 0, set cx to 275 and cy
// to 27. The 5-unit margin is added only when the rect reaches past the current edge.
void CDynDialogEx::extend(const RECT& rect) {
    int32_t right = m_template.x + m_template.cx;
    int32_t bottom = m_template.y + m_template.cy;
    m_template.x = static_cast<short>(std::min<int32_t>(m_template.x, rect.left));
    m_template.y = static_cast<short>(std::min<int32_t>(m_template.y, rect.top));
    if (right < rect.right) right = rect.right + 5;
    m_template.cx = static_cast<short>(right - m_template.x);
    if (bottom < rect.bottom) bottom = rect.bottom + 5;
    m_template.cy = static_cast<short>(bottom - m_template.y);
}

int32_t CDynDialogEx::add(const CString& className, uint32_t typeCode, const CString& caption, uint32_t style,
                          uint32_t exStyle, const RECT* rect, int32_t defaultRight, void* data, int32_t id,
                          bool inTemplate) {
    // Without a rect the control takes a 12-unit row at m_nextLine, from 10 to defaultRight. The
    // row counter advances even when a rect is given.
    RECT r = rect ? *rect : RECT{10, m_nextLine, defaultRight, m_nextLine + 12};
    m_nextLine += 12;
    extend(r);
    if (id == 0) id = g_nextId++;
    m_items.push_back(new CDynDialogItemEx(className, typeCode, id, style, exStyle, r, caption, data, inTemplate));
    // Only template items count toward cdit, because the dialog manager reads exactly that many
    // item records.
    if (inTemplate) ++m_template.cdit;
    return id;
}

int32_t CDynDialogEx::addItemByClassName(const CString& className, const CString& caption, uint32_t style,
                                         uint32_t exStyle, const RECT* rect, void* data, int32_t id) {
    return add(className, CDynDialogItemEx::typeOfClassName(className), caption, style, exStyle, rect, 270, data, id,
               false);
}

int32_t CDynDialogEx::addItemByType(uint32_t typeCode, const CString& caption, uint32_t style, uint32_t exStyle,
                                    const RECT* rect, void* data, int32_t id) {
    return add(CDynDialogItemEx::classNameOfType(typeCode), typeCode, caption, style, exStyle, rect, 120, data, id,
               false);
}

int32_t CDynDialogEx::addSubclassedItem(const CString& className, const CString& caption, uint32_t style,
                                        uint32_t exStyle, const RECT* rect, int32_t id) {
    return add(className, CDynDialogItemEx::typeOfClassName(className), caption, style, exStyle, rect, 270, nullptr, id,
               true);
}

size_t CDynDialogEx::templateSize() const {
    // Worked case: 24 bytes of fixed header words, the title with its terminator and the face name
    // with its terminator. A 5-letter title gives 24 + 12 + 28 = 64.
    size_t size = 24 + (static_cast<size_t>(m_title.GetLength()) + 1) * 2 + sizeof(kFaceName);
    std::vector<const CDynDialogItemEx*> inTemplate;
    for (auto* item : m_items)
        if (item->inTemplate) inTemplate.push_back(item);
    if (inTemplate.empty()) return size;
    size = roundUp4(size);
    for (size_t i = 0; i < inTemplate.size(); ++i) {
        // 26 bytes per item: the item record, the class marker and code, the caption terminator
        // and the creation-data word. Padding is added between items but not after the last, as
        // writeTemplate does.
        size += 26 + 2 * static_cast<size_t>(inTemplate[i]->caption.GetLength());
        if (i + 1 < inTemplate.size()) size = roundUp4(size);
    }
    return size;
}

void CDynDialogEx::writeTemplate(unsigned char* block) const {
    size_t pos = 0;
    auto bytes = [&](const void* p, size_t n) {
        std::memcpy(block + pos, p, n);
        pos += n;
    };
    auto word = [&](WORD w) { bytes(&w, 2); };
    auto text = [&](const char16_t* s, size_t n) {
        for (size_t i = 0; i < n; ++i) word(static_cast<WORD>(s[i]));
        word(0);
    };
    bytes(&m_template, sizeof(DLGTEMPLATE));
    word(0);  // no menu
    word(0);  // the dialog class
    // The layout is menu, class, title, point size, face name, then the items; the order of these
    // writes must match templateSize.
    text(m_title.GetString(), static_cast<size_t>(m_title.GetLength()));
    word(m_pointSize);
    text(kFaceName, sizeof(kFaceName) / 2 - 1);
    for (const auto* item : m_items) {
        if (!item->inTemplate) continue;
        // The block is zero-filled by LocalAlloc, so skipped padding bytes stay zero.
        pos = roundUp4(pos);
        DLGITEMTEMPLATE it{item->style,
                           item->exStyle,
                           static_cast<short>(item->rect.left),
                           static_cast<short>(item->rect.top),
                           static_cast<short>(item->rect.right - item->rect.left),
                           static_cast<short>(item->rect.bottom - item->rect.top),
                           static_cast<WORD>(item->id)};
        bytes(&it, sizeof(it));
        word(0xFFFF);
        word(static_cast<WORD>(item->typeCode));
        text(item->caption.GetString(), static_cast<size_t>(item->caption.GetLength()));
        word(0);  // no creation data
    }
}

INT_PTR CDynDialogEx::DoModal() {
    LOGFONTW lf{};
    CFont* font = m_dialogFont;
    // The font is searched for in this order: the dialog's own, the parent's, the main window's,
    // and finally the fixed face at height 8.
    if (!font && m_parent) font = m_parent->GetFont();
    if (!font && AfxGetMainWnd()) font = AfxGetMainWnd()->GetFont();
    if (font) {
        font->GetLogFont(&lf);
    } else {
        std::memcpy(lf.lfFaceName, kFaceName, sizeof(kFaceName));
        lf.lfHeight = 8;
    }
    // An explicit point size is kept; otherwise the chosen font's lfHeight is used as it is.
    if (m_pointSize == 0) m_pointSize = static_cast<uint16_t>(lf.lfHeight);

    size_t size = templateSize();
    HLOCAL memory = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
    if (!memory) {
        alertFailure(u"CDynDialogEx::DoModal() : LocalAllock Failed");
        return -1;
    }
    auto* block = static_cast<unsigned char*>(LocalLock(memory));
    if (!block) {
        LocalFree(memory);
        alertFailure(u"CDynDialogEx::DoModal() : LocalLock Failed");
        return -1;
    }
    writeTemplate(block);
    auto* dialogTemplate = reinterpret_cast<LPCDLGTEMPLATEW>(block);
    INT_PTR result;
    // In modeless mode the result is CreateIndirect's success flag, not a button id.
    if (m_modeless) {
        result = CreateIndirect(dialogTemplate, m_parent);
    } else {
        InitModalIndirect(dialogTemplate, m_parent);
        result = CDialog::DoModal();
    }
    LocalUnlock(memory);
    LocalFree(memory);
    return result;
}

void CDynDialogEx::OnOK() {
    if (m_modeless)
        DestroyWindow();
    else
        CDialog::OnOK();
}

void CDynDialogEx::OnCancel() {
    if (m_modeless)
        DestroyWindow();
    else
        CDialog::OnCancel();
}

BOOL CDynDialogEx::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    // OK and Cancel are handled here and not forwarded, so the modeless path is taken through the
    // overridden handlers.
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    // Other commands with a nonzero id reach the parent window first and then the base dispatch.
    if (id != 0 && m_parent && m_parent->m_hWnd) m_parent->SendMessage(WM_COMMAND, wParam, lParam);
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDynDialogEx::OnHelpInfo(HELPINFO* info) {
    CDialog::OnHelpInfo(info);
    // Reports help as handled whatever the base returned.
    return TRUE;
}

void CDynDialogEx::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Items are exchanged in reverse order of adding.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) (*it)->exchange(dx);
}

int CDynDialogEx::OnCreate(CREATESTRUCTW* cs) {
    if (CDialog::OnCreate(cs) == -1) return -1;
    // A font made here is owned by the dialog and released in the destructor or in setDialogFont.
    if (!m_dialogFont) {
        LOGFONTW lf{};
        std::memcpy(lf.lfFaceName, kFaceName, sizeof(kFaceName));
        lf.lfHeight = 8;
        m_dialogFont = new CFont();
        m_dialogFont->CreateFontIndirect(&lf);
        m_ownsFont = true;
    }
    for (auto* item : m_items) {
        // Items with type code 0 are skipped; typeOfClassName yields 0 for a class it does not
        // know. A failed creation only shows an alert, and the rest are still created.
        if (item->inTemplate || item->typeCode == 0) continue;
        if (!item->createChild(this, m_dialogFont))
            Zorv::showAlert(Zorv::translated(18), u"Failed to create DlgItem.", u"", 3, Zorv::translated(281), u"", u"",
                            1);
    }
    return 0;
}
