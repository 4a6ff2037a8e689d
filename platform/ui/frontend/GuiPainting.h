#pragma once
// How the X11 front end paints a top-level window and a combo box's open list through a Painter: the skin's colours,
// frame and header images, each control by its kind's paint function, and what the window drew itself.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/frontend/GuiView.h"
#include "platform/ui/frontend/Painter.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui::gui {

struct Palette {
    COLORREF face = RGB(240, 240, 240), text = RGB(0, 0, 0), captionFace = RGB(0, 84, 166),
             captionText = RGB(255, 255, 255), buttonFace = RGB(225, 225, 225), buttonText = RGB(0, 0, 0),
             focusFace = RGB(229, 241, 251), focusText = RGB(0, 0, 0), editFace = RGB(255, 255, 255),
             editText = RGB(0, 0, 0), progress = RGB(6, 176, 37), disabled = RGB(160, 160, 160),
             border = RGB(122, 122, 122), defaultBorder = RGB(0, 120, 215);
};

// The current skin's colours over the defaults.
Palette paletteNow();

PaintFont paintFont(const LOGFONTW& lf);

// Lines of text broken at blanks (and anywhere between wide characters) to fit the width.
std::vector<std::u16string> wrapLines(Painter& p, const PaintFont& font, std::u16string_view text, int width,
                                      bool wrap);

// Paints one top-level window: the caption bar and close box where `framed`, then each control by its kind, then
// the records of what the window drew itself.
void paintWindow(Painter& p, const WindowView& v, const Palette& pal, const std::vector<PaintRecord>& records,
                 bool framed);

// A combo box's open list, `rows` entries from `top` in rows of `rowHeight`, the entry `hot` marked.
void paintList(Painter& p, const ControlView& combo, const Palette& pal, int top, int rows, int hot, int rowHeight,
               int width, int height);

}  // namespace vantu::ui::gui
