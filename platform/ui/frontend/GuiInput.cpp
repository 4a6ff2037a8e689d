#include "platform/ui/frontend/GuiInput.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>
#include <utility>

#include "platform/ui/frontend/XLibrary.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui::gui {

namespace {

std::string scriptQuoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            q += '\\', q += c;
        else if (c == '\n')
            q += "\\n";
        else if (c == '\r')
            q += "\\r";
        else if (c == '\t')
            q += "\\t";
        else
            q += c;
    }
    return q + "\"";
}

// Waits (boundedly) until the dialog's thread has taken what was posted to it.
void settle(HWND dialog) {
    auto& m = Manager::get();
    for (int i = 0; i < 400 && m.isModalOpen(dialog) && !m.isSettled(dialog); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

void GuiInput::captionClick(HWND dialog, bool onCloseBox) {
    commitTyping();
    const WindowView* v = session_.view(dialog);
    if (onCloseBox && v && v->closeBox()) {
        session_.action("close");
        postClose(dialog);
    }
}

void GuiInput::closeRequest(HWND dialog) {
    commitTyping();
    const WindowView* v = dialog ? session_.view(dialog) : nullptr;
    if (v && v->closeBox()) {
        session_.action("close");
        postClose(dialog);
    }
}

void GuiInput::click(HWND dialog, POINT pt) {
    const WindowView* v = session_.view(dialog);
    if (!v) return;
    commitTyping();
    if (!Manager::get().isModalOpen(dialog)) return;
    // The smallest control under the pointer (a group box holds its buttons).
    const ControlView* hit = nullptr;
    for (const auto& c : v->controls) {
        if (!inside(c.rect, pt) || (c.style & WS_DISABLED)) continue;
        if (!hit || (c.rect.right - c.rect.left) * (c.rect.bottom - c.rect.top) <
                        (hit->rect.right - hit->rect.left) * (hit->rect.bottom - hit->rect.top))
            hit = &c;
    }
    if (!hit) return;
    if (isPush(*hit)) {
        session_.action("click " + std::to_string(hit->id));
        postClick(hit->hwnd);
    } else if (isCheck(*hit)) {
        session_.action((hit->check == BST_CHECKED ? "untick " : "tick ") + std::to_string(hit->id));
        postClick(hit->hwnd);
    } else if (isRadio(*hit)) {
        session_.action("tick " + std::to_string(hit->id));
        postClick(hit->hwnd);
    } else if (hit->kind == Kind::Edit) {
        PostMessageW(hit->hwnd, WM_LBUTTONDOWN, 0, 0);
    } else if (hit->kind == Kind::Combo && !hit->items.empty()) {
        openList(dialog, *hit);
    }
}

void GuiInput::key(HWND dialog, XKeyEvent& e) {
    char buf[64];
    KeySym sym = 0;
    int n = xlib().XLookupString(&e, buf, sizeof buf - 1, &sym, nullptr);
    bool alt = e.state & Mod1Mask;
    if (list_ && listKey(sym)) return;
    if (!alt && type(dialog, sym, std::string(buf, static_cast<size_t>(std::max(n, 0))))) return;
    // Any other input ends the typing first, as the script's `type` comes before its next statement.
    if (!IsModifierKey(sym)) commitTyping();
    switch (sym) {
        case XK_Tab:
        case XK_ISO_Left_Tab: {
            HWND target = dialog;
            if (auto w = Manager::get().lockWindow(dialog); w && w->focus) target = w->focus;
            PostMessageW(target, WM_KEYDOWN, VK_TAB, (e.state & ShiftMask) || sym == XK_ISO_Left_Tab ? 1 : 0);
            return;
        }
        case XK_Return:
        case XK_KP_Enter:
            session_.action("enter");
            postKey(dialog, VK_RETURN);
            return;
        case XK_Escape:
            session_.action("escape");
            postKey(dialog, VK_ESCAPE);
            return;
        case XK_Left:
        case XK_Right:
            radioStep(dialog, sym == XK_Left);
            postKey(dialog, sym == XK_Left ? VK_LEFT : VK_RIGHT);
            return;
        case XK_Up:
        case XK_Down:
            // Alt+Down opens a combo box's list, as Down does on one with the extended interface; otherwise the
            // arrows choose the entry above or below, as the script's `select` does.
            if (const ControlView* c = focusedControl(dialog);
                c && c->kind == Kind::Combo && !c->items.empty() && sym == XK_Down && (alt || c->extendedUi)) {
                openList(dialog, *c);
                return;
            }
            if (const ControlView* c = focusedControl(dialog); c && c->kind == Kind::Combo && !c->items.empty()) {
                // The box's own selection: the drawn one may lag behind a quick run of keys.
                int now = c->cursel;
                {
                    if (auto cw = Manager::get().lockWindow(c->hwnd)) now = cw->cursel;
                }
                int last = static_cast<int>(c->items.size()) - 1;
                int to = std::clamp(now + (sym == XK_Up ? -1 : 1), 0, last);
                if (to != now) select(dialog, *c, to);
                return;
            }
            radioStep(dialog, sym == XK_Up);
            postKey(dialog, sym == XK_Up ? VK_UP : VK_DOWN);
            return;
        case XK_space:
            // Space presses the focused button: the action a click on it writes.
            if (const ControlView* c = focusedControl(dialog);
                c && !(c->style & WS_DISABLED) && c->kind == Kind::Button && !isGroup(*c))
                session_.action(isPush(*c)                               ? "click " + std::to_string(c->id)
                                : isCheck(*c) && c->check == BST_CHECKED ? "untick " + std::to_string(c->id)
                                                                         : "tick " + std::to_string(c->id));
            postKey(dialog, VK_SPACE);
            postChar(dialog, u' ');
            return;
        case XK_BackSpace:
            postChar(dialog, 8);
            return;
        case XK_F4:
            if (const WindowView* v = session_.view(dialog); alt && v && v->closeBox()) {
                session_.action("close");
                postClose(dialog);
            }
            return;
        default:
            break;
    }
    if (n <= 0) return;
    buf[n] = 0;
    std::u16string typed = fromUtf8(buf);
    if (alt) {
        mnemonic(dialog, typed);
        return;
    }
    for (char16_t c : typed)
        if (c >= 0x20) postChar(dialog, c);
}

// Text typed into the focused edit is kept by the front end (drawn in the edit) and handed over whole when other
// input follows: the same WM_SETTEXT and EN_CHANGE as a script's `type`, after an `action type` line, so a typed
// walk writes the transcript of the scripted one.
bool GuiInput::type(HWND dialog, KeySym sym, const std::string& typed) {
    HWND edit = nullptr;
    std::u16string current;
    int id = 0;
    size_t caret = 0;
    {
        auto d = Manager::get().lockWindow(dialog);
        Window* f = d && d->focus ? d.find(d->focus) : nullptr;
        if (!f || f->kind != Kind::Edit || (f->style & (WS_DISABLED | ES_READONLY))) return false;
        edit = d->focus, current = f->text, id = f->id, caret = std::min(f->caret, f->text.size());
    }
    std::u16string text = fromUtf8(typed);
    bool editKey = sym == XK_BackSpace || sym == XK_Delete || sym == XK_KP_Delete || sym == XK_Left ||
                   sym == XK_KP_Left || sym == XK_Right || sym == XK_KP_Right || sym == XK_Home || sym == XK_KP_Home ||
                   sym == XK_End || sym == XK_KP_End;
    if (!editKey && (text.empty() || text[0] < 0x20 || text[0] == 0x7F)) return false;
    if (typingEdit_ != edit) {
        commitTyping();
        typingEdit_ = edit, typingDialog_ = dialog, typingId_ = id, typing_ = current, typingCaret_ = caret;
    }
    size_t& at = typingCaret_;
    at = std::min(at, typing_.size());
    switch (sym) {
        case XK_BackSpace:
            if (at > 0) typing_.erase(--at, 1);
            break;
        case XK_Delete:
        case XK_KP_Delete:
            if (at < typing_.size()) typing_.erase(at, 1);
            break;
        case XK_Left:
        case XK_KP_Left:
            if (at > 0) --at;
            break;
        case XK_Right:
        case XK_KP_Right:
            if (at < typing_.size()) ++at;
            break;
        case XK_Home:
        case XK_KP_Home:
            at = 0;
            break;
        case XK_End:
        case XK_KP_End:
            at = typing_.size();
            break;
        default:
            typing_.insert(at, text);
            at += text.size();
            break;
    }
    session_.markDirty();
    return true;
}

void GuiInput::overlay(WindowView& view) {
    if (typingEdit_ && !IsWindow(typingEdit_)) typingEdit_ = nullptr;
    for (auto& c : view.controls)
        if (c.hwnd == typingEdit_) c.text = typing_, c.caret = static_cast<int>(typingCaret_);
}

void GuiInput::commitTyping() {
    HWND edit = std::exchange(typingEdit_, nullptr);
    if (!edit || !IsWindow(edit) || !Manager::get().isModalOpen(typingDialog_)) return;
    std::u16string current;
    if (auto w = Manager::get().lockWindow(edit)) current = w->text;
    if (current == typing_) {
        SendMessageW(edit, EM_SETSEL, typingCaret_, static_cast<LPARAM>(typingCaret_));
        return;
    }
    std::string text = toUtf8(typing_);
    bool bare = !text.empty() && text.front() != ' ' && text.back() != ' ' && text.front() != '"' &&
                text.find_first_of("\r\n\t") == std::string::npos;
    session_.action("type " + std::to_string(typingId_) + " " + (bare ? text : scriptQuoted(text)));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typing_.c_str()));
    SendMessageW(edit, EM_SETSEL, typingCaret_, static_cast<LPARAM>(typingCaret_));
    PostMessageW(typingDialog_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(typingId_), EN_CHANGE),
                 reinterpret_cast<LPARAM>(edit));
    // The dialog takes the change before the input that ended the typing, as after a script's `type`.
    settle(typingDialog_);
}

// Alt+letter presses the button, check box or radio button whose text marks that letter with '&'.
// A static text's mnemonic gives the keyboard to the control it labels: the next tab stop after it that takes
// typed input or a choice.
void GuiInput::mnemonic(HWND dialog, const std::u16string& typed) {
    const WindowView* v = session_.view(dialog);
    if (typed.size() != 1 || !v) return;
    char16_t want = static_cast<char16_t>(std::towlower(typed[0]));
    const auto& controls = v->controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlView& c = controls[i];
        bool label = c.kind == Kind::Static && (c.style & SS_TYPEMASK) <= SS_RIGHT && !(c.style & kNoPrefixStyle);
        if ((c.kind != Kind::Button || isGroup(c)) && !label) continue;
        if (c.style & WS_DISABLED) continue;
        size_t at = c.text.find(u'&');
        while (at != std::u16string::npos && at + 1 < c.text.size() && c.text[at + 1] == u'&')
            at = c.text.find(u'&', at + 2);
        if (at == std::u16string::npos || at + 1 >= c.text.size()) continue;
        if (static_cast<char16_t>(std::towlower(c.text[at + 1])) != want) continue;
        if (label) {
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const ControlView& t = controls[j];
                if (!(t.style & WS_TABSTOP) || (t.style & WS_DISABLED)) continue;
                if (t.kind == Kind::Edit || t.kind == Kind::Combo || t.kind == Kind::ListBox)
                    PostMessageW(t.hwnd, WM_LBUTTONDOWN, 0, 0);
                break;
            }
            return;
        }
        if (isPush(c))
            session_.action("click " + std::to_string(c.id));
        else if (isCheck(c))
            session_.action((c.check == BST_CHECKED ? "untick " : "tick ") + std::to_string(c.id));
        else
            session_.action("tick " + std::to_string(c.id));
        postClick(c.hwnd);
        return;
    }
}

// The control that has the focus as the dialog has it once it took the keys before this one: the drawn view
// may still show the focus where it was.
const ControlView* GuiInput::focusedControl(HWND dialog) {
    const WindowView* v = session_.view(dialog);
    if (!v) return nullptr;
    settle(dialog);
    HWND focus = nullptr;
    if (auto d = Manager::get().lockWindow(dialog)) focus = d->focus;
    for (const auto& c : v->controls)
        if (focus ? c.hwnd == focus : c.focused) return &c;
    return nullptr;
}

// An arrow on a radio button ticks the next one of its group (the dialog moves the focus there and clicks it):
// the line a script's `tick` writes.
void GuiInput::radioStep(HWND dialog, bool back) {
    // The focus as the dialog has it once it took the keys before this one.
    settle(dialog);
    HWND focus = nullptr;
    {
        auto d = Manager::get().lockWindow(dialog);
        Window* f = d && d->focus ? d.find(d->focus) : nullptr;
        DWORD type = f ? f->style & BS_TYPEMASK : 0;
        if (f && f->kind == Kind::Button && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) focus = d->focus;
    }
    if (!focus) return;
    auto group = radioGroup(dialog, focus);
    auto it = std::find(group.begin(), group.end(), focus);
    if (it == group.end() || group.size() < 2) return;
    size_t i = static_cast<size_t>(it - group.begin());
    HWND next = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
    session_.action("tick " + std::to_string(GetDlgCtrlID(next)));
}

// Chooses a combo box's entry the way the script's `select` does: CB_SETCURSEL, then CBN_SELCHANGE to the dialog.
void GuiInput::select(HWND dialog, const ControlView& combo, int index) {
    if (index < 0 || index >= static_cast<int>(combo.items.size())) return;
    std::string text = toUtf8(combo.items[static_cast<size_t>(index)]);
    session_.action("select " + std::to_string(combo.id) + " " + text);
    SendMessageW(combo.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(combo.id), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo.hwnd));
    session_.markDirty();
}

// The list opens below the box, as tall as the combo's rectangle allows (its dropped height), and scrolls.
void GuiInput::openList(HWND dialog, const ControlView& combo) {
    if (list_ && list_->combo.hwnd == combo.hwnd) {
        closeList();
        return;
    }
    closeList();
    PostMessageW(combo.hwnd, WM_LBUTTONDOWN, 0, 0);
    DropList d;
    d.dialog = dialog;
    d.combo = combo;
    d.rowHeight = std::max(1, session_.lineHeight(combo.font) + 2);
    d.boxHeight = std::max(d.rowHeight + 4, 21);
    int room = std::max(static_cast<int>(combo.rect.bottom - combo.rect.top) - d.boxHeight, d.rowHeight + 2);
    int count = static_cast<int>(combo.items.size());
    d.rows = std::clamp((room - 2) / d.rowHeight, 1, count);
    d.hot = std::max(0, combo.cursel);
    d.top = std::clamp(d.hot - d.rows + 1, 0, count - d.rows);
    d.width = std::max(1, static_cast<int>(combo.rect.right - combo.rect.left));
    d.height = d.rows * d.rowHeight + 2;
    list_ = std::move(d);
    session_.listOpened();
}

void GuiInput::closeList() {
    if (!list_) return;
    session_.listClosed();
    list_.reset();
    session_.markDirty();
}

void GuiInput::moveHot(int to) {
    DropList& d = *list_;
    int count = static_cast<int>(d.combo.items.size());
    d.hot = std::clamp(to, 0, count - 1);
    if (d.hot < d.top) d.top = d.hot;
    if (d.hot >= d.top + d.rows) d.top = d.hot - d.rows + 1;
    session_.listChanged();
}

// Button 1 on an entry chooses it; the wheel (buttons 4 and 5) scrolls.
void GuiInput::listPress(unsigned button, int y) {
    if (!list_) return;
    DropList& d = *list_;
    int count = static_cast<int>(d.combo.items.size());
    if (button == Button4 || button == Button5) {
        d.top = std::clamp(d.top + (button == Button4 ? -3 : 3), 0, count - d.rows);
        session_.listChanged();
        return;
    }
    if (button != Button1) return;
    int item = d.top + std::max(0, y - 1) / d.rowHeight;
    HWND dialog = d.dialog;
    ControlView combo = d.combo;
    closeList();
    if (item < count && item != combo.cursel) select(dialog, combo, item);
}

// The marked entry becomes the choice and the list closes.
void GuiInput::takeHot() {
    HWND dialog = list_->dialog;
    ControlView combo = list_->combo;
    int item = list_->hot;
    closeList();
    if (item != combo.cursel) select(dialog, combo, item);
}

// Keys while the list is open: the arrows, Page Up/Down, Home and End move the mark, Enter chooses, Escape closes,
// Tab chooses and goes on; others close it first.
bool GuiInput::listKey(KeySym sym) {
    int count = static_cast<int>(list_->combo.items.size());
    switch (sym) {
        case XK_Up:
            moveHot(list_->hot - 1);
            return true;
        case XK_Down:
            moveHot(list_->hot + 1);
            return true;
        case XK_Prior:
            moveHot(list_->hot - list_->rows);
            return true;
        case XK_Next:
            moveHot(list_->hot + list_->rows);
            return true;
        case XK_Home:
            moveHot(0);
            return true;
        case XK_End:
            moveHot(count - 1);
            return true;
        case XK_Return:
        case XK_KP_Enter:
            takeHot();
            return true;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            takeHot();
            return false;
        case XK_Escape:
            closeList();
            return true;
        default:
            if (!IsModifierKey(sym)) closeList();
            return false;
    }
}

}  // namespace vantu::ui::gui
