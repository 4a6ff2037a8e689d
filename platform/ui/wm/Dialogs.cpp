// Dialogs: creation from in-memory templates, the default dialog procedure, modal runs and the keyboard rules of
// dialogs (Enter presses the default button, Escape and the close box send IDCANCEL, Tab and arrows move the focus).

#include <algorithm>

#include "platform/ui/wm/ControlKinds.h"
#include "platform/ui/wm/DialogTemplate.h"
#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/ModalDialog.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/ui/wm/TextMetric.h"
#include "platform/ui/wm/WindowManager.h"

using vantu::ui::Kind;
using vantu::ui::Manager;
using vantu::ui::Window;

namespace {

// Template id handed from CreateDialogParamW or setNextTemplateId to the next createFromTemplate
// on the same thread. createFromTemplate reads and clears it before looking at the parse result,
// so a failed creation does not pass it on.
thread_local int t_templateId = 0;

// Climbs parents while the window has WS_CHILD and returns the first window that is not a child,
// or the top of the chain; returns null when hwnd is unknown.
HWND rootOf(HWND hwnd) {
    auto lk = Manager::get().lock();
    Window* w = lk.find(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) w = lk.find(w->parent);
    return w ? w->hwnd : nullptr;
}

// True when hwnd is the dialog itself or reaches it through parents. The walk stops at the first
// window without WS_CHILD, so a popup owned by the dialog does not count.
bool isDescendant(HWND dialog, HWND hwnd) {
    auto lk = Manager::get().lock();
    for (Window* w = lk.find(hwnd); w; w = lk.find(w->parent)) {
        if (w->hwnd == dialog) return true;
        if ((w->style & WS_CHILD) == 0) break;
    }
    return false;
}

bool isPushButton(const Window& w) {
    DWORD t = w.style & BS_TYPEMASK;
    return w.kind == Kind::Button && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON);
}

bool isRadio(const Window& w) {
    DWORD t = w.style & BS_TYPEMASK;
    return w.kind == Kind::Button && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}

// The dialog's own default button: set by DM_SETDEFID, else the push button of the default style that does not
// wear it only for its focus; 0 for none.
int ownDefaultId(const Manager::Lock& lock, const Window& dialog) {
    // An id recorded by DM_SETDEFID or markDefaultButton wins over any button style.
    if (dialog.defId) return dialog.defId;
    for (HWND c : dialog.children) {
        Window* w = lock.find(c);
        if (w && c != dialog.lentDefault && w->kind == Kind::Button && (w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return w->id;
    }
    return 0;
}

// Falls back to IDOK both when the dialog is unknown and when it has no default, so DM_GETDEFID
// always reports an id.
int defaultId(HWND dialog) {
    auto d = Manager::get().lockWindow(dialog);
    if (!d) return IDOK;
    int id = ownDefaultId(d, *d);
    return id ? id : IDOK;
}

// Focusable controls in tab order; of a radio group only the checked button (or the first one) takes part.
std::vector<HWND> tabStops(HWND dialog) {
    // Children are taken in their stored order, which serves as the tab order. A visible, enabled
    // child qualifies either by WS_TABSTOP or by its kind's tabStop test.
    std::vector<HWND> out;
    auto d = Manager::get().lockWindow(dialog);
    if (!d) return out;
    for (HWND c : d->children) {
        Window* w = d.find(c);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
        auto tabStop = vantu::ui::controlKind(w->kind).tabStop;
        if ((w->style & WS_TABSTOP) || (tabStop && tabStop(*w))) out.push_back(c);
    }
    return out;
}

HWND createFromTemplate(const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param) {
    auto parsed = vantu::ui::parseDialogTemplate(data, size);
    // Read and cleared before the parse result is checked, so the id applies to this creation
    // only.
    int templateId = t_templateId;
    t_templateId = 0;
    if (!parsed) return nullptr;
    auto& m = Manager::get();
    const auto& t = *parsed;

    LOGFONTW lf = vantu::ui::defaultFont();
    if (t.style & DS_SETFONT) {
        // A point size above 0x7FFF is a negative LOGFONT height written as 16 bits: a pixel height.
        lf.lfHeight = t.pointSize > 0x7FFF ? static_cast<short>(t.pointSize) : -MulDiv(t.pointSize, 96, 72);
        // Example: point size 8 gives -MulDiv(8, 96, 72) = -11 pixels. A point size of 0 gives 0,
        // which also falls back to -11.
        if (lf.lfHeight == 0) lf.lfHeight = -11;
        std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), 0);
        // The face is copied after zero-filling and cut to LF_FACESIZE - 1 units, so the name
        // always ends in a terminator.
        for (size_t i = 0; i < t.face.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = t.face[i];
    }
    HFONT font = CreateFontIndirectW(&lf);
    auto metric = vantu::ui::fontMetric(lf);
    int bx = metric.advance, by = metric.lineHeight;
    // Dialog units to pixels: x units are quarters of the font's advance and y units are eighths
    // of its line height. With advance 6 and line height 13, cx 200 gives 300 and cy 100 gives
    // MulDiv(100, 13, 8) = 163.
    auto px = [&](int v) { return MulDiv(v, bx, 4); };
    auto py = [&](int v) { return MulDiv(v, by, 8); };

    HWND owner = parent ? rootOf(parent) : nullptr;
    RECT ownerRect{0, 0, 0, 0};
    if (owner) GetWindowRect(owner, &ownerRect);
    int width = px(t.cx), height = py(t.cy);
    // The template position is relative to the owning top-level window's rectangle, or to the
    // screen origin when there is no owner. DS_CENTER replaces it with the screen centre and
    // ignores the owner.
    int x = ownerRect.left + px(t.x), y = ownerRect.top + py(t.y);
    if (t.style & DS_CENTER) {
        x = (GetDeviceCaps(nullptr, HORZRES) - width) / 2;
        y = (GetDeviceCaps(nullptr, VERTRES) - height) / 2;
    }

    auto w = std::make_unique<Window>();
    w->kind = Kind::Dialog;
    w->className = t.className.empty() ? u"#32770" : t.className;
    w->text = t.title;
    // Created hidden so the controls and WM_INITDIALOG run before it appears; the template's
    // WS_VISIBLE is applied at the end.
    w->style = t.style & ~WS_VISIBLE;
    w->exStyle = t.exStyle;
    w->rect = RECT{x, y, x + width, y + height};
    w->owner = owner;
    w->proc = DefDlgProcW;
    w->dlgProc = proc;
    w->font = font;
    w->ownedFont = font;
    w->templateId = templateId;
    // Kept so MapDialogRect converts with the same units this creation used.
    w->baseX = bx;
    w->baseY = by;
    HWND hwnd = m.create(std::move(w));
    m.runCreateHook(hwnd);

    // Fields in CREATESTRUCTW order: the param, no instance or menu, the owner as parent, then cy,
    // cx, y, x, the template style (WS_VISIBLE included), title, class and extended style.
    CREATESTRUCTW cs{reinterpret_cast<void*>(param), nullptr,         nullptr,   owner,    height, width, y, x,
                     static_cast<LONG>(t.style),     t.title.c_str(), u"#32770", t.exStyle};
    // A WM_CREATE handler that returns -1 cancels the dialog before any control exists.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    for (const auto& item : t.items) {
        std::u16string cls = item.className.empty() ? vantu::ui::classOfTypeCode(item.classOrdinal) : item.className;
        // WS_CHILD is added whatever the template says. A control whose text is a resource id
        // starts with empty text.
        HWND c = CreateWindowExW(item.exStyle, cls.c_str(), item.titleOrdinal ? u"" : item.title.c_str(),
                                 item.style | WS_CHILD, px(item.x), py(item.y), px(item.cx), py(item.cy), hwnd,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        // If any one control cannot be created, the whole dialog is destroyed, along with the
        // controls made so far.
        if (!c) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (item.titleOrdinal) {
            LPCWSTR res = MAKEINTRESOURCEW(item.titleOrdinal);
            // The resource id is loaded as an image only for SS_ICON and SS_BITMAP statics; for
            // other styles it is not used.
            DWORD type = item.style & SS_TYPEMASK;
            if (type == SS_ICON)
                SendMessageW(c, STM_SETIMAGE, IMAGE_ICON,
                             reinterpret_cast<LPARAM>(LoadIconW(vantu::ui::programInstance(), res)));
            else if (type == SS_BITMAP)
                SendMessageW(c, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LoadBitmapW(nullptr, res)));
        }
        // Every control gets the dialog's font. FALSE asks for no redraw, since the dialog is
        // still hidden.
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    auto stops = tabStops(hwnd);
    HWND first = stops.empty() ? nullptr : stops.front();
    // The focus goes to the first tab stop as the initialisation left the controls: one it disabled or hid is
    // skipped.
    if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(hwnd)) {
        stops = tabStops(hwnd);
        if (!stops.empty()) SetFocus(stops.front());
    }
    // The dialog procedure may destroy the dialog during WM_INITDIALOG, so each later step first
    // checks that it still exists, and null is returned if it does not.
    if (IsWindow(hwnd) && (t.style & DS_SETFOREGROUND)) SetForegroundWindow(hwnd);
    if (IsWindow(hwnd) && (t.style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOWNORMAL);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

}  // namespace

namespace vantu::ui {

// Keeps the visible, enabled radio buttons of the group reported by groupOf, in that order;
// IsDialogMessageW cycles through this list with the arrow keys.
std::vector<HWND> radioGroup(HWND dialog, HWND radio) {
    auto lk = Manager::get().lock();
    std::vector<HWND> out;
    for (Window* o : lk.groupOf(dialog, radio))
        if (isRadio(*o) && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) out.push_back(o->hwnd);
    return out;
}

// Applies to the next dialog created from a template on this thread.
void setNextTemplateId(int id) { t_templateId = id; }

// As in a Windows dialog, a push button that has the focus is the default button while it has it: it wears the
// default look, and Enter presses it. With the focus on any other control the dialog's own default has the look again.
void markDefaultButton(HWND dialog) {
    // Style changes are collected while the lock is held and reported after it is released.
    std::vector<HWND> changed;
    {
        auto d = Manager::get().lockWindow(dialog);
        if (!d || d->kind != Kind::Dialog) return;
        // The own default is kept by its id before a focused button takes its look, which is how it was found.
        int own = ownDefaultId(d, *d);
        // Pinning defId keeps the own default stable: the next call finds it by id rather than by
        // a style that a focused button may have borrowed.
        d->defId = own;
        Window* focus = d->focus ? d.find(d->focus) : nullptr;
        // A disabled one is passed over by Enter, so it takes nothing from the own default either.
        bool focusOnButton = focus && isPushButton(*focus) && !(focus->style & WS_DISABLED);
        // Example: the own default is OK (id 1) and focus moves to button 3. Button 3 then wears
        // BS_DEFPUSHBUTTON, OK becomes BS_PUSHBUTTON, and lentDefault is button 3. When focus
        // moves on to an edit, OK wears the style again and button 3 loses it.
        Window* wearer = focusOnButton ? focus : own ? d.findById(dialog, own) : nullptr;
        if (wearer && !isPushButton(*wearer)) wearer = nullptr;
        // lentDefault marks a button that wears the style only because it has the focus, so
        // ownDefaultId skips it.
        d->lentDefault = wearer && wearer == focus && wearer->id != own ? wearer->hwnd : nullptr;
        auto setType = [&changed](Window& b, DWORD type) {
            if ((b.style & BS_TYPEMASK) == type) return;
            b.style = (b.style & ~BS_TYPEMASK) | type;
            changed.push_back(b.hwnd);
        };
        for (HWND c : d->children) {
            Window* b = d.find(c);
            if (b && b != wearer && b->kind == Kind::Button && (b->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                setType(*b, BS_PUSHBUTTON);
        }
        if (wearer) setType(*wearer, BS_DEFPUSHBUTTON);
    }
    // notifyTextChanged runs once for each button whose type changed, outside the lock.
    for (HWND c : changed) notifyTextChanged(c);
}

// Disables the owner for the run and re-enables it only if it was enabled before and still exists.
// A hidden dialog is made visible first.
INT_PTR runModal(HWND dialog) {
    auto& m = Manager::get();
    HWND owner = GetWindow(dialog, GW_OWNER);
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled) EnableWindow(owner, FALSE);
    if (!IsWindowVisible(dialog)) {
        // Shown without a "window shown" report: the front end hears of the dialog when its modal loop starts.
        if (auto w = m.lockWindow(dialog)) w->style |= WS_VISIBLE, w->minimized = false;
        SendMessageW(dialog, WM_SHOWWINDOW, TRUE, 0);
    }
    std::u16string caption;
    if (auto w = m.lockWindow(dialog)) caption = w->text;
    INT_PTR result = m.runModalLoop(dialog);
    // Read again after the loop so the front end gets the final caption; if the dialog is gone by
    // then, the caption from before the loop is used.
    if (auto w = m.lockWindow(dialog)) caption = w->text;
    if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (auto fe = frontEnd()) fe->dialogClosed(dialog, caption, result);
    return result;
}

}  // namespace vantu::ui

// No size is known here, so the parser is bounded only by the item count and the terminators in
// the template.
HWND CreateDialogIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc, LPARAM param) {
    return createFromTemplate(dialogTemplate, SIZE_MAX, parent, proc, param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc, LPARAM param) {
    // Returns -1 when creation fails; otherwise the dialog is destroyed after the modal run
    // returns its result.
    HWND dialog = createFromTemplate(dialogTemplate, SIZE_MAX, parent, proc, param);
    if (!dialog) return -1;
    INT_PTR result = vantu::ui::runModal(dialog);
    DestroyWindow(dialog);
    return result;
}

HWND CreateDialogParamW(HINSTANCE, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    // Only integer resource ids are supported; a template named by a string returns null.
    if (!IS_INTRESOURCE(templateName)) return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(templateName));
    auto bytes = vantu::ui::loadDialogResource(id);
    if (bytes.empty()) return nullptr;
    // Set just before creation so that createFromTemplate records the id on the dialog.
    t_templateId = id;
    return createFromTemplate(bytes.data(), bytes.size(), parent, proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dialog = CreateDialogParamW(instance, templateName, parent, proc, param);
    if (!dialog) return -1;
    INT_PTR result = vantu::ui::runModal(dialog);
    DestroyWindow(dialog);
    return result;
}

// Only records the result and the ended flag; the window is not destroyed here. DialogBoxParamW
// and DialogBoxIndirectParamW destroy it after runModal returns.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    {
        auto w = Manager::get().lockWindow(dialog);
        if (!w) return FALSE;
        w->ended = true;
        w->result = result;
    }
    // Puts a message in the dialog's queue after the flags are set.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& m = Manager::get();
    DLGPROC proc = nullptr;
    {
        auto w = m.lockWindow(dialog);
        if (!w) return 0;
        proc = w->dlgProc;
        // Reset before each call to the dialog procedure so a value stored for an earlier message
        // does not carry over.
        w->msgResult = 0;
    }
    if (proc) {
        INT_PTR r = proc(dialog, message, wParam, lParam);
        // A nonzero return means the message was handled. For the listed messages, the return
        // value itself is the result; for every other message, the result is the value the
        // procedure stored with DWLP_MSGRESULT. A zero return falls through to the default
        // handling below.
        if (r) {
            switch (message) {
                case WM_INITDIALOG:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORSTATIC:
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLORSCROLLBAR:
                case WM_QUERYDRAGICON:
                    return r;
                default:
                    return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
            }
        }
    }
    switch (message) {
        case WM_CLOSE:
            // Closing becomes an IDCANCEL command. Its lParam is null when the dialog has no
            // control with that id.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case DM_GETDEFID:
            // The high word is always DC_HASDEFID, because defaultId falls back to IDOK.
            return MAKELONG(static_cast<WORD>(defaultId(dialog)), DC_HASDEFID);
        case DM_SETDEFID: {
            {
                auto d = m.lockWindow(dialog);
                if (!d) return FALSE;
                d->defId = static_cast<int>(wParam);
            }
            // Re-styles the buttons so the new default wears BS_DEFPUSHBUTTON.
            vantu::ui::markDefaultButton(dialog);
            return TRUE;
        }
        case WM_INITDIALOG:
            // Returning TRUE lets createFromTemplate focus the first tab stop.
            return TRUE;
        case WM_COMMAND:
            // Commands get no default handling, so nothing here ends the dialog; that is left to
            // EndDialog.
            return 0;
        default:
            return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
    // Returns FALSE only for messages outside the dialog. Every other message is consumed, either
    // by a key rule below or by being dispatched.
    if (!msg || !dialog || !isDescendant(dialog, msg->hwnd)) return FALSE;
    auto& m = Manager::get();
    if (msg->message == WM_KEYDOWN) {
        // Copies the target's fields while the lock is held, so the lock is released before the
        // SendMessageW calls below.
        Window focused{};
        bool haveFocus = false;
        if (auto f = m.lockWindow(msg->hwnd)) {
            focused.kind = f->kind;
            focused.style = f->style;
            focused.id = f->id;
            focused.hwnd = f->hwnd;
            focused.dropped = f->dropped;
            // Keys sent to the dialog itself count as having no focused control.
            haveFocus = msg->hwnd != dialog;
        }
        switch (msg->wParam) {
            case VK_RETURN: {
                // Enter and Escape on an open list take or leave its entry and close it.
                if (haveFocus && focused.kind == Kind::Combo && focused.dropped) break;
                if (haveFocus && isPushButton(focused) && !(focused.style & WS_DISABLED)) {
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(focused.id), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(focused.hwnd));
                    return TRUE;
                }
                // An edit with ES_WANTRETURN keeps Enter for itself.
                if (haveFocus && focused.kind == Kind::Edit && (focused.style & ES_WANTRETURN)) break;
                // Asked through DM_GETDEFID so that a dialog procedure answering that message
                // chooses the default.
                int id = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0));
                HWND control = GetDlgItem(dialog, id);
                // A disabled default button swallows Enter without any command being sent.
                if (control && !IsWindowEnabled(control)) return TRUE;
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(control));
                return TRUE;
            }
            case VK_ESCAPE:
                if (haveFocus && focused.kind == Kind::Combo && focused.dropped) break;
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            case VK_TAB: {
                // Bit 0 of lParam selects the backward direction.
                HWND next = GetNextDlgTabItem(dialog, haveFocus ? msg->hwnd : nullptr, (msg->lParam & 1) != 0);
                if (next) SetFocus(next);
                return TRUE;
            }
            case VK_SPACE:
                if (haveFocus && focused.kind == Kind::Button) {
                    SendMessageW(msg->hwnd, BM_CLICK, 0, 0);
                    return TRUE;
                }
                break;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                if (haveFocus && isRadio(focused)) {
                    auto group = vantu::ui::radioGroup(dialog, msg->hwnd);
                    auto it = std::find(group.begin(), group.end(), msg->hwnd);
                    if (it != group.end() && group.size() > 1) {
                        size_t i = static_cast<size_t>(it - group.begin());
                        // Steps cyclically: with three radios, Up on index 0 gives (0 + 2) % 3 =
                        // 2, the last one. The new radio is also clicked. In a group of one, the
                        // key is swallowed.
                        HWND next = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
                        SetFocus(next);
                        SendMessageW(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                // Controls whose kind keeps arrows get the key dispatched to them.
                if (haveFocus && vantu::ui::controlKind(focused.kind).keepsArrows) break;
                HWND next = GetNextDlgTabItem(dialog, haveFocus ? msg->hwnd : nullptr, back);
                if (next) SetFocus(next);
                return TRUE;
            }
            default:
                break;
        }
    }
    DispatchMessageW(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    auto stops = tabStops(dialog);
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    // A control not among the stops, null included, starts from the first stop going forward or
    // from the last going backward.
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(it - stops.begin());
    // Wraps around: going forward from the last of three stops gives index (2 + 1) % 3 = 0.
    return stops[(i + (previous ? stops.size() - 1 : 1)) % stops.size()];
}

HWND GetDlgItem(HWND dialog, int id) {
    auto lk = Manager::get().lock();
    Window* w = lk.findById(dialog, id);
    return w ? w->hwnd : nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = Manager::get().lockWindow(hwnd);
    return w ? w->id : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // Leaves an empty string when the control is missing, provided the buffer holds at least
        // one unit.
        if (buffer && max > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(c, buffer, max));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Covers ids first to last inclusive. Missing ids are skipped, a check id outside the range
    // unchecks all of them, and the result is always TRUE.
    for (int id = first; id <= last; ++id) {
        if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    auto w = Manager::get().lockWindow(dialog);
    if (!w || !rect) return FALSE;
    // Same conversion as createFromTemplate, using the base units stored on the dialog: with baseX
    // 6, left 8 becomes 12.
    rect->left = MulDiv(rect->left, w->baseX, 4);
    rect->right = MulDiv(rect->right, w->baseX, 4);
    rect->top = MulDiv(rect->top, w->baseY, 8);
    rect->bottom = MulDiv(rect->bottom, w->baseY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // Built from the default font, not from any dialog's font: the advance goes in the low word
    // and the line height in the high word, each cut to 16 bits.
    auto metric = vantu::ui::fontMetric(vantu::ui::defaultFont());
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(metric.advance), static_cast<WORD>(metric.lineHeight)));
}
