// The standard controls: buttons, statics, edits, combo and list boxes, progress bars, list views, animations.
// Their state lives in the window record and changes under the manager's lock, so a worker thread may update a
// control of another thread directly. Each kind's behaviour is one section here and one row of the table at the end.

#include <algorithm>

#include "platform/ui/wm/ControlKinds.h"
#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/GdiObjects.h"

namespace vantu::ui {

namespace {

// Follows parent links while the window is a child with a parent, under one lock; returns the
// first window that is not a child, or null when hwnd or a link along the way is unknown.
HWND rootDialog(HWND hwnd) {
    auto lk = Manager::get().lock();
    Window* w = lk.find(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) w = lk.find(w->parent);
    return w ? w->hwnd : nullptr;
}

// The control id goes in the low word of wParam and the code in the high word; without a parent
// nothing is sent.
void sendCommand(HWND parent, int id, WORD code, HWND control) {
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(control));
}

// Searches case-insensitively, starting after `start` and wrapping, so each item is tried once; a
// start out of range begins at 0. Without `exact` a prefix matches. Example: items a, b, ab, start
// 0, text "a" tries 1, 2 and returns 2.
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

// Without a buffer returns the text length; a negative max means room for all of it plus the
// terminator. Otherwise at most max-1 characters are copied and terminated: "hello" with max 3
// writes "he" and returns 2; max 0 writes nothing.
int copyOut(const std::u16string& text, LPWSTR buffer, int max) {
    if (!buffer) return static_cast<int>(text.size());
    if (max < 0) max = static_cast<int>(text.size()) + 1;
    if (max == 0) return 0;
    int n = std::min<int>(static_cast<int>(text.size()), max - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

// answer leaves `changed` false so the front end is not told; changedTo sets it.
ControlReply answer(LRESULT result) { return ControlReply{result, false, {}}; }
ControlReply changedTo(LRESULT result) { return ControlReply{result, true, {}}; }

// Empty when no image is set.
std::string imageDetail(const Window& w) { return w.image ? "image=" + imageName(w.image) : std::string(); }

// Buttons.

std::string buttonRole(const Window& w) {
    // All four check box styles share one role, as do both radio styles; push buttons and any
    // other type are "button".
    switch (w.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return "checkbox";
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return "radio";
        case BS_GROUPBOX:
            return "group";
        default:
            return "button";
    }
}

// Click of a button: toggles automatic check boxes and radio buttons, then tells the parent.
ControlReply click(const Manager::Lock& lock, Window& w) {
    // A disabled button takes the click without change or notification.
    if (w.style & WS_DISABLED) return answer(0);
    DWORD type = w.style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        w.check = w.check ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
        // Three-state cycles 0, 1, 2, 0: unchecked, checked, indeterminate.
        w.check = (w.check + 1) % 3;
    } else if (type == BS_AUTORADIOBUTTON) {
        // Unchecks the automatic radio buttons of the group that groupOf returns, then checks this
        // one.
        for (Window* o : lock.groupOf(w.parent, w.hwnd))
            if (o->kind == Kind::Button && (o->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) o->check = BST_UNCHECKED;
        w.check = BST_CHECKED;
    }
    // Every enabled click, a plain push button's too, reports a change and queues BN_CLICKED.
    return ControlReply{0, true, {BN_CLICKED}};
}

std::optional<ControlReply> buttonProc(const Manager::Lock& lock, Window& w, const ControlMessage& m) {
    switch (m.message) {
        case BM_GETCHECK:
            return answer(w.check);
        case BM_SETCHECK:
            w.check = static_cast<int>(m.wParam);
            return changedTo(0);
        case BM_SETSTYLE:
            // Only the low word is the button style; the upper window-style bits are kept.
            w.style = (w.style & 0xFFFF0000u) | LOWORD(m.wParam);
            return changedTo(0);
        case BM_CLICK:
            return click(lock, w);
        case WM_KEYDOWN:
            // Space clicks; other keys are answered with 0 so they never reach DefWindowProc.
            return m.wParam == VK_SPACE ? click(lock, w) : answer(0);
        case BM_SETIMAGE:
        // Both return the previous image; only BM_SETIMAGE replaces it, and neither reports a
        // change.
        case BM_GETIMAGE: {
            HANDLE old = w.image;
            if (m.message == BM_SETIMAGE) w.image = reinterpret_cast<HANDLE>(m.lParam);
            return answer(reinterpret_cast<LRESULT>(old));
        }
        default:
            return std::nullopt;
    }
}

// Statics.

std::string staticRole(const Window& w) {
    switch (w.style & SS_TYPEMASK) {
        case SS_ICON:
            return "icon";
        case SS_BITMAP:
            return "bitmap";
        case SS_ETCHEDHORZ:
            return "line";
        default:
            return "text";
    }
}

std::optional<ControlReply> staticProc(const Manager::Lock&, Window& w, const ControlMessage& m) {
    switch (m.message) {
        case STM_SETIMAGE:
        case STM_SETICON: {
            HANDLE old = w.image;
            // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam; both return the
            // old one.
            w.image =
                m.message == STM_SETICON ? reinterpret_cast<HANDLE>(m.wParam) : reinterpret_cast<HANDLE>(m.lParam);
            return changedTo(reinterpret_cast<LRESULT>(old));
        }
        case STM_GETIMAGE:
        case STM_GETICON:
            return answer(reinterpret_cast<LRESULT>(w.image));
        default:
            return std::nullopt;
    }
}

// Edits.

// Typed characters go in at the caret, Backspace and Delete take one out before or after it; the arrows, Home and
// End move it.
ControlReply editKey(Window& w, const ControlMessage& m) {
    // A disabled edit ignores keys.
    if (w.style & WS_DISABLED) return answer(0);
    bool readOnly = (w.style & ES_READONLY) != 0;
    size_t& caret = w.caret;
    // The caret is clamped to the text length first, so a caret beyond a shorter text lands at its
    // end.
    caret = std::min(caret, w.text.size());
    bool textChanged = false;
    if (m.message == WM_KEYDOWN) {
        if (m.wParam == VK_LEFT && caret > 0)
            --caret;
        else if (m.wParam == VK_RIGHT && caret < w.text.size())
            ++caret;
        else if (m.wParam == VK_HOME)
            caret = 0;
        else if (m.wParam == VK_END)
            caret = w.text.size();
        else if (m.wParam == VK_DELETE && !readOnly && caret < w.text.size())
            w.text.erase(caret, 1), textChanged = true;
        else
            return answer(0);
    } else if (readOnly) {
        // A read-only edit refuses every character, Backspace included, while the caret keys above
        // still work.
        return answer(0);
    } else if (m.wParam == VK_BACK) {
        if (caret == 0) return answer(0);
        w.text.erase(--caret, 1);
        textChanged = true;
    } else if (m.wParam >= 0x20) {
        w.text.insert(caret++, 1, static_cast<char16_t>(m.wParam));
        textChanged = true;
    } else {
        return answer(0);
    }
    // Caret moves report a change so the front end hears of them, but only text edits queue
    // EN_CHANGE.
    ControlReply reply = changedTo(0);
    if (textChanged) reply.notifications.push_back(EN_CHANGE);
    return reply;
}

std::optional<ControlReply> editProc(const Manager::Lock&, Window& w, const ControlMessage& m) {
    switch (m.message) {
        case WM_CHAR:
        case WM_KEYDOWN:
            return editKey(w, m);
        case EM_GETSEL: {
            // With no selection kept, start and end are both the caret, returned packed and
            // written through whichever pointers are given.
            DWORD at = static_cast<DWORD>(std::min(w.caret, w.text.size()));
            if (m.wParam) *reinterpret_cast<DWORD*>(m.wParam) = at;
            if (m.lParam) *reinterpret_cast<DWORD*>(m.lParam) = at;
            return answer(MAKELONG(static_cast<WORD>(at), static_cast<WORD>(at)));
        }
        case EM_SETSEL: {
            // The selection is not kept: the caret goes to its end (-1: the end of the text).
            auto end = static_cast<intptr_t>(m.lParam);
            // Example: text "abc" with lParam 10 puts the caret at 3.
            w.caret = end < 0 ? w.text.size() : std::min(static_cast<size_t>(end), w.text.size());
            return changedTo(0);
        }
        case EM_SETREADONLY:
            if (m.wParam)
                w.style |= ES_READONLY;
            else
                w.style &= ~ES_READONLY;
            return changedTo(TRUE);
        case EM_LIMITTEXT:
            // The limit is accepted but not stored, so text length is not capped.
            return answer(0);
        default:
            return std::nullopt;
    }
}

// Combo and list boxes.

std::string listDetail(const Window& w) {
    // selected is -1 when nothing is chosen; each item passes through quoteText.
    std::string d = "items=[";
    for (size_t i = 0; i < w.items.size(); ++i) d += (i ? "," : "") + quoteText(w.items[i]);
    return d + "] selected=" + std::to_string(w.cursel);
}

void setSelection(Window& w, int index) {
    // An out-of-range index, -1 included, clears the selection; the window text mirrors the chosen
    // item, empty when none.
    w.cursel = index >= 0 && index < static_cast<int>(w.items.size()) ? index : -1;
    w.text = w.cursel >= 0 ? w.items[w.cursel] : std::u16string();
}

// What a message did to a combo or list box; the parent hears of it in the order of the fields.
struct ListChange {
    LRESULT result = 0;
    bool changed = false;
    bool droppedDown = false;
    bool closedUp = false;
    bool selChanged = false;

    // The order is fixed: DROPDOWN, CLOSEUP, SELCHANGE, so the parent hears the list close before
    // the new selection.
    ControlReply reply() const {
        ControlReply r{result, changed, {}};
        if (droppedDown) r.notifications.push_back(CBN_DROPDOWN);
        if (closedUp) r.notifications.push_back(CBN_CLOSEUP);
        if (selChanged) r.notifications.push_back(CBN_SELCHANGE);
        return r;
    }
};

// Opens the list with the selection marked.
void openList(Window& w, ListChange& out) {
    w.dropped = true;
    // The mark starts on the selection, or item 0 when nothing is chosen.
    w.hot = std::max(0, w.cursel);
    out.droppedDown = out.changed = true;
}

// Closes the open list; `take` makes its marked entry the selection.
void closeList(Window& w, bool take, ListChange& out) {
    // Closing a list that is not open reports nothing.
    if (!w.dropped) return;
    w.dropped = false;
    out.closedUp = out.changed = true;
    // SELCHANGE follows only when the marked entry differs from the selection.
    if (take && w.hot >= 0 && w.hot != w.cursel) {
        setSelection(w, w.hot);
        out.selChanged = true;
    }
}

// The entries: adding, removing, choosing and reading them.
std::optional<ListChange> listEntries(Window& w, const ControlMessage& m) {
    int n = static_cast<int>(w.items.size());
    int at = static_cast<int>(m.wParam);
    auto text = reinterpret_cast<LPCWSTR>(m.lParam);
    ListChange out;
    switch (m.message) {
        case CB_ADDSTRING:
        case LB_ADDSTRING:
            // Adding returns the new item's index, which is the old count.
            w.items.emplace_back(text ? text : u"");
            return ListChange{n, true};
        case CB_INSERTSTRING:
            // An out-of-range index, such as -1, appends.
            if (at < 0 || at > n) at = n;
            w.items.insert(w.items.begin() + at, text ? text : u"");
            // An item inserted at or before the selection moves its index up, so it keeps pointing
            // at the same text.
            if (w.cursel >= at) ++w.cursel;
            return ListChange{at, true};
        case CB_DELETESTRING:
            if (at < 0 || at >= n) return ListChange{CB_ERR};
            w.items.erase(w.items.begin() + at);
            // Deleting the selected item clears the selection; deleting one before it moves the
            // index down. Returns the new count.
            if (w.cursel == at)
                setSelection(w, -1);
            else if (w.cursel > at)
                --w.cursel;
            return ListChange{n - 1, true};
        case CB_RESETCONTENT:
            w.items.clear();
            // Resetting closes an open list without taking its mark.
            closeList(w, false, out);
            setSelection(w, -1);
            out.changed = true;
            return out;
        case CB_GETCOUNT:
        case LB_GETCOUNT:
            return ListChange{n};
        case CB_GETCURSEL:
        case LB_GETCURSEL:
            return ListChange{w.cursel};
        case CB_SETCURSEL:
        case LB_SETCURSEL:
            setSelection(w, at);
            // -1 clears the selection but returns CB_ERR, as any out-of-range index does.
            return ListChange{w.cursel >= 0 ? w.cursel : CB_ERR, true};
        case CB_GETLBTEXT:
            if (at < 0 || at >= n) return ListChange{CB_ERR};
            // copyOut gets -1, so the whole item and its terminator are written into the caller's
            // buffer.
            return ListChange{copyOut(w.items[at], reinterpret_cast<LPWSTR>(m.lParam), -1)};
        case CB_GETLBTEXTLEN:
            if (at < 0 || at >= n) return ListChange{CB_ERR};
            return ListChange{static_cast<LRESULT>(w.items[at].size())};
        case CB_FINDSTRING:
            return ListChange{findItem(w.items, m.wParam, text, false)};
        case CB_FINDSTRINGEXACT:
            return ListChange{findItem(w.items, m.wParam, text, true)};
        case CB_SELECTSTRING: {
            int found = findItem(w.items, m.wParam, text, false);
            // Only a match changes the selection; CB_ERR leaves it as it was.
            if (found >= 0) setSelection(w, found);
            return ListChange{found, found >= 0};
        }
        default:
            return std::nullopt;
    }
}

// The drop-down list: opening and closing it, and the extended interface.
std::optional<ListChange> listDropDown(Window& w, const ControlMessage& m) {
    ListChange out;
    switch (m.message) {
        case CB_SHOWDROPDOWN:
            // Opening an open list does nothing; closing drops the mark. The answer is TRUE either
            // way.
            if (m.wParam && !w.dropped)
                openList(w, out);
            else if (!m.wParam)
                closeList(w, false, out);
            out.result = TRUE;
            return out;
        case CB_GETDROPPEDSTATE:
            return ListChange{w.dropped ? TRUE : FALSE};
        case CB_SETEXTENDEDUI:
            w.extendedUi = m.wParam != 0;
            return ListChange{CB_OKAY};
        case CB_GETEXTENDEDUI:
            return ListChange{w.extendedUi ? TRUE : FALSE};
        case WM_KILLFOCUS:
            // Leaving an open list takes its marked entry.
            closeList(w, true, out);
            return out;
        default:
            return std::nullopt;
    }
}

// A key on the open list: the arrows, Page Up/Down, Home and End move the mark, Enter takes it, Escape leaves the
// selection as it was.
ListChange openListKey(Window& w, WPARAM key) {
    // Page Up and Page Down move the mark by eight entries.
    constexpr int kPage = 8;
    int n = static_cast<int>(w.items.size());
    // n is at least 1 here because listKey returns early on an empty list.
    int hot = std::clamp(w.hot, 0, n - 1);
    ListChange out;
    switch (key) {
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
            // Enter closes and takes the mark, Escape closes without it.
            closeList(w, key == VK_RETURN, out);
            break;
        default:
            return out;
    }
    // The mark is stored only while the list is still open. Example: 20 items, mark 15, Page Down
    // gives 23, clamped to 19.
    if (w.dropped) w.hot = std::clamp(hot, 0, n - 1);
    // Every handled key reports a change, even when the mark stays.
    out.changed = true;
    return out;
}

ListChange listKey(Window& w, WPARAM key) {
    int n = static_cast<int>(w.items.size());
    // An empty list ignores keys.
    if (n == 0) return {};
    if (w.dropped) return openListKey(w, key);
    // A closed list handles only Up and Down.
    if (key != VK_UP && key != VK_DOWN) return {};
    ListChange out;
    if (w.extendedUi && w.kind == Kind::Combo) {
        // The extended interface: Down opens the list, the arrows never choose by themselves.
        if (key == VK_DOWN) openList(w, out);
        return out;
    }
    // With nothing chosen either arrow picks item 0; otherwise it steps by one and clamps, so Up
    // on item 0 stays and reports nothing.
    int at = w.cursel < 0 ? 0 : w.cursel + (key == VK_DOWN ? 1 : -1);
    at = std::clamp(at, 0, n - 1);
    if (at == w.cursel) return out;
    setSelection(w, at);
    out.changed = out.selChanged = true;
    return out;
}

std::optional<ControlReply> listProc(const Manager::Lock&, Window& w, const ControlMessage& m) {
    // listKey always gives an answer, so key-downs never reach DefWindowProc; other messages try
    // the entries, then the drop-down handling, and unknown ones return nothing.
    std::optional<ListChange> change = m.message == WM_KEYDOWN ? listKey(w, m.wParam) : listEntries(w, m);
    if (!change) change = listDropDown(w, m);
    if (!change) return std::nullopt;
    return change->reply();
}

// Progress bars.

std::string progressDetail(const Window& w) {
    return "pos=" + std::to_string(w.pos) + " range=" + std::to_string(w.rangeMin) + "-" + std::to_string(w.rangeMax);
}

std::optional<ControlReply> progressProc(const Manager::Lock&, Window& w, const ControlMessage& m) {
    // PBM_STEPIT always adds 10; PBM_SETSTEP answers 10 and stores nothing.
    constexpr int kStep = 10;
    LRESULT old = w.pos;
    // The old range is packed min in the low word, max in the high word, so values beyond 16 bits
    // come back cut.
    LRESULT oldRange = MAKELONG(static_cast<WORD>(w.rangeMin), static_cast<WORD>(w.rangeMax));
    LRESULT r = old;
    switch (m.message) {
        case PBM_SETRANGE:
            r = oldRange;
            w.rangeMin = LOWORD(m.lParam);
            w.rangeMax = HIWORD(m.lParam);
            break;
        case PBM_SETRANGE32:
            r = oldRange;
            w.rangeMin = static_cast<int>(m.wParam);
            w.rangeMax = static_cast<int>(m.lParam);
            break;
        case PBM_SETPOS:
            w.pos = static_cast<int>(static_cast<intptr_t>(m.wParam));
            break;
        case PBM_DELTAPOS:
            w.pos += static_cast<int>(static_cast<intptr_t>(m.wParam));
            break;
        case PBM_STEPIT:
            w.pos += kStep;
            break;
        case PBM_SETSTEP:
            return answer(kStep);
        case PBM_GETPOS:
            return answer(w.pos);
        default:
            return std::nullopt;
    }
    // The position is clamped to the range whichever way round it was given: range 100-0 with pos
    // 150 gives 100.
    int lo = std::min(w.rangeMin, w.rangeMax), hi = std::max(w.rangeMin, w.rangeMax);
    w.pos = std::clamp(w.pos, lo, hi);
    // SETPOS, DELTAPOS and STEPIT return the old position; the range messages return the old
    // range.
    return changedTo(r);
}

// List views.

std::string listViewDetail(const Window& w) {
    // A row with an image index adds /index after its cells; the small image count follows when a
    // list is set.
    std::string d = "columns=[";
    for (size_t i = 0; i < w.columns.size(); ++i) d += (i ? "," : "") + quoteText(w.columns[i].text);
    d += "] rows=[";
    for (size_t r = 0; r < w.rows.size(); ++r) {
        d += r ? ",[" : "[";
        for (size_t i = 0; i < w.rows[r].cells.size(); ++i) d += (i ? "," : "") + quoteText(w.rows[r].cells[i]);
        d += "]";
        if (w.rows[r].image >= 0) d += "/" + std::to_string(w.rows[r].image);
    }
    d += "]";
    if (w.smallImages) d += " images=" + std::to_string(imageListCount(w.smallImages));
    return d;
}

ControlReply insertColumn(Window& w, WPARAM index, const LVCOLUMNW* col) {
    if (!col) return answer(-1);
    // The index is clamped into 0..count, so inserting past the end appends.
    int at = std::clamp(static_cast<int>(index), 0, static_cast<int>(w.columns.size()));
    // Only fields the mask names are copied; the rest keep ListColumn's defaults.
    ListColumn c;
    if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
    if (col->mask & LVCF_WIDTH) c.width = col->cx;
    if (col->mask & LVCF_FMT) c.format = col->fmt;
    w.columns.insert(w.columns.begin() + at, c);
    return changedTo(at);
}

ControlReply insertRow(Window& w, const LVITEMW* item) {
    if (!item) return answer(-1);
    int at = std::clamp(item->iItem, 0, static_cast<int>(w.rows.size()));
    ListRow row;
    // A new row has one cell, the item text; setCell adds subitems later.
    row.cells.resize(1);
    if ((item->mask & LVIF_TEXT) && item->pszText) row.cells[0] = item->pszText;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    w.rows.insert(w.rows.begin() + at, row);
    return changedTo(at);
}

// LVM_SETITEMTEXTW names the row in wParam and always sets the text; LVM_SETITEMW sets what the item's mask says.
ControlReply setCell(Window& w, const ControlMessage& m) {
    auto* item = reinterpret_cast<const LVITEMW*>(m.lParam);
    bool textOnly = m.message == LVM_SETITEMTEXTW;
    int row = textOnly ? static_cast<int>(m.wParam) : (item ? item->iItem : -1);
    if (!item || row < 0 || row >= static_cast<int>(w.rows.size()) || item->iSubItem < 0) return answer(FALSE);
    auto& cells = w.rows[row].cells;
    if (textOnly || (item->mask & LVIF_TEXT)) {
        // A subitem past the row's end grows it with empty cells: subitem 3 of a one-cell row
        // gives four cells.
        if (static_cast<int>(cells.size()) <= item->iSubItem) cells.resize(item->iSubItem + 1);
        cells[item->iSubItem] = item->pszText ? item->pszText : u"";
    }
    if (!textOnly && (item->mask & LVIF_IMAGE)) w.rows[row].image = item->iImage;
    return changedTo(TRUE);
}

LRESULT cellText(const Window& w, WPARAM index, LVITEMW* item) {
    int row = static_cast<int>(index);
    // A missing row answers 0 and a missing subitem copies an empty string; cchTextMax bounds the
    // copy.
    if (!item || row < 0 || row >= static_cast<int>(w.rows.size())) return 0;
    auto& cells = w.rows[row].cells;
    std::u16string text =
        item->iSubItem >= 0 && item->iSubItem < static_cast<int>(cells.size()) ? cells[item->iSubItem] : u"";
    return copyOut(text, item->pszText, item->cchTextMax);
}

std::optional<ControlReply> listViewProc(const Manager::Lock&, Window& w, const ControlMessage& m) {
    switch (m.message) {
        case LVM_INSERTCOLUMNW:
            return insertColumn(w, m.wParam, reinterpret_cast<const LVCOLUMNW*>(m.lParam));
        case LVM_INSERTITEMW:
            return insertRow(w, reinterpret_cast<const LVITEMW*>(m.lParam));
        case LVM_SETITEMTEXTW:
        case LVM_SETITEMW:
            return setCell(w, m);
        case LVM_GETITEMTEXTW:
            return answer(cellText(w, m.wParam, reinterpret_cast<LVITEMW*>(m.lParam)));
        case LVM_SETIMAGELIST: {
            HIMAGELIST old = w.smallImages;
            w.smallImages = reinterpret_cast<HIMAGELIST>(m.lParam);
            // The old list is returned and no change is reported.
            return answer(reinterpret_cast<LRESULT>(old));
        }
        case LVM_GETITEMCOUNT:
            return answer(static_cast<LRESULT>(w.rows.size()));
        case LVM_DELETEALLITEMS:
            w.rows.clear();
            return changedTo(TRUE);
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
            // Extended styles are accepted and ignored.
            return answer(0);
        default:
            return std::nullopt;
    }
}

// Animations.

std::string animationDetail(const Window& w) {
    return "animation=" + toUtf8(w.animation) + (w.playing ? " playing" : "");
}

std::optional<ControlReply> animateProc(const Manager::Lock&, Window& w, const ControlMessage& m) {
    switch (m.message) {
        case ACM_OPENW:
            // A null name clears the animation; a resource id is stored as # and its number, so
            // 101 becomes "#101"; a string is copied.
            if (m.lParam == 0)
                w.animation.clear();
            else if (IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(m.lParam)))
                w.animation = u"#" + fromUtf8(std::to_string(static_cast<uintptr_t>(m.lParam)));
            else
                w.animation = reinterpret_cast<LPCWSTR>(m.lParam);
            // Opening starts playback only with ACS_AUTOPLAY and a name.
            w.playing = (w.style & ACS_AUTOPLAY) != 0 && !w.animation.empty();
            break;
        case ACM_PLAY:
            // Play needs an open animation; without one it stops.
            w.playing = !w.animation.empty();
            break;
        case ACM_STOP:
            w.playing = false;
            break;
        default:
            return std::nullopt;
    }
    return changedTo(TRUE);
}

// The table.

bool always(const Window&) { return true; }
// Group boxes are never tab stops; every other button style is one even without WS_TABSTOP.
bool notGroupBox(const Window& w) { return (w.style & BS_TYPEMASK) != BS_GROUPBOX; }

const std::vector<ControlKind>& kinds() {
    // Built once on first use and never freed, so references from controlKind stay valid for the
    // whole process.
    static const auto* table = new std::vector<ControlKind>{
        {.kind = Kind::Window},
        {.kind = Kind::Dialog, .classNames = {u"#32770"}, .role = "dialog"},
        {.kind = Kind::Button,
         .classNames = {u"button"},
         .roleOf = buttonRole,
         .detail = imageDetail,
         .tabStop = notGroupBox,
         .handle = buttonProc},
        {.kind = Kind::Static,
         .classNames = {u"static"},
         .roleOf = staticRole,
         .detail = imageDetail,
         .handle = staticProc},
        {.kind = Kind::Edit,
         .classNames = {u"edit", u"richedit"},
         .role = "edit",
         .tabStop = always,
         .focusOnClick = true,
         .keepsArrows = true,
         .handle = editProc},
        {.kind = Kind::Combo,
         .classNames = {u"combobox", u"comboboxex32"},
         .role = "combo",
         .detail = listDetail,
         .tabStop = always,
         .focusOnClick = true,
         .keepsArrows = true,
         .handle = listProc},
        {.kind = Kind::ListBox,
         .classNames = {u"listbox"},
         .role = "listbox",
         .detail = listDetail,
         .tabStop = always,
         .focusOnClick = true,
         .keepsArrows = true,
         .handle = listProc},
        {.kind = Kind::Progress,
         .classNames = {u"msctls_progress32"},
         .role = "progress",
         .detail = progressDetail,
         .handle = progressProc},
        {.kind = Kind::ListView,
         .classNames = {u"syslistview32"},
         .role = "list",
         .detail = listViewDetail,
         .tabStop = always,
         .keepsArrows = true,
         .handle = listViewProc},
        {.kind = Kind::Animate,
         .classNames = {u"sysanimate32"},
         .role = "animation",
         .detail = animationDetail,
         .handle = animateProc},
        // Common controls nothing here draws or drives: their class name is their role.
        {.kind = Kind::Generic,
         .classNames = {u"scrollbar", u"msctls_updown32", u"msctls_trackbar32", u"msctls_hotkey32", u"systreeview32",
                        u"systabcontrol32", u"sysdatetimepick32", u"sysmonthcal32", u"sysipaddress32"},
         .roleOf = [](const Window& w) { return toUtf8(toLower(w.className)); }},
    };
    return *table;
}

}  // namespace

// An unknown kind gets the first row, the plain window.
const ControlKind& controlKind(Kind kind) {
    for (const auto& k : kinds())
        if (k.kind == kind) return k;
    return kinds().front();
}

// Class names are compared lower-cased with each row's list; an unlisted class is a plain window.
Kind kindOfClass(std::u16string_view className) {
    std::u16string name = toLower(className);
    for (const auto& k : kinds())
        if (std::find(k.classNames.begin(), k.classNames.end(), name) != k.classNames.end()) return k.kind;
    return Kind::Window;
}

bool isBuiltInProc(WNDPROC proc) { return proc == controlProc; }

// Only controls inside a dialog open as modal reach the front end; rootDialog takes the manager's
// lock itself, so this runs after controlProc has released it.
void notifyTextChanged(HWND hwnd) {
    auto fe = frontEnd();
    if (!fe) return;
    HWND root = rootDialog(hwnd);
    if (!root || !Manager::get().isModalOpen(root)) return;
    fe->controlChanged(root, snapshotControl(hwnd));
}

// Progress changes take the same path as text changes.
void notifyProgressChanged(HWND hwnd) { notifyTextChanged(hwnd); }

// The kind's handler answers under the manager's lock; the front end and the parent hear of the change after it.
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Parent and id are copied while locked so notifications can be sent after unlocking.
    HWND parent = nullptr;
    int id = 0;
    bool takeFocus = false;
    std::optional<ControlReply> reply;
    {
        auto w = Manager::get().lockWindow(hwnd);
        // A window no longer known answers 0.
        if (!w) return 0;
        parent = w->parent;
        id = w->id;
        const ControlKind& kind = controlKind(w->kind);
        // A press on a kind that takes focus on click skips its handler; SetFocus comes after
        // unlocking and the press is answered with 0.
        if (message == WM_LBUTTONDOWN && kind.focusOnClick)
            takeFocus = true;
        else if (kind.handle)
            reply = kind.handle(w, *w, ControlMessage{message, wParam, lParam});
    }
    if (takeFocus) {
        SetFocus(hwnd);
        return 0;
    }
    // Messages the kind does not handle, and every message of a kind without a handler, go to
    // DefWindowProcW.
    if (!reply) return DefWindowProcW(hwnd, message, wParam, lParam);
    // The front end hears of the new state before the parent's notifications, which SendMessageW
    // delivers one by one in order.
    if (reply->changed) notifyTextChanged(hwnd);
    for (WORD code : reply->notifications) sendCommand(parent, id, code, hwnd);
    return reply->result;
}

}  // namespace vantu::ui
