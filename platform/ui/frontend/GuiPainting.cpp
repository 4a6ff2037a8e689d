#include "platform/ui/frontend/GuiPainting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/skin/SkinManager.h"
#include "platform/ui/wm/GdiObjects.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace vantu::ui::gui {

namespace {

std::optional<vantu::skin::PngImage> resourceImage(const std::string& name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    for (const char* type : {"bitmap", "icon"}) {
        if (auto r = findResource(type, name.substr(1))) return vantu::skin::readPng(r->data, r->size);
    }
    return std::nullopt;
}

RECT offset(RECT r, int dx, int dy) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    return r;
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
    constexpr double kLegible = 3.0;
    COLORREF c = pal.disabled;
    for (int step = 1; step <= 10 && contrast(c, face) < kLegible; ++step) {
        auto mix = [&](int from, int to) { return from + (to - from) * step / 10; };
        c = RGB(mix(GetRValue(pal.disabled), GetRValue(pal.text)), mix(GetGValue(pal.disabled), GetGValue(pal.text)),
                mix(GetBValue(pal.disabled), GetBValue(pal.text)));
    }
    return c;
}

// The line cut to the width with "..." at its end, as DT_END_ELLIPSIS draws a line too long for its box.
std::u16string endEllipsis(Painter& p, const PaintFont& f, std::u16string line, int width) {
    if (p.measure(line, f) <= width) return line;
    while (!line.empty() && p.measure(line + u"...", f) > width) line.pop_back();
    return line + u"...";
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

// The part of an image from (x, y), w x h pixels.
vantu::skin::PngImage crop(const vantu::skin::PngImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    vantu::skin::PngImage part;
    part.width = w, part.height = h;
    for (uint32_t row = y; row < y + h; ++row) {
        auto from = img.rgba.begin() + (static_cast<size_t>(row) * img.width + x) * 4;
        part.rgba.insert(part.rgba.end(), from, from + static_cast<ptrdiff_t>(w) * 4);
    }
    return part;
}

// An image stretched over the rectangle with its outer `margin` pixels kept as they are: corners at their size,
// edges stretched along, the middle both ways (how a skin's frame image makes a window border of any size).
void ninePatch(Painter& p, const RECT& r, const vantu::skin::PngImage& img, int margin) {
    auto m = static_cast<uint32_t>(margin);
    if (img.width <= 2 * m || img.height <= 2 * m) {
        p.image(r, img);
        return;
    }
    uint32_t xs[] = {0, m, img.width - m}, ws[] = {m, img.width - 2 * m, m};
    uint32_t ys[] = {0, m, img.height - m}, hs[] = {m, img.height - 2 * m, m};
    LONG left[] = {r.left, r.left + margin, r.right - margin}, right[] = {r.left + margin, r.right - margin, r.right};
    LONG top[] = {r.top, r.top + margin, r.bottom - margin}, bottom[] = {r.top + margin, r.bottom - margin, r.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (right[col] > left[col] && bottom[row] > top[row])
                p.image(RECT{left[col], top[row], right[col], bottom[row]},
                        crop(img, xs[col], ys[row], ws[col], hs[row]));
}

}  // namespace

Palette paletteNow() {
    Palette pal;
    if (auto c = vantu::skin::SkinManager::instance().colours()) {
        pal.face = c->dialogFace, pal.text = c->dialogText, pal.captionFace = c->captionFace;
        pal.captionText = c->captionText, pal.buttonFace = c->buttonFace, pal.buttonText = c->buttonText;
        pal.focusFace = c->focusFace, pal.focusText = c->focusText, pal.editFace = c->editFace;
        pal.editText = c->editText, pal.progress = c->progress, pal.disabled = c->disabled;
    }
    return pal;
}

PaintFont paintFont(const LOGFONTW& lf) {
    PaintFont f;
    int h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    f.pixelHeight = h == 0 ? 11 : h;
    f.bold = lf.lfWeight >= 600;
    f.underline = lf.lfUnderline != 0;
    return f;
}

std::vector<std::u16string> wrapLines(Painter& p, const PaintFont& font, std::u16string_view text, int width,
                                      bool wrap) {
    std::vector<std::u16string> out;
    std::u16string line;
    auto pushParagraph = [&](std::u16string_view para) {
        if (!wrap || width <= 0) {
            out.emplace_back(para);
            return;
        }
        line.clear();
        size_t i = 0;
        while (i < para.size()) {
            // The next piece: a word with its trailing blank, or one wide character.
            size_t j = i;
            if (para[i] >= 0x2E80) {
                j = i + 1;
            } else {
                while (j < para.size() && para[j] != u' ' && para[j] < 0x2E80) ++j;
                while (j < para.size() && para[j] == u' ') ++j;
            }
            std::u16string piece(para.substr(i, j - i));
            std::u16string trial = line + piece;
            std::u16string trimmed = trial;
            while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
            if (!line.empty() && p.measure(trimmed, font) > width) {
                while (!line.empty() && line.back() == u' ') line.pop_back();
                out.push_back(line);
                line = piece;
            } else {
                line = trial;
            }
            i = j;
        }
        while (!line.empty() && line.back() == u' ') line.pop_back();
        out.push_back(line);
    };
    size_t start = 0;
    while (true) {
        size_t nl = text.find(u'\n', start);
        std::u16string_view para =
            text.substr(start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - start);
        if (!para.empty() && para.back() == u'\r') para.remove_suffix(1);
        pushParagraph(para);
        if (nl == std::u16string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

void paintWindow(Painter& p, const WindowView& v, const Palette& pal, const std::vector<PaintRecord>& records,
                 bool framed) {
    int w = v.rect.right - v.rect.left, h = v.rect.bottom - v.rect.top;
    int ox = 0, oy = 0;
    auto& skin = vantu::skin::SkinManager::instance();
    if (framed) {
        RECT whole{0, 0, w + 2 * kBorder, h + kCaptionHeight + 2 * kBorder};
        p.fill(whole, pal.border);
        if (skin.applyOptions() & vantu::skin::SkinManager::kApplyFrame)
            if (auto frame = skin.image("Frame")) ninePatch(p, whole, *frame, kBorder);
        RECT cap{kBorder, kBorder, w + kBorder, kCaptionHeight + kBorder};
        p.fill(cap, pal.captionFace);
        if (auto header = skin.image("Header")) p.image(cap, *header);
        PaintFont cf{12, true, false};
        p.text(cap.left + 6, cap.top + (kCaptionHeight - p.lineHeight(cf)) / 2, v.caption, cf, pal.captionText,
               RECT{cap.left, cap.top, cap.right - 26, cap.bottom});
        if (v.closeBox()) {
            RECT box{cap.right - 22, cap.top + 3, cap.right - 4, cap.bottom - 3};
            p.fill(box, RGB(196, 43, 28));
            PaintFont xf{12, true, false};
            p.text(box.left + (box.right - box.left - p.measure(u"x", xf)) / 2, box.top, u"x", xf, RGB(255, 255, 255),
                   box);
        }
        ox = kBorder, oy = kCaptionHeight + kBorder;
    }
    RECT client{ox, oy, ox + w, oy + h};
    p.fill(client, pal.face);
    for (const auto& c : v.controls) {
        RECT r = offset(c.rect, ox, oy);
        PaintFont f = paintFont(c.font);
        bool enabled = (c.style & WS_DISABLED) == 0;
        COLORREF text = enabled ? pal.text : readableDisabled(pal, pal.face);
        std::u16string label = stripMnemonics(c.text);
        int lh = p.lineHeight(f);
        switch (c.kind) {
            case Kind::Button:
                if (isPush(c) && !enabled) {
                    // Flat on the dialog's face with greyed text: no skin image, no default or focus marks.
                    p.fill(r, pal.face);
                    p.frame(r, readableDisabled(pal, pal.face));
                    int tw = p.measure(label, f);
                    p.text(r.left + (r.right - r.left - tw) / 2, r.top + (r.bottom - r.top - lh) / 2, label, f, text,
                           inset(r, 2));
                } else if (isPush(c)) {
                    bool isDefault = (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                    p.fill(r, c.focused ? pal.focusFace : pal.buttonFace);
                    if (auto img = skin.image("Button")) p.image(inset(r, 1), *img);
                    p.frame(r, isDefault ? pal.defaultBorder : pal.border);
                    if (isDefault) p.frame(inset(r, 1), pal.defaultBorder);
                    if (c.focused) p.frame(inset(r, 3), pal.text);
                    int tw = p.measure(label, f);
                    p.text(r.left + (r.right - r.left - tw) / 2, r.top + (r.bottom - r.top - lh) / 2, label, f,
                           pal.buttonText, inset(r, 2));
                } else if (isGroup(c)) {
                    p.frame(RECT{r.left, r.top + lh / 2, r.right, r.bottom}, pal.border);
                    int tw = p.measure(label, f);
                    p.fill(RECT{r.left + 6, r.top, r.left + 10 + tw, r.top + lh}, pal.face);
                    p.text(r.left + 8, r.top, label, f, text, r);
                } else {
                    int box = std::min(13, static_cast<int>(r.bottom - r.top));
                    RECT b{r.left, r.top + (r.bottom - r.top - box) / 2, r.left + box,
                           r.top + (r.bottom - r.top - box) / 2 + box};
                    if (isRadio(c)) {
                        // A round mark, a dot inside when chosen.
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
                        p.frame(RECT{tr.left - 1, r.top, std::min<LONG>(r.right, tr.left + p.measure(label, f) + 2),
                                     r.bottom},
                                pal.text);
                }
                break;
            case Kind::Static: {
                DWORD type = c.style & SS_TYPEMASK;
                if (type == SS_ICON) {
                    drawIcon(p, RECT{r.left, r.top, r.left + 32, r.top + 32}, c.image);
                } else if (type == SS_BITMAP) {
                    if (auto img = resourceImage(c.image)) {
                        RECT ir{r.left, r.top, r.left + static_cast<LONG>(img->width),
                                r.top + static_cast<LONG>(img->height)};
                        p.image(ir, *img);
                    }
                } else if (type == SS_ETCHEDHORZ) {
                    p.fill(RECT{r.left, r.top, r.right, r.top + 1}, pal.border);
                    p.fill(RECT{r.left, r.top + 1, r.right, r.top + 2}, RGB(255, 255, 255));
                } else {
                    auto lines = wrapLines(p, f, label, r.right - r.left, true);
                    int y = r.top;
                    for (const auto& line : lines) {
                        int tw = p.measure(line, f);
                        int x = type == SS_CENTER  ? r.left + (r.right - r.left - tw) / 2
                                : type == SS_RIGHT ? r.right - tw
                                                   : r.left;
                        p.text(x, y, line, f, text, r);
                        y += lh;
                        if (y >= r.bottom) break;
                    }
                }
                break;
            }
            case Kind::Edit: {
                p.fill(r, enabled ? pal.editFace : pal.face);
                p.frame(r, c.focused ? pal.defaultBorder : pal.border);
                std::u16string shown = (c.style & kPasswordStyle) ? std::u16string(c.text.size(), u'*') : c.text;
                int ty = r.top + (r.bottom - r.top - lh) / 2;
                // A text longer than the box scrolls so that the caret stays in view.
                size_t caret = c.caret < 0 ? shown.size() : std::min(static_cast<size_t>(c.caret), shown.size());
                int caretX = p.measure(std::u16string_view(shown).substr(0, caret), f);
                int inner = std::max(1, static_cast<int>(r.right - r.left) - 7);
                int scroll = std::max(0, caretX - inner);
                p.text(r.left + 3 - scroll, ty, shown, f, enabled ? pal.editText : text, inset(r, 1));
                if (c.focused) {
                    int cx = r.left + 3 + caretX - scroll;
                    p.fill(RECT{cx, ty, cx + 1, ty + lh}, pal.editText);
                }
                break;
            }
            case Kind::Combo:
            case Kind::ListBox: {
                int rows = c.kind == Kind::Combo ? 1 : std::max(1, static_cast<int>(r.bottom - r.top) / lh);
                RECT box = c.kind == Kind::Combo ? RECT{r.left, r.top, r.right, r.top + std::max(lh + 6, 21)} : r;
                p.fill(box, enabled ? pal.editFace : pal.face);
                p.frame(box, c.focused ? pal.defaultBorder : pal.border);
                if (c.kind == Kind::Combo) {
                    std::u16string sel =
                        c.cursel >= 0 && c.cursel < static_cast<int>(c.items.size()) ? c.items[c.cursel] : u"";
                    RECT arrow{box.right - 17, box.top + 1, box.right - 1, box.bottom - 1};
                    p.fill(arrow, pal.buttonFace);
                    p.text(arrow.left + 4, box.top + (box.bottom - box.top - lh) / 2, u"\u25BE", f, text, arrow);
                    p.text(box.left + 4, box.top + (box.bottom - box.top - lh) / 2, sel, f, text,
                           RECT{box.left + 1, box.top + 1, arrow.left, box.bottom - 1});
                } else {
                    for (int i = 0; i < rows && i < static_cast<int>(c.items.size()); ++i) {
                        RECT row{box.left + 1, box.top + 1 + i * lh, box.right - 1, box.top + 1 + (i + 1) * lh};
                        if (i == c.cursel) p.fill(row, pal.defaultBorder);
                        p.text(row.left + 2, row.top, c.items[i], f, i == c.cursel ? RGB(255, 255, 255) : text, row);
                    }
                }
                break;
            }
            case Kind::Progress: {
                p.fill(r, RGB(230, 230, 230));
                p.frame(r, pal.border);
                int span = std::max(1, c.rangeMax - c.rangeMin);
                int inner = r.right - r.left - 2;
                int filled = std::clamp((c.pos - c.rangeMin) * inner / span, 0, inner);
                p.fill(RECT{r.left + 1, r.top + 1, r.left + 1 + filled, r.bottom - 1}, pal.progress);
                break;
            }
            case Kind::ListView: {
                p.fill(r, pal.editFace);
                p.frame(r, pal.border);
                int x = r.left + 1;
                RECT head{r.left + 1, r.top + 1, r.right - 1, r.top + 1 + lh + 4};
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
                    if (y + lh > r.bottom) break;
                    for (size_t i = 0; i < row.cells.size() && i < xs.size(); ++i)
                        p.text(xs[i] + 4, y, row.cells[i], f, text,
                               RECT{xs[i], y, std::min<LONG>(xs[i] + c.columns[i].width, r.right - 1), y + lh});
                    y += lh + 2;
                }
                break;
            }
            case Kind::Animate:
                p.frame(r, pal.border);
                break;
            default:
                break;
        }
    }
    // What the window drew itself (the status box): fills, frames and DrawText with the device context's font,
    // colours and alignment, in the order drawn.
    for (const auto& rec : records) {
        RECT r = offset(rec.rect, ox, oy);
        if (rec.op == PaintRecord::Op::Fill) {
            p.fill(r, rec.colour);
            continue;
        }
        if (rec.op == PaintRecord::Op::Frame) {
            p.frame(r, rec.colour);
            continue;
        }
        PaintFont f = paintFont(rec.font);
        int lh = p.lineHeight(f);
        bool single = rec.format & DT_SINGLELINE;
        auto lines = wrapLines(p, f, rec.text, r.right - r.left, !single && (rec.format & DT_WORDBREAK));
        if (single && lines.size() > 1) lines.resize(1);
        if (rec.format & DT_END_ELLIPSIS)
            for (auto& line : lines) line = endEllipsis(p, f, line, r.right - r.left);
        int height = lh * static_cast<int>(lines.size());
        int y = r.top;
        if (single && (rec.format & DT_VCENTER)) y = r.top + (r.bottom - r.top - height) / 2;
        if (single && (rec.format & DT_BOTTOM)) y = r.bottom - height;
        for (const auto& line : lines) {
            int tw = p.measure(line, f);
            int x = (rec.format & DT_CENTER)  ? r.left + (r.right - r.left - tw) / 2
                    : (rec.format & DT_RIGHT) ? r.right - tw
                                              : r.left;
            if (rec.bkMode == OPAQUE) p.fill(RECT{x, y, x + tw, y + lh}, rec.bkColour);
            p.text(x, y, line, f, rec.colour, r);
            y += lh;
        }
    }
}

void paintList(Painter& p, const ControlView& combo, const Palette& pal, int top, int rows, int hot, int rowHeight,
               int width, int height) {
    PaintFont f = paintFont(combo.font);
    RECT all{0, 0, width, height};
    p.fill(all, pal.editFace);
    p.frame(all, pal.border);
    // A list longer than its window has a scroll bar: the track, and the thumb where the shown rows are.
    int count = static_cast<int>(combo.items.size());
    int right = width - 1;
    if (rows < count) {
        constexpr int kBarWidth = 10;
        right = width - 1 - kBarWidth;
        RECT track{right, 1, width - 1, height - 1};
        p.fill(track, pal.face);
        int span = track.bottom - track.top;
        int thumbTop = track.top + span * top / count, thumbBottom = track.top + span * (top + rows) / count;
        p.fill(RECT{track.left + 1, thumbTop, track.right - 1, std::max(thumbBottom, thumbTop + 6)}, pal.border);
    }
    for (int i = 0; i < rows; ++i) {
        int item = top + i;
        RECT row{1, 1 + i * rowHeight, right, 1 + (i + 1) * rowHeight};
        if (item == hot) p.fill(row, pal.defaultBorder);
        p.text(row.left + 3, row.top + 1, combo.items[static_cast<size_t>(item)], f,
               item == hot ? RGB(255, 255, 255) : pal.editText, row);
    }
}

}  // namespace vantu::ui::gui
