/*
 * Paints dialogs onto a Canvas. A table maps each snapshot role to a ControlKind whose paint
 * function draws the control in the cell the layout chose. paintDialog draws the frame and
 * caption, then visits the controls in two passes, static kinds before interactive ones. Paint
 * functions leave text overflow and an edit's caret position in the PaintState. Roles without a
 * row fall back to the first row, which has no paint function.
 */
#include "platform/ui/frontend/TtyControls.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/wm/TextMetric.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui::tty {

namespace {

const Pen kFocusPen{Ink::Focus};

// A disabled control never shows focus, even when the snapshot says it has it.
bool focusedOf(const ControlSnapshot& c) { return c.focused && c.enabled; }
Pen plainPen(const ControlSnapshot& c) { return Pen{c.enabled ? Ink::Dialog : Ink::Disabled}; }

// Brackets mark a button, doubled for the default one; the label keeps its own "<" and ">". A disabled button is
// greyed and never marked as the default or the focus. The layout chose the label that fits its row.
void paintButton(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    std::u16string label = at.label.empty() ? buttonLabel(c, 1) : at.label;
    Pen pen = focusedOf(c) ? kFocusPen : Pen{c.enabled ? Ink::Button : Ink::Disabled};
    // The width is at least the label's own, so a label wider than its cell is not cut: "[[ OK ]]"
    // (8 cells) in a 6-cell cell prints all 8.
    canvas.text(at.y, at.x, label, std::max(at.w, cellWidth(label)), pen);
}

void paintCheck(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    // Radio buttons get parentheses, checkboxes brackets; the mark always takes four cells before
    // the text.
    std::u16string mark = c.role == "radio" ? (c.checked ? u"(*) " : u"( ) ") : (c.checked ? u"[x] " : u"[ ] ");
    canvas.text(at.y, at.x, mark + stripMnemonicsOf(c.text), at.w, focusedOf(c) ? kFocusPen : plainPen(c));
}

// The text scrolled so that the caret is in view; the terminal's cursor stands at the caret.
void paintEdit(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState& state) {
    Pen pen = focusedOf(c) ? Pen{Ink::Focus, false, true} : c.enabled ? Pen{Ink::Edit, false, true} : plainPen(c);
    canvas.fill(at.y, at.x, at.w, pen);
    std::u16string_view text = c.text;
    // A negative caret becomes 0 and one past the end becomes the text's length.
    size_t caret = std::min(static_cast<size_t>(std::max(0, c.caret)), text.size());
    // from moves one code unit at a time until the text up to the caret fits in w-1 cells, keeping
    // the last cell for the cursor: w 10 and a caret after 15 ASCII characters give from 6,
    // leaving 9 cells before it.
    size_t from = 0;
    while (from < caret && cellWidth(text.substr(from, caret - from)) > at.w - 1) ++from;
    canvas.text(at.y, at.x, text.substr(from), at.w, pen);
    // The cursor column is the cell width of the visible text before the caret.
    if (focusedOf(c)) state.cursor = {at.y, at.x + cellWidth(text.substr(from, caret - from))};
}

void paintCombo(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    Pen pen = focusedOf(c) ? kFocusPen : c.enabled ? Pen{Ink::Edit} : plainPen(c);
    // A negative or out-of-range selection shows an empty box.
    std::u16string sel = c.selected >= 0 && c.selected < static_cast<int>(c.items.size()) ? c.items[c.selected] : u"";
    canvas.fill(at.y, at.x, at.w, pen);
    // The text gets w-2 cells and the last cell holds "v", so one blank separates them.
    canvas.text(at.y, at.x, sel, at.w - 2, pen);
    canvas.text(at.y, at.x + at.w - 1, u"v", 1, pen);
}

void paintProgress(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    // At least 1, so an empty or inverted range does not divide by zero.
    int span = std::max(1, c.rangeMax - c.rangeMin);
    int inner = std::max(0, at.w - 2);
    // For range 0..100, position 40 and w 12: inner 10, filled 4, drawn as "[####......]"; the
    // clamp keeps positions outside the range within the bar.
    int filled = std::clamp((c.position - c.rangeMin) * inner / span, 0, inner);
    std::u16string bar = u"[" + std::u16string(filled, u'#') + std::u16string(inner - filled, u'.') + u"]";
    canvas.text(at.y, at.x, bar, inner + 2, Pen{Ink::Progress});
}

void paintIcon(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    static const std::map<std::string, const char16_t*> icons = {
        {"image=error", u"(x)"}, {"image=warning", u"(!)"}, {"image=question", u"(?)"}, {"image=information", u"(i)"}};
    // A detail not in the table draws nothing.
    auto it = icons.find(c.detail);
    if (it != icons.end()) canvas.text(at.y, at.x, it->second, 3, Pen{Ink::Caption, true});
}

void paintLine(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    canvas.rule(at.y, at.x, at.w, plainPen(c));
}

// Too long for its place: PgUp and PgDn scroll it.
void paintText(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState& state) {
    Pen pen = plainPen(c);
    // Unlike focusedOf, bold follows focus whether or not the control is enabled.
    pen.bold = c.focused;
    auto lines = wrapCells(stripMnemonicsOf(c.text), at.w);
    int first = 0;
    if (static_cast<int>(lines.size()) > at.h) {
        state.overflow = true;
        first = std::min(state.scroll, static_cast<int>(lines.size()) - at.h);
    }
    for (int i = 0; i < at.h && first + i < static_cast<int>(lines.size()); ++i)
        canvas.text(at.y + i, at.x, lines[first + i], at.w, pen);
}

void paintList(Canvas& canvas, const ControlSnapshot& c, const Cell& at, PaintState&) {
    canvas.text(at.y, at.x, fromUtf8(c.detail), at.w, Pen{Ink::Edit});
}

const std::vector<ControlKind>& kinds() {
    // Allocated once and never deleted, so the table outlives every caller.
    static const auto* table = new std::vector<ControlKind>{
        {.role = ""},
        {.role = "button", .interactive = true, .inRow = true, .paint = paintButton},
        {.role = "checkbox", .interactive = true, .paint = paintCheck},
        {.role = "radio", .interactive = true, .paint = paintCheck},
        {.role = "edit", .interactive = true, .paint = paintEdit},
        {.role = "combo", .interactive = true, .paint = paintCombo},
        {.role = "listbox", .interactive = true, .paint = paintCombo},
        {.role = "progress", .interactive = true, .paint = paintProgress},
        {.role = "icon", .paint = paintIcon},
        {.role = "line", .paint = paintLine},
        {.role = "text", .flows = true, .paint = paintText},
        {.role = "list", .paint = paintList},
    };
    return *table;
}

}  // namespace

const ControlKind& controlKindOf(const std::string& role) {
    for (const auto& k : kinds())
        if (role == k.role) return k;
    // An unknown role gets the empty-role row: not interactive, with no paint function.
    return kinds().front();
}

std::u16string buttonLabel(const ControlSnapshot& c, int pad) {
    // A negative pad is treated as no blanks.
    std::u16string blank(static_cast<size_t>(std::max(0, pad)), u' ');
    std::u16string name = stripMnemonicsOf(c.text);
    // Double brackets need the button to be enabled as well as default.
    if (c.isDefault && c.enabled) return u"[[" + blank + name + blank + u"]]";
    return u"[" + blank + name + blank + u"]";
}

void paintDialog(Canvas& canvas, const DialogSnapshot& d, const Layout& l, PaintState& state) {
    int top = l.top, left = l.left, width = l.width, height = l.height;
    // Fills height+1 rows, or height+2 with a bottom border, and width+2 columns, covering both
    // side borders.
    for (int y = 0; y < height + (l.bottomBorder ? 2 : 1); ++y) canvas.fill(top + y, left, width + 2, Pen{Ink::Dialog});
    Pen caption{Ink::Caption, true};
    canvas.fill(top, left, width + 2, caption);
    // Capped at width-4 cells so the caption stops short of the close box at left+width-1.
    canvas.text(top, left + 1, u" " + d.caption + u" ", width - 4, caption);
    if (d.hasCloseBox) canvas.text(top, left + width - 1, u"[x]", 3, caption);
    // Static parts first, so that nothing a user acts on is drawn over.
    for (int pass = 0; pass < 2; ++pass) {
        // Controls beyond the layout's cells are skipped.
        for (size_t i = 0; i < d.controls.size() && i < l.cells.size(); ++i) {
            const auto& c = d.controls[i];
            const ControlKind& kind = controlKindOf(c.role);
            if (!c.visible || kind.interactive != (pass == 1)) continue;
            Cell at = l.cells[i];
            // Cells are relative to the dialog's interior; +1 steps past the left border and the
            // caption row.
            at.x += left + 1;
            at.y += top + 1;
            if (kind.paint) kind.paint(canvas, c, at, state);
            // The mark stands in the column before the focused control (the dialog's border for the first column).
            if (c.focused && c.enabled)
                canvas.text(at.y, at.x - 1, canvas.unicode() ? u"\u25BA" : u">", 1, Pen{Ink::Dialog, true});
        }
    }
}

}  // namespace vantu::ui::tty
