// The standard controls: buttons, statics, edits, combo and list boxes, progress bars, list views, animations.
// Their state lives in the window record and changes under the manager's lock, so a worker thread may update a
// control of another thread directly.

#include <algorithm>

#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

HWND rootDialog(HWND hwnd) {
    auto& m = Manager::get();
    std::lock_guard lk(m.mu);
    Window* w = m.find(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) w = m.find(w->parent);
    return w ? w->hwnd : nullptr;
}

void sendCommand(HWND parent, int id, WORD code, HWND control) {
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(control));
}

int findItem(const std::vector<std::u16string>& items, WPARAM start, LPCWSTR text, bool exact) {
    if (!text || items.empty()) return static_cast<int>(CB_ERR);
    std::u16string want = toLower(text);
    int n = static_cast<int>(items.size());
    int first = static_cast<int>(start) < 0 || static_cast<int>(start) >= n ? 0 : static_cast<int>(start) + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        std::u16string item = toLower(items[i]);
        if (exact ? item == want : item.compare(0, want.size(), want) == 0) return i;
    }
    return static_cast<int>(CB_ERR);
}

int copyOut(const std::u16string& text, LPWSTR buffer, int max) {
    if (!buffer) return static_cast<int>(text.size());
    if (max < 0) max = static_cast<int>(text.size()) + 1;
    if (max == 0) return 0;
    int n = std::min<int>(static_cast<int>(text.size()), max - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Click of a button: toggles automatic check boxes and radio buttons, then tells the parent.
LRESULT click(HWND hwnd) {
    auto& m = Manager::get();
    HWND parent = nullptr;
    int id = 0;
    {
        std::lock_guard lk(m.mu);
        Window* w = m.find(hwnd);
        if (!w || (w->style & WS_DISABLED)) return 0;
        parent = w->parent;
        id = w->id;
        DWORD type = w->style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX) {
            w->check = w->check ? BST_UNCHECKED : BST_CHECKED;
        } else if (type == BS_AUTO3STATE) {
            w->check = (w->check + 1) % 3;
        } else if (type == BS_AUTORADIOBUTTON) {
            for (Window* o : m.groupOf(parent, hwnd))
                if (o->kind == Kind::Button && (o->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) o->check = BST_UNCHECKED;
            w->check = BST_CHECKED;
        }
    }
    notifyTextChanged(hwnd);
    sendCommand(parent, id, BN_CLICKED, hwnd);
    return 0;
}

void setSelection(Window& w, int index) {
    w.cursel = index >= 0 && index < static_cast<int>(w.items.size()) ? index : -1;
    w.text = w.cursel >= 0 ? w.items[w.cursel] : std::u16string();
}

}  // namespace

bool isBuiltInProc(WNDPROC proc) { return proc == controlProc; }

void notifyTextChanged(HWND hwnd) {
    auto fe = frontEnd();
    if (!fe) return;
    HWND root = rootDialog(hwnd);
    if (!root || !Manager::get().isModalOpen(root)) return;
    fe->controlChanged(root, snapshotControl(hwnd));
}

void notifyProgressChanged(HWND hwnd) { notifyTextChanged(hwnd); }

LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& m = Manager::get();
    Kind kind;
    HWND parent;
    int id;
    {
        std::lock_guard lk(m.mu);
        Window* w = m.find(hwnd);
        if (!w) return 0;
        kind = w->kind;
        parent = w->parent;
        id = w->id;
    }
    auto changed = [&](LRESULT r) {
        notifyTextChanged(hwnd);
        return r;
    };
    // A press of the mouse button gives the keyboard to a control that takes typed input or a choice.
    if (message == WM_LBUTTONDOWN && (kind == Kind::Edit || kind == Kind::Combo || kind == Kind::ListBox)) {
        SetFocus(hwnd);
        return 0;
    }
    switch (kind) {
        case Kind::Button:
            switch (message) {
                case BM_GETCHECK: {
                    std::lock_guard lk(m.mu);
                    Window* w = m.find(hwnd);
                    return w ? w->check : 0;
                }
                case BM_SETCHECK: {
                    {
                        std::lock_guard lk(m.mu);
                        if (Window* w = m.find(hwnd)) w->check = static_cast<int>(wParam);
                    }
                    return changed(0);
                }
                case BM_SETSTYLE: {
                    {
                        std::lock_guard lk(m.mu);
                        if (Window* w = m.find(hwnd)) w->style = (w->style & 0xFFFF0000u) | LOWORD(wParam);
                    }
                    return changed(0);
                }
                case BM_CLICK:
                    return click(hwnd);
                case WM_KEYDOWN:
                    if (wParam == VK_SPACE) return click(hwnd);
                    return 0;
                case BM_SETIMAGE:
                case BM_GETIMAGE: {
                    std::lock_guard lk(m.mu);
                    Window* w = m.find(hwnd);
                    if (!w) return 0;
                    HANDLE old = w->image;
                    if (message == BM_SETIMAGE) w->image = reinterpret_cast<HANDLE>(lParam);
                    return reinterpret_cast<LRESULT>(old);
                }
            }
            break;
        case Kind::Static:
            switch (message) {
                case STM_SETIMAGE:
                case STM_SETICON: {
                    HANDLE old;
                    {
                        std::lock_guard lk(m.mu);
                        Window* w = m.find(hwnd);
                        if (!w) return 0;
                        old = w->image;
                        w->image = message == STM_SETICON ? reinterpret_cast<HANDLE>(wParam)
                                                          : reinterpret_cast<HANDLE>(lParam);
                    }
                    return changed(reinterpret_cast<LRESULT>(old));
                }
                case STM_GETIMAGE:
                case STM_GETICON: {
                    std::lock_guard lk(m.mu);
                    Window* w = m.find(hwnd);
                    return w ? reinterpret_cast<LRESULT>(w->image) : 0;
                }
            }
            break;
        case Kind::Edit:
            switch (message) {
                case WM_CHAR:
                case WM_KEYDOWN: {
                    // Typed characters go in at the caret, Backspace and Delete take one out before or after it;
                    // the arrows, Home and End move it.
                    bool textChanged = false;
                    {
                        std::lock_guard lk(m.mu);
                        Window* w = m.find(hwnd);
                        if (!w || (w->style & WS_DISABLED)) return 0;
                        bool readOnly = (w->style & ES_READONLY) != 0;
                        size_t& caret = w->caret;
                        caret = std::min(caret, w->text.size());
                        if (message == WM_KEYDOWN) {
                            if (wParam == VK_LEFT && caret > 0)
                                --caret;
                            else if (wParam == VK_RIGHT && caret < w->text.size())
                                ++caret;
                            else if (wParam == VK_HOME)
                                caret = 0;
                            else if (wParam == VK_END)
                                caret = w->text.size();
                            else if (wParam == VK_DELETE && !readOnly && caret < w->text.size())
                                w->text.erase(caret, 1), textChanged = true;
                            else
                                return 0;
                        } else if (readOnly) {
                            return 0;
                        } else if (wParam == VK_BACK) {
                            if (caret == 0) return 0;
                            w->text.erase(--caret, 1);
                            textChanged = true;
                        } else if (wParam >= 0x20) {
                            w->text.insert(caret++, 1, static_cast<char16_t>(wParam));
                            textChanged = true;
                        } else {
                            return 0;
                        }
                    }
                    notifyTextChanged(hwnd);
                    if (textChanged) sendCommand(parent, id, EN_CHANGE, hwnd);
                    return 0;
                }
                case EM_GETSEL: {
                    std::lock_guard lk(m.mu);
                    Window* w = m.find(hwnd);
                    DWORD at = w ? static_cast<DWORD>(std::min(w->caret, w->text.size())) : 0;
                    if (wParam) *reinterpret_cast<DWORD*>(wParam) = at;
                    if (lParam) *reinterpret_cast<DWORD*>(lParam) = at;
                    return MAKELONG(static_cast<WORD>(at), static_cast<WORD>(at));
                }
                case EM_SETSEL: {
                    // The selection is not kept: the caret goes to its end (-1: the end of the text).
                    {
                        std::lock_guard lk(m.mu);
                        Window* w = m.find(hwnd);
                        if (!w) return 0;
                        auto end = static_cast<intptr_t>(lParam);
                        w->caret = end < 0 ? w->text.size() : std::min(static_cast<size_t>(end), w->text.size());
                    }
                    notifyTextChanged(hwnd);
                    return 0;
                }
                case EM_SETREADONLY: {
                    {
                        std::lock_guard lk(m.mu);
                        if (Window* w = m.find(hwnd)) {
                            if (wParam)
                                w->style |= ES_READONLY;
                            else
                                w->style &= ~ES_READONLY;
                        }
                    }
                    return changed(TRUE);
                }
                case EM_LIMITTEXT:
                    return 0;
            }
            break;
        case Kind::Combo:
        case Kind::ListBox: {
            bool notify = false, selChanged = false, droppedDown = false, closedUp = false;
            LRESULT r = 0;
            // Closes the open list; `take` makes its marked entry the selection.
            auto closeList = [&](Window& w, bool take) {
                if (!w.dropped) return;
                w.dropped = false;
                closedUp = notify = true;
                if (take && w.hot >= 0 && w.hot != w.cursel) {
                    setSelection(w, w.hot);
                    selChanged = true;
                }
            };
            {
                std::lock_guard lk(m.mu);
                Window* w = m.find(hwnd);
                if (!w) return 0;
                int n = static_cast<int>(w->items.size());
                switch (message) {
                    case CB_ADDSTRING:
                    case LB_ADDSTRING:
                        w->items.emplace_back(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
                        r = n;
                        notify = true;
                        break;
                    case CB_INSERTSTRING: {
                        int at = static_cast<int>(wParam);
                        if (at < 0 || at > n) at = n;
                        w->items.insert(w->items.begin() + at, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
                        if (w->cursel >= at) ++w->cursel;
                        r = at;
                        notify = true;
                        break;
                    }
                    case CB_DELETESTRING: {
                        int at = static_cast<int>(wParam);
                        if (at < 0 || at >= n) return CB_ERR;
                        w->items.erase(w->items.begin() + at);
                        if (w->cursel == at)
                            setSelection(*w, -1);
                        else if (w->cursel > at)
                            --w->cursel;
                        r = n - 1;
                        notify = true;
                        break;
                    }
                    case CB_RESETCONTENT:
                        w->items.clear();
                        closeList(*w, false);
                        setSelection(*w, -1);
                        notify = true;
                        break;
                    case CB_GETCOUNT:
                    case LB_GETCOUNT:
                        return n;
                    case CB_GETCURSEL:
                    case LB_GETCURSEL:
                        return w->cursel;
                    case CB_SETCURSEL:
                    case LB_SETCURSEL: {
                        int at = static_cast<int>(wParam);
                        setSelection(*w, at);
                        r = w->cursel >= 0 ? w->cursel : CB_ERR;
                        notify = true;
                        break;
                    }
                    case CB_GETLBTEXT: {
                        int at = static_cast<int>(wParam);
                        if (at < 0 || at >= n) return CB_ERR;
                        return copyOut(w->items[at], reinterpret_cast<LPWSTR>(lParam), -1);
                    }
                    case CB_GETLBTEXTLEN: {
                        int at = static_cast<int>(wParam);
                        if (at < 0 || at >= n) return CB_ERR;
                        return static_cast<LRESULT>(w->items[at].size());
                    }
                    case CB_FINDSTRING:
                        return findItem(w->items, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
                    case CB_FINDSTRINGEXACT:
                        return findItem(w->items, wParam, reinterpret_cast<LPCWSTR>(lParam), true);
                    case CB_SELECTSTRING: {
                        int at = findItem(w->items, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
                        if (at >= 0) setSelection(*w, at);
                        r = at;
                        notify = at >= 0;
                        break;
                    }
                    case CB_SHOWDROPDOWN:
                        if (wParam && !w->dropped) {
                            w->dropped = true;
                            w->hot = std::max(0, w->cursel);
                            droppedDown = notify = true;
                        } else if (!wParam) {
                            closeList(*w, false);
                        }
                        r = TRUE;
                        break;
                    case CB_GETDROPPEDSTATE:
                        return w->dropped ? TRUE : FALSE;
                    case CB_SETEXTENDEDUI:
                        w->extendedUi = wParam != 0;
                        return CB_OKAY;
                    case CB_GETEXTENDEDUI:
                        return w->extendedUi ? TRUE : FALSE;
                    case WM_KILLFOCUS:
                        // Leaving an open list takes its marked entry.
                        closeList(*w, true);
                        break;
                    case WM_KEYDOWN: {
                        if (n == 0) return 0;
                        if (w->dropped) {
                            // The open list: the arrows, Page Up/Down, Home and End move the mark, Enter takes it,
                            // Escape leaves the selection as it was.
                            constexpr int kPage = 8;
                            int hot = std::clamp(w->hot, 0, n - 1);
                            switch (wParam) {
                                case VK_UP:
                                    --hot;
                                    break;
                                case VK_DOWN:
                                    ++hot;
                                    break;
                                case VK_PRIOR:
                                    hot -= kPage;
                                    break;
                                case VK_NEXT:
                                    hot += kPage;
                                    break;
                                case VK_HOME:
                                    hot = 0;
                                    break;
                                case VK_END:
                                    hot = n - 1;
                                    break;
                                case VK_RETURN:
                                case VK_ESCAPE:
                                    closeList(*w, wParam == VK_RETURN);
                                    break;
                                default:
                                    return 0;
                            }
                            if (w->dropped) w->hot = std::clamp(hot, 0, n - 1);
                            notify = true;
                            break;
                        }
                        if (wParam != VK_UP && wParam != VK_DOWN) return 0;
                        if (w->extendedUi && w->kind == Kind::Combo) {
                            // The extended interface: Down opens the list, the arrows never choose by themselves.
                            if (wParam != VK_DOWN) return 0;
                            w->dropped = true;
                            w->hot = std::max(0, w->cursel);
                            droppedDown = notify = true;
                            break;
                        }
                        int at = w->cursel < 0 ? 0 : w->cursel + (wParam == VK_DOWN ? 1 : -1);
                        at = std::clamp(at, 0, n - 1);
                        if (at == w->cursel) return 0;
                        setSelection(*w, at);
                        notify = selChanged = true;
                        break;
                    }
                    default:
                        goto fallback;
                }
            }
            if (notify) notifyTextChanged(hwnd);
            if (droppedDown) sendCommand(parent, id, CBN_DROPDOWN, hwnd);
            if (closedUp) sendCommand(parent, id, CBN_CLOSEUP, hwnd);
            if (selChanged) sendCommand(parent, id, CBN_SELCHANGE, hwnd);
            return r;
        }
        case Kind::Progress: {
            LRESULT r = 0;
            {
                std::lock_guard lk(m.mu);
                Window* w = m.find(hwnd);
                if (!w) return 0;
                switch (message) {
                    case PBM_SETRANGE:
                        r = MAKELONG(static_cast<WORD>(w->rangeMin), static_cast<WORD>(w->rangeMax));
                        w->rangeMin = LOWORD(lParam);
                        w->rangeMax = HIWORD(lParam);
                        break;
                    case PBM_SETRANGE32:
                        r = MAKELONG(static_cast<WORD>(w->rangeMin), static_cast<WORD>(w->rangeMax));
                        w->rangeMin = static_cast<int>(wParam);
                        w->rangeMax = static_cast<int>(lParam);
                        break;
                    case PBM_SETPOS:
                        r = w->pos;
                        w->pos = static_cast<int>(static_cast<intptr_t>(wParam));
                        break;
                    case PBM_DELTAPOS:
                        r = w->pos;
                        w->pos += static_cast<int>(static_cast<intptr_t>(wParam));
                        break;
                    case PBM_STEPIT:
                        r = w->pos;
                        w->pos += 10;
                        break;
                    case PBM_SETSTEP:
                        return 10;
                    case PBM_GETPOS:
                        return w->pos;
                    default:
                        goto fallback;
                }
                int lo = std::min(w->rangeMin, w->rangeMax), hi = std::max(w->rangeMin, w->rangeMax);
                w->pos = std::clamp(w->pos, lo, hi);
            }
            notifyProgressChanged(hwnd);
            return r;
        }
        case Kind::ListView: {
            LRESULT r = 0;
            {
                std::lock_guard lk(m.mu);
                Window* w = m.find(hwnd);
                if (!w) return 0;
                switch (message) {
                    case LVM_INSERTCOLUMNW: {
                        auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
                        if (!col) return -1;
                        int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(w->columns.size()));
                        ListColumn c;
                        if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
                        if (col->mask & LVCF_WIDTH) c.width = col->cx;
                        if (col->mask & LVCF_FMT) c.format = col->fmt;
                        w->columns.insert(w->columns.begin() + at, c);
                        r = at;
                        break;
                    }
                    case LVM_INSERTITEMW: {
                        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
                        if (!item) return -1;
                        int at = std::clamp(item->iItem, 0, static_cast<int>(w->rows.size()));
                        ListRow row;
                        row.cells.resize(1);
                        if ((item->mask & LVIF_TEXT) && item->pszText) row.cells[0] = item->pszText;
                        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
                        w->rows.insert(w->rows.begin() + at, row);
                        r = at;
                        break;
                    }
                    case LVM_SETITEMTEXTW:
                    case LVM_SETITEMW: {
                        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
                        int row = message == LVM_SETITEMTEXTW ? static_cast<int>(wParam) : (item ? item->iItem : -1);
                        if (!item || row < 0 || row >= static_cast<int>(w->rows.size()) || item->iSubItem < 0)
                            return FALSE;
                        auto& cells = w->rows[row].cells;
                        if (message == LVM_SETITEMTEXTW || (item->mask & LVIF_TEXT)) {
                            if (static_cast<int>(cells.size()) <= item->iSubItem) cells.resize(item->iSubItem + 1);
                            cells[item->iSubItem] = item->pszText ? item->pszText : u"";
                        }
                        if (message == LVM_SETITEMW && (item->mask & LVIF_IMAGE)) w->rows[row].image = item->iImage;
                        r = TRUE;
                        break;
                    }
                    case LVM_GETITEMTEXTW: {
                        auto* item = reinterpret_cast<LVITEMW*>(lParam);
                        int row = static_cast<int>(wParam);
                        if (!item || row < 0 || row >= static_cast<int>(w->rows.size())) return 0;
                        auto& cells = w->rows[row].cells;
                        std::u16string text = item->iSubItem >= 0 && item->iSubItem < static_cast<int>(cells.size())
                                                  ? cells[item->iSubItem]
                                                  : std::u16string();
                        return copyOut(text, item->pszText, item->cchTextMax);
                    }
                    case LVM_SETIMAGELIST: {
                        HIMAGELIST old = w->smallImages;
                        w->smallImages = reinterpret_cast<HIMAGELIST>(lParam);
                        return reinterpret_cast<LRESULT>(old);
                    }
                    case LVM_GETITEMCOUNT:
                        return static_cast<LRESULT>(w->rows.size());
                    case LVM_DELETEALLITEMS:
                        w->rows.clear();
                        r = TRUE;
                        break;
                    case LVM_SETEXTENDEDLISTVIEWSTYLE:
                        return 0;
                    default:
                        goto fallback;
                }
            }
            notifyTextChanged(hwnd);
            return r;
        }
        case Kind::Animate: {
            {
                std::lock_guard lk(m.mu);
                Window* w = m.find(hwnd);
                if (!w) return 0;
                switch (message) {
                    case ACM_OPENW:
                        if (lParam == 0)
                            w->animation.clear();
                        else if (IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(lParam)))
                            w->animation = u"#" + fromUtf8(std::to_string(static_cast<uintptr_t>(lParam)));
                        else
                            w->animation = reinterpret_cast<LPCWSTR>(lParam);
                        w->playing = (w->style & ACS_AUTOPLAY) != 0 && !w->animation.empty();
                        break;
                    case ACM_PLAY:
                        w->playing = !w->animation.empty();
                        break;
                    case ACM_STOP:
                        w->playing = false;
                        break;
                    default:
                        goto fallback;
                }
            }
            notifyTextChanged(hwnd);
            return TRUE;
        }
        default:
            break;
    }
fallback:
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vantu::ui
