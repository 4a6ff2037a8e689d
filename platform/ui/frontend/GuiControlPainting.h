#pragma once
// How the X11 front end paints each kind of control: one paint function per kind, in one row of a table keyed by the
// window manager's kinds, so a new kind is one row.

#include <string>

#include "platform/ui/frontend/GuiPainting.h"

namespace vantu::ui::gui {

// One control to paint, placed in the window, with what every kind needs to read it.
struct ControlPaint {
    Painter& p;
    const ControlView& c;
    const Palette& pal;
    RECT r;  // the control's rectangle in the painted window
    PaintFont font;
    int lineHeight = 0;
    bool enabled = true;
    COLORREF text = 0;     // its text on the dialog's face, greyed when disabled
    std::u16string label;  // its text without the mnemonic marks
};

struct GuiControlKind {
    Kind kind = Kind::Window;
    void (*paint)(const ControlPaint& cp) = nullptr;  // null: nothing of it is drawn
};

// The control drawn by its kind's row; a kind without one is not drawn.
void paintControl(Painter& p, const ControlView& c, const Palette& pal, const RECT& r);

}  // namespace vantu::ui::gui
