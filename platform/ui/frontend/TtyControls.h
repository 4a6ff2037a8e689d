#pragma once
// How the terminal front end draws each kind of control: one row per kind, named by the snapshot's role, with what
// the layout needs to know of it and its paint function. A new kind of control is one new row. The painting goes
// to a canvas of character cells, so that it is the same on the terminal and in a test's grid.

#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/frontend/TtyLayout.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui::tty {

// The colours of a run of cells; Focus is drawn reversed and bold.
enum class Ink { Dialog, Caption, Button, Focus, Edit, Disabled, Progress, Screen };
struct Pen {
    Ink ink = Ink::Dialog;
    bool bold = false;
    bool underline = false;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // The text from (y, x), at most maxCells cells of it (a wide character takes two); line breaks are left out.
    virtual void text(int y, int x, std::u16string_view text, int maxCells, Pen pen) = 0;
    // Blanks over w cells.
    virtual void fill(int y, int x, int w, Pen pen) = 0;
    // A horizontal line over w cells.
    virtual void rule(int y, int x, int w, Pen pen) = 0;
    // Whether marks may be drawn with characters beyond ASCII.
    virtual bool unicode() const = 0;
};

// What painting leaves behind for the front end: texts that scroll read the offset and say that they do; a focused
// edit says where the cursor stands.
struct PaintState {
    int scroll = 0;
    bool overflow = false;
    std::pair<int, int> cursor{-1, -1};
};

struct ControlKind {
    const char* role = "";
    bool interactive = false;  // drawn after the static parts, so that nothing is drawn over what the user acts on
    bool flows = false;        // a text: takes as many lines as its words need where the dialog has them
    bool inRow = false;        // a push button: lined up with the others of its row, each with its whole caption
    // Draws the control in its cell, placed at (y, x) of the canvas; null: nothing is drawn.
    void (*paint)(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState& state) = nullptr;
};

// The row of the role; roles without a row of their own are not drawn.
const ControlKind& controlKindOf(const std::string& role);

// A button's label: its caption in brackets, doubled for the default one, with `pad` blanks inside them.
std::u16string buttonLabel(const ControlSnapshot& c, int pad);

// The dialog laid out as `l` says: its frame and caption, then its controls with the focus marked. `l.top` and
// `l.left` are canvas coordinates.
void paintDialog(Canvas& canvas, const DialogSnapshot& d, const Layout& l, PaintState& state);

}  // namespace vantu::ui::tty
