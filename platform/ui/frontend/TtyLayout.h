#pragma once
// Where the terminal front end puts a dialog's controls, in character cells, and how it breaks their texts: the part
// of the front end that decides what is shown whole and what scrolls, apart from the drawing.

#include <string>
#include <vector>

#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui::tty {

// Where a control lands in the terminal: columns scale linearly to the screen's width. Rows keep their order:
// controls that start on different rows stay on different rows, and each text gets the lines its words need
// before the next control below it where the screen has them; the lines left over are spread as the dialog
// spreads them.
// Push buttons of one row keep their whole captions between their own brackets, apart by a blank and the column
// of the focus mark: where the dialog's places are too narrow for them they move aside, then lose the blanks inside
// their brackets, then wrap onto the lines below.
struct Cell {
    int x = 0, y = 0, w = 1, h = 1;
    std::u16string label;  // a push button's label as drawn
};
struct Layout {
    int top = 0, left = 0, width = 0, height = 0;
    std::vector<Cell> cells;   // one per control of the snapshot
    int neededRows = 0;        // screen lines the dialog needs at least; 0 when it fits
    int helpRows = 1;          // the key help's lines at the bottom of the screen
    bool bottomBorder = true;  // false where the dialog gave up its bottom border's line to a text
};

// The dialog laid out on a terminal of cols x lines (one line for the program's name, the last ones for the key
// help as `keyHelp` wraps it, with the scrolling keys where a text scrolls).
Layout layoutDialog(const DialogSnapshot& d, int cols, int lines);

// The key help wrapped to the width, between its entries: the keys of an open list, or of the dialog (with the
// scrolling keys first where a text scrolls).
std::vector<std::string> keyHelp(int cols, bool listOpen, bool scrolls);

// Lines of a text broken to a width in cells (between words, or between East Asian characters); words longer than
// the width are broken where they reach it.
std::vector<std::u16string> wrapCells(const std::u16string& text, int width);

// The text without its mnemonic marks ("&&" stands for "&").
std::u16string stripMnemonicsOf(const std::u16string& text);

}  // namespace vantu::ui::tty
