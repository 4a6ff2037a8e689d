/*
 * Builds the snapshot the X11 front end paints from. viewOf copies a top-level window and each
 * visible child under the window manager's lock, and the is* predicates sort Button controls by
 * their BS_ type.
 */
#include "platform/ui/frontend/GuiView.h"

#include <algorithm>

#include "platform/ui/wm/GdiObjects.h"

namespace vantu::ui::gui {

std::optional<WindowView> viewOf(HWND hwnd) {
    // The lock lasts as long as w, so all fields are copied from one consistent state; an unknown
    // handle gives nullopt.
    auto w = Manager::get().lockWindow(hwnd);
    if (!w) return std::nullopt;
    WindowView v;
    v.hwnd = hwnd;
    v.caption = w->text;
    v.rect = w->rect;
    v.style = w->style;
    v.exStyle = w->exStyle;
    v.font = fontOf(w->font);
    for (HWND c : w->children) {
        Window* cw = w.find(c);
        // Children that are gone or lack WS_VISIBLE are left out of the view entirely.
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        ControlView cv;
        cv.hwnd = c;
        cv.id = cw->id;
        cv.kind = cw->kind;
        cv.style = cw->style;
        cv.text = cw->text;
        cv.rect = cw->rect;
        // A child without its own font takes the window's.
        cv.font = fontOf(cw->font ? cw->font : w->font);
        cv.focused = w->focus == c;
        cv.check = cw->check;
        cv.items = cw->items;
        cv.cursel = cw->cursel;
        cv.extendedUi = cw->extendedUi;
        // The caret is clamped to the text's length.
        cv.caret = static_cast<int>(std::min(cw->caret, cw->text.size()));
        cv.pos = cw->pos;
        cv.rangeMin = cw->rangeMin;
        cv.rangeMax = cw->rangeMax;
        if (cw->image) cv.image = imageName(cw->image);
        cv.columns = cw->columns;
        cv.rows = cw->rows;
        v.controls.push_back(std::move(cv));
    }
    return v;
}

bool isRadio(const ControlView& c) {
    DWORD t = c.style & BS_TYPEMASK;
    return c.kind == Kind::Button && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}

bool isCheck(const ControlView& c) {
    DWORD t = c.style & BS_TYPEMASK;
    return c.kind == Kind::Button && (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE);
}

bool isGroup(const ControlView& c) { return c.kind == Kind::Button && (c.style & BS_TYPEMASK) == BS_GROUPBOX; }

// Any Button that is none of the other three counts as a push button.
bool isPush(const ControlView& c) { return c.kind == Kind::Button && !isRadio(c) && !isCheck(c) && !isGroup(c); }

}  // namespace vantu::ui::gui
