#include "platform/ui/frontend/TtyLayout.h"

#include <algorithm>
#include <map>

#include "platform/ui/frontend/TtyControls.h"
#include "platform/ui/wm/TextMetric.h"

namespace vantu::ui::tty {

namespace {

bool flows(const ControlSnapshot& c) { return controlKindOf(c.role).flows; }

// Between two buttons of a row: a blank and the column of the focus mark.
constexpr int kButtonGap = 2;

// Places the buttons of one line (indices in `line`, in order from the left) as near the columns the dialog gives
// them as the width allows, none nearer its neighbour than the gap.
void placeLine(const std::vector<size_t>& line, int width, std::vector<Cell>& cells) {
    for (size_t k = 0; k < line.size(); ++k) {
        Cell& c = cells[line[k]];
        int from = k == 0 ? 0 : cells[line[k - 1]].x + cells[line[k - 1]].w + kButtonGap;
        c.x = std::max(c.x, from);
    }
    for (size_t k = line.size(); k-- > 0;) {
        Cell& c = cells[line[k]];
        int to = k + 1 == line.size() ? width : cells[line[k + 1]].x - kButtonGap;
        c.x = std::max(0, std::min(c.x, to - c.w));
    }
}

// Lines up the push buttons of each row (those that start on the same row of the dialog). A row keeps room for the
// default's doubled brackets wherever the default goes. `line` gets each button's line within its row.
void lineUpButtons(const DialogSnapshot& d, int ch, int width, std::vector<Cell>& cells, std::vector<int>& line) {
    std::map<int, std::vector<size_t>> rows;
    for (size_t i = 0; i < d.controls.size(); ++i) {
        const auto& c = d.controls[i];
        if (c.visible && controlKindOf(c.role).inRow) rows[static_cast<int>(c.rect.top / ch)].push_back(i);
    }
    for (auto& [top, row] : rows) {
        std::stable_sort(row.begin(), row.end(), [&](size_t a, size_t b) { return cells[a].x < cells[b].x; });
        // The plain label's width of each button at a padding; the row's width on one line with one default.
        auto plainWidth = [&](size_t i, int pad) {
            ControlSnapshot plain = d.controls[i];
            plain.isDefault = false;
            return cellWidth(buttonLabel(plain, pad));
        };
        auto rowWidth = [&](const std::vector<size_t>& part, int pad) {
            int w = 2 + kButtonGap * (static_cast<int>(part.size()) - 1);
            for (size_t i : part) w += plainWidth(i, pad);
            return w;
        };
        int pad = rowWidth(row, 1) <= width ? 1 : 0;
        // The lines: as many buttons on each as fit, in order.
        std::vector<std::vector<size_t>> lines(1);
        for (size_t i : row) {
            auto with = lines.back();
            with.push_back(i);
            if (lines.back().empty() || rowWidth(with, pad) <= width)
                lines.back() = std::move(with);
            else
                lines.push_back({i});
        }
        for (size_t n = 0; n < lines.size(); ++n) {
            for (size_t i : lines[n]) {
                cells[i].label = buttonLabel(d.controls[i], pad);
                cells[i].w = std::min(width, cellWidth(cells[i].label));
                line[i] = static_cast<int>(n);
            }
            placeLine(lines[n], width, cells);
        }
    }
}

// The layout with `helpRows` lines kept for the key help; `scrolls` tells whether a text has fewer lines than it
// needs.
Layout layoutWith(const DialogSnapshot& d, int cols, int lines, int helpRows, bool& scrolls) {
    Layout l;
    l.helpRows = helpRows;
    scrolls = false;
    int cw = std::max(1, d.baseX), ch = std::max(1, d.baseY);
    int naturalW = static_cast<int>((d.rect.right - d.rect.left + cw - 1) / cw);
    int naturalH = static_cast<int>((d.rect.bottom - d.rect.top + ch - 1) / ch);
    for (const auto& c : d.controls) {
        if (!c.visible) continue;
        naturalW = std::max(naturalW, static_cast<int>((c.rect.right + cw - 1) / cw));
        naturalH = std::max(naturalH, static_cast<int>((c.rect.bottom + ch - 1) / ch));
    }
    // One screen line for the program's name, the help's lines, one each for caption and bottom border.
    int availW = cols - 2, availH = lines - 3 - helpRows;
    l.width = std::min(availW, std::max(20, naturalW));
    double sx = naturalW > l.width ? static_cast<double>(l.width) / naturalW : 1.0;

    size_t n = d.controls.size();
    l.cells.resize(n);
    std::vector<int> rows;
    for (size_t i = 0; i < n; ++i) {
        const auto& c = d.controls[i];
        if (!c.visible) continue;
        rows.push_back(static_cast<int>(c.rect.top / ch));
        Cell& cell = l.cells[i];
        cell.x = std::min(l.width - 1, static_cast<int>(c.rect.left / cw * sx));
        cell.w = std::clamp(static_cast<int>((c.rect.right - c.rect.left) / cw * sx + 0.5), 1, l.width - cell.x);
    }
    std::vector<int> buttonLine(n, 0);
    lineUpButtons(d, ch, l.width, l.cells, buttonLine);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    size_t k = rows.size();
    auto bandOf = [&](const ControlSnapshot& c) {
        return static_cast<size_t>(std::lower_bound(rows.begin(), rows.end(), static_cast<int>(c.rect.top / ch)) -
                                   rows.begin());
    };
    // What each control needs: a text its wrapped lines, others their natural rows (at least one); and the
    // band of the first control below it that shares columns with it (k: none).
    std::vector<int> need(n, 1);
    std::vector<size_t> below(n, k);
    for (size_t i = 0; i < n; ++i) {
        const auto& c = d.controls[i];
        if (!c.visible) continue;
        if (flows(c))
            need[i] = std::max<int>(1, static_cast<int>(wrapCells(stripMnemonicsOf(c.text), l.cells[i].w).size()));
        else
            need[i] = std::max(1, static_cast<int>((c.rect.bottom - c.rect.top) / ch));
        for (size_t j = 0; j < n; ++j) {
            const auto& o = d.controls[j];
            if (j == i || !o.visible || o.rect.top / ch <= c.rect.top / ch) continue;
            if (o.rect.right <= c.rect.left || o.rect.left >= c.rect.right) continue;
            below[i] = std::min(below[i], bandOf(o));
        }
    }
    // The lowest rows each band can start on; texts give up lines (and scroll) while the dialog is too tall. A
    // control takes one line, a button wrapped onto a later line of its row that many more.
    std::vector<int> cap(n, 0);
    for (size_t i = 0; i < n; ++i) cap[i] = need[i];
    std::vector<int> at(k, 0);
    int bottom = 0;
    auto place = [&] {
        std::fill(at.begin(), at.end(), 0);
        for (size_t b = 1; b < k; ++b) at[b] = at[b - 1] + 1;
        bottom = k ? at[k - 1] + 1 : 0;
        for (size_t b = 0; b < k; ++b) {
            if (b > 0) at[b] = std::max(at[b], at[b - 1] + 1);
            for (size_t i = 0; i < n; ++i) {
                if (!d.controls[i].visible || bandOf(d.controls[i]) != b) continue;
                int span = flows(d.controls[i]) ? cap[i] : std::min(cap[i], 1) + buttonLine[i];
                if (below[i] < k)
                    at[below[i]] = std::max(at[below[i]], at[b] + span);
                else
                    bottom = std::max(bottom, at[b] + span);
            }
            bottom = std::max(bottom, at[b] + 1);
        }
    };
    place();
    // The dialog gives up its bottom border before a text scrolls.
    int room = bottom > availH ? availH + 1 : availH;
    while (bottom > room) {
        // A text that scrolls already gives up its lines before another is cut short, so that as few texts scroll
        // as can and the others keep every line, pushing what stands below them down; among those, the text with
        // the most lines gives one up.
        size_t most = n;
        auto cut = [&](size_t i) { return cap[i] < need[i]; };
        for (size_t i = 0; i < n; ++i) {
            if (!d.controls[i].visible || !flows(d.controls[i]) || cap[i] <= 1) continue;
            if (most == n || cut(i) > cut(most) || (cut(i) == cut(most) && cap[i] > cap[most])) most = i;
        }
        if (most == n) break;
        --cap[most];
        place();
    }
    if (bottom > room) {
        l.neededRows = bottom + 2 + helpRows;
        return l;
    }
    // The lines left over go where the dialog has its space: each band as near its row scaled to the height as
    // the bands above it and the room below allow.
    l.height = std::min(room, std::max(std::max(4, bottom), std::min(naturalH, availH)));
    l.bottomBorder = l.height <= availH;
    int extra = l.height - bottom;
    double sy = std::min(1.0, static_cast<double>(l.height) / naturalH);
    std::vector<int> y(k);
    int shift = 0;
    for (size_t b = 0; b < k; ++b) {
        shift = std::clamp(static_cast<int>(rows[b] * sy) - at[b], shift, extra);
        y[b] = at[b] + shift;
    }
    // Centred between the program's name and the key help.
    l.top =
        std::clamp((lines - l.height - 2) / 2, 1, std::max(1, lines - helpRows - l.height - (l.bottomBorder ? 2 : 1)));
    l.left = std::max(0, (cols - l.width - 2) / 2);
    for (size_t i = 0; i < n; ++i) {
        const auto& c = d.controls[i];
        if (!c.visible) continue;
        Cell& cell = l.cells[i];
        size_t b = bandOf(c);
        cell.y = y[b] + buttonLine[i];
        int limit = below[i] < k ? y[below[i]] : l.height;
        cell.h = std::max(1, flows(c) ? limit - cell.y : std::min(need[i], limit - cell.y));
        if (flows(c) && static_cast<int>(wrapCells(stripMnemonicsOf(c.text), cell.w).size()) > cell.h) scrolls = true;
    }
    return l;
}

}  // namespace

Layout layoutDialog(const DialogSnapshot& d, int cols, int lines) {
    int helpRows = static_cast<int>(keyHelp(cols, false, false).size());
    bool scrolls = false;
    Layout l = layoutWith(d, cols, lines, helpRows, scrolls);
    // The scrolling keys may take a line more.
    int withScrolling = static_cast<int>(keyHelp(cols, false, true).size());
    if (scrolls && withScrolling > helpRows) l = layoutWith(d, cols, lines, withScrolling, scrolls);
    return l;
}

std::vector<std::string> keyHelp(int cols, bool listOpen, bool scrolls) {
    std::vector<const char*> parts;
    if (listOpen) {
        parts = {"Up/Down: choose", "Enter: take", "Esc: leave", "PgUp/PgDn: page"};
    } else {
        parts = {"Tab/arrows: move", "Enter: default", "Esc: cancel", "Space: press/open", "F4: close box"};
        if (scrolls) parts.insert(parts.begin(), "PgUp/PgDn: scroll");
    }
    std::vector<std::string> lines(1);
    for (const char* p : parts) {
        std::string next = lines.back().empty() ? p : lines.back() + "  " + p;
        if (lines.back().empty() || static_cast<int>(next.size()) <= cols)
            lines.back() = next;
        else
            lines.push_back(p);
    }
    return lines;
}

std::vector<std::u16string> wrapCells(const std::u16string& text, int width) {
    LOGFONTW lf = defaultFont();
    lf.lfHeight = -11;  // six pixels a cell
    std::vector<std::u16string> out;
    for (auto& line : wrapText(lf, text, width * 6)) {
        std::u16string rest = line;
        while (cellWidth(rest) > width) {
            size_t n = 0;
            int cells = 0;
            while (n < rest.size() && cells + cellWidth(rest.substr(n, 1)) <= width)
                cells += cellWidth(rest.substr(n++, 1));
            if (n == 0) n = 1;
            out.push_back(rest.substr(0, n));
            rest.erase(0, n);
        }
        out.push_back(rest);
    }
    return out;
}

std::u16string stripMnemonicsOf(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

}  // namespace vantu::ui::tty
