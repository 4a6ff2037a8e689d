/*
 * Turns a WindowView snapshot and the window's own paint records into Painter calls, and paints a
 * combo box's dropped list. paintWindow fills the outer frame and the caption bar when the front
 * end draws its own decorations. It then shifts every control and record by that frame's offset
 * and replays the fill, frame and text records in order. Text records go through paintFont,
 * wrapLines and endEllipsis, so the DT_ format flags lay out lines as DrawText would. Colours come
 * from paletteNow, which lays the current skin's colours over the Palette defaults.
 */
#include "platform/ui/frontend/GuiPainting.h"

#include <algorithm>

#include "platform/skin/SkinManager.h"
#include "platform/ui/frontend/GuiControlPainting.h"
#include "platform/ui/wm/TextMetric.h"

namespace vantu::ui::gui {

namespace {

// Returns a copy moved by (dx, dy). It carries window-client coordinates onto the painted surface,
// past the border and the caption bar.
RECT offset(RECT r, int dx, int dy) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    return r;
}

// The line cut to the width with "..." at its end, as DT_END_ELLIPSIS draws a line too long for its box.
std::u16string endEllipsis(Painter& p, const PaintFont& f, std::u16string line, int width) {
    // Text that already fits comes back untouched, so the ellipsis appears only when needed.
    if (p.measure(line, f) <= width) return line;
    while (!line.empty() && p.measure(line + u"...", f) > width) line.pop_back();
    // Characters are dropped from the end until the shortened text plus "..." fits. When every
    // character has been dropped, the result is "..." alone.
    return line + u"...";
}

// The part of an image from (x, y), w x h pixels.
vantu::skin::PngImage crop(const vantu::skin::PngImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    vantu::skin::PngImage part;
    part.width = w, part.height = h;
    // Copies row by row from the RGBA buffer at four bytes per pixel, starting each row at (row *
    // width + x) * 4. The caller keeps x + w and y + h within the image.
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
    // An image with no middle left after taking both margins is scaled over the whole rectangle
    // instead. That is a width or height of at most twice the margin: with margin 1, an image
    // needs at least 3x3 pixels.
    if (img.width <= 2 * m || img.height <= 2 * m) {
        p.image(r, img);
        return;
    }
    // Source column starts and widths. For a 10-pixel-wide image with margin 1, xs = {0, 1, 9} and
    // ws = {1, 8, 1}. Rows work the same way with ys and hs.
    uint32_t xs[] = {0, m, img.width - m}, ws[] = {m, img.width - 2 * m, m};
    uint32_t ys[] = {0, m, img.height - m}, hs[] = {m, img.height - 2 * m, m};
    // Matching destination columns: the outer two are `margin` wide and pinned to the rectangle's
    // edges, and the middle takes what remains. For left 0, right 100 and margin 1 they run {0, 1,
    // 99} to {1, 99, 100}.
    LONG left[] = {r.left, r.left + margin, r.right - margin}, right[] = {r.left + margin, r.right - margin, r.right};
    LONG top[] = {r.top, r.top + margin, r.bottom - margin}, bottom[] = {r.top + margin, r.bottom - margin, r.bottom};
    // A destination cell with no width or height is skipped. That happens when the rectangle is
    // smaller than twice the margin.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (right[col] > left[col] && bottom[row] > top[row])
                p.image(RECT{left[col], top[row], right[col], bottom[row]},
                        crop(img, xs[col], ys[row], ws[col], hs[row]));
}

}  // namespace

// Overwrites only the listed fields, and only when the skin supplies colours; border and
// defaultBorder always keep their defaults. When colours() yields nothing, the defaults come back
// as they are.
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

// A LOGFONT height may be negative or positive, and both are taken by magnitude; 0 becomes 11
// pixels. A weight of 600 or more counts as bold.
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
    // Breaks one paragraph. Pieces are appended while the line, trailing blanks ignored, still
    // fits; a piece that would overflow starts the next line. Without wrapping, or with no
    // positive width, the paragraph stays one line.
    auto pushParagraph = [&](std::u16string_view para) {
        if (!wrap || width <= 0) {
            out.emplace_back(para);
            return;
        }
        line.clear();
        size_t i = 0;
        while (i < para.size()) {
            // j is the end of the next piece starting at i, as wrapPieceEnd decides; the line is
            // only ever broken between pieces.
            const size_t j = vantu::ui::wrapPieceEnd(para, i);
            std::u16string piece(para.substr(i, j - i));
            std::u16string trial = line + piece;
            // Trailing blanks are not measured, so a line may keep spaces that would not fit
            // before they are trimmed off.
            std::u16string trimmed = trial;
            while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
            // A line that is still empty always takes its piece, even one wider than the box. A
            // long word is therefore never split, and the loop always advances.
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
        // Every paragraph yields at least one line, an empty one for an empty paragraph, so blank
        // lines in the text keep their height.
        out.push_back(line);
    };
    // Splits the text at each \n and drops a trailing \r. For example, u"a\r\n\nb" gives the
    // paragraphs "a", "" and "b".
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
    // w and h are the client size; the frame and caption are added around it, not taken from it.
    int w = v.rect.right - v.rect.left, h = v.rect.bottom - v.rect.top;
    int ox = 0, oy = 0;
    auto& skin = vantu::skin::SkinManager::instance();
    if (framed) {
        // The framed surface is the client plus kBorder on every side and kCaptionHeight on top. A
        // 300x200 client with border 1 and caption 22 gives 302x224.
        RECT whole{0, 0, w + 2 * kBorder, h + kCaptionHeight + 2 * kBorder};
        p.fill(whole, pal.border);
        // The skin's Frame image is nine-patched over the plain border fill only when the skin's
        // apply options include the frame. Its outer kBorder pixels keep their size.
        if (skin.applyOptions() & vantu::skin::SkinManager::kApplyFrame)
            if (auto frame = skin.image("Frame")) ninePatch(p, whole, *frame, kBorder);
        RECT cap{kBorder, kBorder, w + kBorder, kCaptionHeight + kBorder};
        p.fill(cap, pal.captionFace);
        if (auto header = skin.image("Header")) p.image(cap, *header);
        PaintFont cf{12, true, false};
        // The caption is centred vertically in the bar and clipped 26 pixels short of its right
        // end, which leaves room for the close box.
        p.text(cap.left + 6, cap.top + (kCaptionHeight - p.lineHeight(cf)) / 2, v.caption, cf, pal.captionText,
               RECT{cap.left, cap.top, cap.right - 26, cap.bottom});
        if (v.closeBox()) {
            // The close box is 18 pixels wide, ends 4 pixels before the caption's right end and is
            // inset 3 pixels top and bottom. Its "x" is centred only horizontally.
            RECT box{cap.right - 22, cap.top + 3, cap.right - 4, cap.bottom - 3};
            p.fill(box, RGB(196, 43, 28));
            PaintFont xf{12, true, false};
            p.text(box.left + (box.right - box.left - p.measure(u"x", xf)) / 2, box.top, u"x", xf, RGB(255, 255, 255),
                   box);
        }
        // Everything after this is drawn at this offset; unframed, the offset stays (0, 0).
        ox = kBorder, oy = kCaptionHeight + kBorder;
    }
    RECT client{ox, oy, ox + w, oy + h};
    p.fill(client, pal.face);
    // Controls are painted before the records, so whatever the window drew itself lands on top of
    // them.
    for (const auto& c : v.controls) paintControl(p, c, pal, offset(c.rect, ox, oy));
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
        // Wrapping happens only with DT_WORDBREAK and without DT_SINGLELINE. Each \n still starts
        // a line, and DT_SINGLELINE then keeps only the first.
        auto lines = wrapLines(p, f, rec.text, r.right - r.left, !single && (rec.format & DT_WORDBREAK));
        if (single && lines.size() > 1) lines.resize(1);
        // The ellipsis is applied to each line separately, after wrapping.
        if (rec.format & DT_END_ELLIPSIS)
            for (auto& line : lines) line = endEllipsis(p, f, line, r.right - r.left);
        int height = lh * static_cast<int>(lines.size());
        int y = r.top;
        if (single && (rec.format & DT_VCENTER)) y = r.top + (r.bottom - r.top - height) / 2;
        if (single && (rec.format & DT_BOTTOM)) y = r.bottom - height;
        for (const auto& line : lines) {
            int tw = p.measure(line, f);
            // DT_CENTER takes precedence over DT_RIGHT; with neither, the line starts at the left
            // edge.
            int x = (rec.format & DT_CENTER)  ? r.left + (r.right - r.left - tw) / 2
                    : (rec.format & DT_RIGHT) ? r.right - tw
                                              : r.left;
            // An OPAQUE background fills only each line's measured cell, not the whole box.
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
    // The right end of the rows. It moves left by the bar's width when a scroll bar is drawn.
    int right = width - 1;
    if (rows < count) {
        constexpr int kBarWidth = 10;
        right = width - 1 - kBarWidth;
        RECT track{right, 1, width - 1, height - 1};
        p.fill(track, pal.face);
        int span = track.bottom - track.top;
        // The thumb covers the shown rows' share of the track. With 20 items, 5 rows from top 10
        // and a 98-pixel track, it spans 49 to 73 pixels below the track top.
        int thumbTop = track.top + span * top / count, thumbBottom = track.top + span * (top + rows) / count;
        // Kept at least 6 pixels tall, so a long list still shows a visible thumb.
        p.fill(RECT{track.left + 1, thumbTop, track.right - 1, std::max(thumbBottom, thumbTop + 6)}, pal.border);
    }
    // Row i shows item top + i; the caller keeps top + rows within the items.
    for (int i = 0; i < rows; ++i) {
        int item = top + i;
        RECT row{1, 1 + i * rowHeight, right, 1 + (i + 1) * rowHeight};
        // The hot row gets the defaultBorder fill and white text; every other row uses editText.
        if (item == hot) p.fill(row, pal.defaultBorder);
        p.text(row.left + 3, row.top + 1, combo.items[static_cast<size_t>(item)], f,
               item == hot ? RGB(255, 255, 255) : pal.editText, row);
    }
}

}  // namespace vantu::ui::gui
