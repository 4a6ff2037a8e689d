#include "platform/ui/frontend/TtyLayout.h"

#include <algorithm>

#include "platform/ui/wm/TextMetric.h"

namespace vantu::ui::tty {

Layout layoutDialog(const DialogSnapshot& d, int cols, int lines) {
    Layout l;
    int cw = std::max(1, d.baseX), ch = std::max(1, d.baseY);
    int naturalW = static_cast<int>((d.rect.right - d.rect.left + cw - 1) / cw);
    int naturalH = static_cast<int>((d.rect.bottom - d.rect.top + ch - 1) / ch);
    for (const auto& c : d.controls) {
        if (!c.visible) continue;
        naturalW = std::max(naturalW, static_cast<int>((c.rect.right + cw - 1) / cw));
        naturalH = std::max(naturalH, static_cast<int>((c.rect.bottom + ch - 1) / ch));
    }
    // One screen line for the program's name, one for the key help, one each for caption and bottom border.
    int availW = cols - 2, availH = lines - 4;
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
        if (c.role == "text")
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
    // The lowest rows each band can start on; texts give up lines (and scroll) while the dialog is too tall.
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
                bool text = d.controls[i].role == "text";
                int span = text ? cap[i] : std::min(cap[i], 1);
                if (below[i] < k)
                    at[below[i]] = std::max(at[below[i]], at[b] + span);
                else
                    bottom = std::max(bottom, at[b] + span);
            }
            bottom = std::max(bottom, at[b] + 1);
        }
    };
    place();
    while (bottom > availH) {
        // The text with the most lines gives one up.
        size_t most = n;
        for (size_t i = 0; i < n; ++i)
            if (d.controls[i].visible && d.controls[i].role == "text" && cap[i] > 1 &&
                (most == n || cap[i] > cap[most]))
                most = i;
        if (most == n) break;
        --cap[most];
        place();
    }
    if (bottom > availH) {
        l.neededRows = bottom + 4;
        return l;
    }
    // The lines left over go where the dialog has its space: each band as near its row scaled to the height as
    // the bands above it and the room below allow.
    l.height = std::min(availH, std::max(std::max(4, bottom), std::min(naturalH, availH)));
    int extra = l.height - bottom;
    double sy = std::min(1.0, static_cast<double>(l.height) / naturalH);
    std::vector<int> y(k);
    int shift = 0;
    for (size_t b = 0; b < k; ++b) {
        shift = std::clamp(static_cast<int>(rows[b] * sy) - at[b], shift, extra);
        y[b] = at[b] + shift;
    }
    l.top = std::max(1, (lines - l.height - 2) / 2);
    l.left = std::max(0, (cols - l.width - 2) / 2);
    for (size_t i = 0; i < n; ++i) {
        const auto& c = d.controls[i];
        if (!c.visible) continue;
        Cell& cell = l.cells[i];
        size_t b = bandOf(c);
        cell.y = y[b];
        int limit = below[i] < k ? y[below[i]] : l.height;
        cell.h = std::max(1, c.role == "text" ? limit - cell.y : std::min(need[i], limit - cell.y));
    }
    return l;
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
