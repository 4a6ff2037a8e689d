// The standard controls on X11, one paint function per kind and the table that finds it. A focused control wears a
// mark that reads at least 3:1 against what it is drawn on, whatever the skin's colours.

#include "platform/ui/frontend/GuiControlPainting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/skin/SkinManager.h"
#include "platform/ui/wm/GdiObjects.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace vantu::ui::gui {

namespace {

constexpr double kReadable = 3.0;

std::optional<vantu::skin::PngImage> resourceImage(const std::string& name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    for (const char* type : {"bitmap", "icon"}) {
        if (auto r = findResource(type, name.substr(1))) return vantu::skin::readPng(r->data, r->size);
    }
    return std::nullopt;
}

RECT inset(RECT r, int d) {
    r.left += d, r.top += d, r.right -= d, r.bottom -= d;
    return r;
}

double luminance(COLORREF c) {
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double contrast(COLORREF a, COLORREF b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The skin's colour for disabled text, moved towards the text colour until it reads on `face`: greyed, yet legible.
COLORREF readableDisabled(const Palette& pal, COLORREF face) {
    COLORREF c = pal.disabled;
    for (int step = 1; step <= 10 && contrast(c, face) < kReadable; ++step) {
        auto mix = [&](int from, int to) { return from + (to - from) * step / 10; };
        c = RGB(mix(GetRValue(pal.disabled), GetRValue(pal.text)), mix(GetGValue(pal.disabled), GetGValue(pal.text)),
                mix(GetBValue(pal.disabled), GetBValue(pal.text)));
    }
    return c;
}

// The focus mark's colour: the preferred one where it reads on both sides of the mark, else black or white, whichever
// reads better (one of them always reaches 4.5:1).
COLORREF markColour(COLORREF preferred, COLORREF inside, COLORREF outside) {
    auto worst = [&](COLORREF c) { return std::min(contrast(c, inside), contrast(c, outside)); };
    if (worst(preferred) >= kReadable) return preferred;
    COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    return worst(black) >= worst(white) ? black : white;
}

// The colour a skin's button image shows behind the label: its middle pixel.
COLORREF middleColour(const vantu::skin::PngImage& img) {
    if (img.width == 0 || img.height == 0) return RGB(0, 0, 0);
    const uint8_t* px = &img.rgba[(static_cast<size_t>(img.height / 2) * img.width + img.width / 2) * 4];
    return RGB(px[0], px[1], px[2]);
}

// A focused box's border: two pixels, so that it reads against the unfocused one's grey.
void frame2(Painter& p, const RECT& r, COLORREF colour) {
    p.frame(r, colour);
    p.frame(inset(r, 1), colour);
}

void drawIcon(Painter& p, const RECT& r, const std::string& name) {
    if (auto img = resourceImage(name)) {
        p.image(r, *img);
        return;
    }
    COLORREF colour = RGB(0, 102, 204);
    const char16_t* glyph = u"i";
    if (name == "error")
        colour = RGB(220, 40, 40), glyph = u"X";
    else if (name == "warning")
        colour = RGB(240, 190, 20), glyph = u"!";
    else if (name == "question")
        glyph = u"?";
    p.fill(inset(r, 2), colour);
    PaintFont f{std::max(8, static_cast<int>(r.bottom - r.top) * 2 / 3), true, false};
    int w = p.measure(glyph, f);
    p.text(r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - p.lineHeight(f)) / 2, glyph, f,
           RGB(255, 255, 255), r);
}

// Buttons.

// Flat on the dialog's face with greyed text: no skin image, no default or focus marks.
void paintDisabledPush(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    p.fill(r, pal.face);
    p.frame(r, readableDisabled(pal, pal.face));
    int tw = p.measure(label, f);
    p.text(r.left + (r.right - r.left - tw) / 2, r.top + (r.bottom - r.top - lh) / 2, label, f, text, inset(r, 2));
}

// The default button (the focused push button, or the dialog's own) has a double frame in the accent colour; the
// focused one a frame around its label.
void paintPush(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    bool isDefault = (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    COLORREF face = c.focused ? pal.focusFace : pal.buttonFace;
    p.fill(r, face);
    if (auto img = vantu::skin::SkinManager::instance().image("Button")) {
        p.image(inset(r, 1), *img);
        face = middleColour(*img);
    }
    p.frame(r, isDefault ? pal.defaultBorder : pal.border);
    if (isDefault) p.frame(inset(r, 1), pal.defaultBorder);
    int tw = p.measure(label, f);
    int tx = r.left + (r.right - r.left - tw) / 2, ty = r.top + (r.bottom - r.top - lh) / 2;
    p.text(tx, ty, label, f, pal.buttonText, inset(r, 2));
    if (c.focused) {
        RECT room = inset(r, 3);
        RECT mark{std::max(room.left, tx - 4), std::max(room.top, ty - 2), std::min(room.right, tx + tw + 4),
                  std::min(room.bottom, ty + lh + 2)};
        p.frame(mark, markColour(pal.buttonText, face, face));
    }
}

void paintGroup(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    p.frame(RECT{r.left, r.top + lh / 2, r.right, r.bottom}, pal.border);
    int tw = p.measure(label, f);
    p.fill(RECT{r.left + 6, r.top, r.left + 10 + tw, r.top + lh}, pal.face);
    p.text(r.left + 8, r.top, label, f, text, r);
}

// A check box's square or a radio button's round mark, then its label; the focused one has a frame around the label.
void paintCheck(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    int box = std::min(13, static_cast<int>(r.bottom - r.top));
    RECT b{r.left, r.top + (r.bottom - r.top - box) / 2, r.left + box, r.top + (r.bottom - r.top - box) / 2 + box};
    if (isRadio(c)) {
        p.ellipse(b, pal.editFace, true);
        p.ellipse(b, pal.border, false);
        if (c.check == BST_CHECKED) p.ellipse(inset(b, 3), text, true);
    } else {
        p.fill(b, pal.editFace);
        p.frame(b, pal.border);
        if (c.check == BST_CHECKED) p.fill(inset(b, 3), text);
    }
    RECT tr{r.left + box + 4, r.top, r.right, r.bottom};
    p.text(tr.left, r.top + (r.bottom - r.top - lh) / 2, label, f, text, tr);
    if (c.focused)
        p.frame(RECT{tr.left - 1, r.top, std::min<LONG>(r.right, tr.left + p.measure(label, f) + 2), r.bottom},
                markColour(pal.text, pal.face, pal.face));
}

void paintButton(const ControlPaint& cp) {
    if (isPush(cp.c))
        (cp.enabled ? paintPush : paintDisabledPush)(cp);
    else if (isGroup(cp.c))
        paintGroup(cp);
    else
        paintCheck(cp);
}

// Statics: text (wrapped, aligned as the style says), an icon, a bitmap or an etched line.
void paintStatic(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    DWORD type = c.style & SS_TYPEMASK;
    if (type == SS_ICON) {
        drawIcon(p, RECT{r.left, r.top, r.left + 32, r.top + 32}, c.image);
    } else if (type == SS_BITMAP) {
        if (auto img = resourceImage(c.image))
            p.image(RECT{r.left, r.top, r.left + static_cast<LONG>(img->width), r.top + static_cast<LONG>(img->height)},
                    *img);
    } else if (type == SS_ETCHEDHORZ) {
        p.fill(RECT{r.left, r.top, r.right, r.top + 1}, pal.border);
        p.fill(RECT{r.left, r.top + 1, r.right, r.top + 2}, RGB(255, 255, 255));
    } else {
        int y = r.top;
        for (const auto& line : wrapLines(p, f, label, r.right - r.left, true)) {
            int tw = p.measure(line, f);
            int x = type == SS_CENTER ? r.left + (r.right - r.left - tw) / 2 : type == SS_RIGHT ? r.right - tw : r.left;
            p.text(x, y, line, f, text, r);
            y += lh;
            if (y >= r.bottom) break;
        }
    }
}

// An edit: its text scrolled so that the caret stays in view; the focused one has the caret and a thick frame.
void paintEdit(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    COLORREF face = enabled ? pal.editFace : pal.face;
    p.fill(r, face);
    if (c.focused)
        frame2(p, r, markColour(pal.defaultBorder, face, pal.face));
    else
        p.frame(r, pal.border);
    std::u16string shown = (c.style & kPasswordStyle) ? std::u16string(c.text.size(), u'*') : c.text;
    int ty = r.top + (r.bottom - r.top - lh) / 2;
    size_t caret = c.caret < 0 ? shown.size() : std::min(static_cast<size_t>(c.caret), shown.size());
    int caretX = p.measure(std::u16string_view(shown).substr(0, caret), f);
    int inner = std::max(1, static_cast<int>(r.right - r.left) - 7);
    int scroll = std::max(0, caretX - inner);
    p.text(r.left + 3 - scroll, ty, shown, f, enabled ? pal.editText : text, inset(r, c.focused ? 2 : 1));
    if (c.focused) {
        int cx = r.left + 3 + caretX - scroll;
        p.fill(RECT{cx, ty, cx + 1, ty + lh}, pal.editText);
    }
}

// The box of a combo or list box, with a thick frame when focused.
RECT listBox(const ControlPaint& cp, bool combo) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    RECT box = combo ? RECT{r.left, r.top, r.right, r.top + std::max(lh + 6, 21)} : r;
    COLORREF face = enabled ? pal.editFace : pal.face;
    p.fill(box, face);
    if (c.focused)
        frame2(p, box, markColour(pal.defaultBorder, face, pal.face));
    else
        p.frame(box, pal.border);
    return box;
}

void paintCombo(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    RECT box = listBox(cp, true);
    int edge = c.focused ? 2 : 1;
    std::u16string sel = c.cursel >= 0 && c.cursel < static_cast<int>(c.items.size()) ? c.items[c.cursel] : u"";
    RECT arrow{box.right - 16 - edge, box.top + edge, box.right - edge, box.bottom - edge};
    p.fill(arrow, pal.buttonFace);
    p.text(arrow.left + 4, box.top + (box.bottom - box.top - lh) / 2, u"\u25BE", f, text, arrow);
    p.text(box.left + 4, box.top + (box.bottom - box.top - lh) / 2, sel, f, text,
           RECT{box.left + edge, box.top + edge, arrow.left, box.bottom - edge});
}

void paintListBox(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    RECT box = listBox(cp, false);
    int edge = c.focused ? 2 : 1;
    int rows = std::max(1, static_cast<int>(r.bottom - r.top) / lh);
    for (int i = 0; i < rows && i < static_cast<int>(c.items.size()); ++i) {
        RECT row{box.left + edge, box.top + 1 + i * lh, box.right - edge, box.top + 1 + (i + 1) * lh};
        if (i == c.cursel) p.fill(row, pal.defaultBorder);
        // The chosen entry's fill meets the box's frame: the focus is marked on the entry too.
        if (i == c.cursel && c.focused)
            p.frame(inset(row, 1), markColour(RGB(255, 255, 255), pal.defaultBorder, pal.defaultBorder));
        p.text(row.left + 2, row.top, c.items[i], f, i == c.cursel ? RGB(255, 255, 255) : text, row);
    }
}

void paintProgress(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    p.fill(r, RGB(230, 230, 230));
    p.frame(r, pal.border);
    int span = std::max(1, c.rangeMax - c.rangeMin);
    int inner = r.right - r.left - 2;
    int filled = std::clamp((c.pos - c.rangeMin) * inner / span, 0, inner);
    p.fill(RECT{r.left + 1, r.top + 1, r.left + 1 + filled, r.bottom - 1}, pal.progress);
}

// A list view in report form: the column headers, then a line of cells per row; the focused one has a thick frame.
void paintListView(const ControlPaint& cp) {
    auto& [p, c, pal, r, f, lh, enabled, text, label] = cp;
    p.fill(r, pal.editFace);
    if (c.focused)
        frame2(p, r, markColour(pal.defaultBorder, pal.editFace, pal.face));
    else
        p.frame(r, pal.border);
    int edge = c.focused ? 2 : 1;
    int x = r.left + edge;
    RECT head{r.left + edge, r.top + edge, r.right - edge, r.top + edge + lh + 4};
    p.fill(head, pal.buttonFace);
    std::vector<int> xs;
    for (const auto& col : c.columns) {
        xs.push_back(x);
        p.text(x + 4, head.top + 2, col.text, f, text,
               RECT{x, head.top, std::min<LONG>(x + col.width, head.right), head.bottom});
        x += col.width;
    }
    int y = head.bottom + 1;
    for (const auto& row : c.rows) {
        if (y + lh > r.bottom - (edge - 1)) break;
        for (size_t i = 0; i < row.cells.size() && i < xs.size(); ++i)
            p.text(xs[i] + 4, y, row.cells[i], f, text,
                   RECT{xs[i], y, std::min<LONG>(xs[i] + c.columns[i].width, r.right - edge), y + lh});
        y += lh + 2;
    }
}

void paintAnimation(const ControlPaint& cp) { cp.p.frame(cp.r, cp.pal.border); }

const GuiControlKind kPainted[] = {
    {Kind::Button, paintButton},
    {Kind::Static, paintStatic},
    {Kind::Edit, paintEdit},
    {Kind::Combo, paintCombo},
    {Kind::ListBox, paintListBox},
    {Kind::Progress, paintProgress},
    {Kind::ListView, paintListView},
    {Kind::Animate, paintAnimation},
    // A plain window or a dialog inside the window is its children; the common controls nothing here drives are
    // not drawn.
    {Kind::Window, nullptr},
    {Kind::Dialog, nullptr},
    {Kind::Generic, nullptr},
};

}  // namespace

void paintControl(Painter& p, const ControlView& c, const Palette& pal, const RECT& r) {
    auto row = std::find_if(std::begin(kPainted), std::end(kPainted),
                            [&](const GuiControlKind& k) { return k.kind == c.kind; });
    if (row == std::end(kPainted) || !row->paint) return;
    PaintFont f = paintFont(c.font);
    bool enabled = (c.style & WS_DISABLED) == 0;
    ControlPaint cp{p,
                    c,
                    pal,
                    r,
                    f,
                    p.lineHeight(f),
                    enabled,
                    enabled ? pal.text : readableDisabled(pal, pal.face),
                    stripMnemonics(c.text)};
    row->paint(cp);
}

}  // namespace vantu::ui::gui
