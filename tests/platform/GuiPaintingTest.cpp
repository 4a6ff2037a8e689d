// How the X11 front end paints controls, seen through a painter that records its calls with a fixed metric (7 pixels
// a character, 13 a line): what a disabled button, a radio button, an edit with its caret, a text cut with an end
// ellipsis and a long open list look like.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/frontend/GuiPainting.h"

namespace {

using vantu::ui::PaintFont;
using vantu::ui::PaintRecord;
using vantu::ui::gui::ControlView;
using vantu::ui::gui::Palette;
using vantu::ui::gui::WindowView;

struct Call {
    enum Kind { Fill, Frame, Ellipse, Text, Image } kind;
    RECT rect{};
    COLORREF colour = 0;
    std::u16string text;
    bool filled = false;
};

class RecordingPainter : public vantu::ui::Painter {
public:
    void fill(const RECT& r, COLORREF c) override { calls.push_back({Call::Fill, r, c, {}, true}); }
    void frame(const RECT& r, COLORREF c) override { calls.push_back({Call::Frame, r, c, {}, false}); }
    void ellipse(const RECT& r, COLORREF c, bool filled) override {
        calls.push_back({Call::Ellipse, r, c, {}, filled});
    }
    void text(int x, int y, std::u16string_view t, const PaintFont&, COLORREF c, const RECT& clip) override {
        Call call{Call::Text, RECT{x, y, x + measure(t, {}), y + 13}, c, std::u16string(t), false};
        call.rect.right = std::min<LONG>(call.rect.right, clip.right);
        calls.push_back(call);
        clips.push_back(clip);
    }
    void image(const RECT& r, const vantu::skin::PngImage&) override {
        calls.push_back({Call::Image, r, 0, {}, false});
    }
    int measure(std::u16string_view t, const PaintFont&) override { return 7 * static_cast<int>(t.size()); }
    int lineHeight(const PaintFont&) override { return 13; }

    std::vector<Call> within(const RECT& r) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.rect.left >= r.left && c.rect.top >= r.top && c.rect.right <= r.right && c.rect.bottom <= r.bottom)
                out.push_back(c);
        return out;
    }
    std::vector<Call> calls;
    std::vector<RECT> clips;
};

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

WindowView windowWith(const ControlView& c) {
    WindowView v;
    v.rect = RECT{0, 0, 400, 200};
    v.controls.push_back(c);
    return v;
}

ControlView control(vantu::ui::Kind kind, DWORD style, const std::u16string& text, RECT rect) {
    ControlView c;
    c.kind = kind;
    c.style = WS_VISIBLE | style;
    c.text = text;
    c.rect = rect;
    c.id = 1;
    return c;
}

// The skin colours under which a disabled button was hardly readable: its text colour on the button's own face.
Palette bluePalette() {
    Palette p;
    p.face = RGB(224, 232, 244), p.text = RGB(16, 24, 40), p.buttonFace = RGB(96, 128, 176);
    p.buttonText = RGB(255, 255, 255), p.disabled = RGB(128, 136, 150);
    return p;
}

TEST(GuiPaintingTest, ADisabledButtonReadsAsDisabledAndNeverAsTheFocusedDefault) {
    for (const Palette& pal : {Palette{}, bluePalette()}) {
        RECT r{100, 100, 189, 124};
        ControlView next = control(vantu::ui::Kind::Button, BS_DEFPUSHBUTTON | WS_DISABLED, u"Next >", r);
        next.focused = true;
        RecordingPainter p;
        paintWindow(p, windowWith(next), pal, {}, false);
        auto calls = p.within(r);
        COLORREF background = 0;
        bool haveBackground = false;
        for (const Call& c : calls) {
            // Neither the default button's frame nor the focus frame.
            EXPECT_FALSE(c.kind == Call::Frame && c.colour == pal.defaultBorder);
            EXPECT_FALSE(c.kind == Call::Frame && c.colour == pal.text);
            EXPECT_NE(c.kind, Call::Image);  // the skin's button image marks an enabled button
            if (c.kind == Call::Fill && c.rect.left == r.left && c.rect.right == r.right)
                background = c.colour, haveBackground = true;
        }
        ASSERT_TRUE(haveBackground);
        EXPECT_EQ(background, pal.face);  // flat on the dialog, not an enabled button's face
        bool label = false;
        for (const Call& c : calls)
            if (c.kind == Call::Text && c.text == u"Next >") {
                label = true;
                EXPECT_GE(contrast(c.colour, background), 3.0);
                EXPECT_NE(c.colour, pal.text);  // greyed
            }
        EXPECT_TRUE(label);
    }
}

TEST(GuiPaintingTest, RadioButtonsAreRoundAndCheckBoxesSquare) {
    struct Row {
        DWORD style;
        bool round;
    };
    for (Row row : {Row{BS_AUTORADIOBUTTON, true}, Row{BS_RADIOBUTTON, true}, Row{BS_AUTOCHECKBOX, false}}) {
        ControlView c = control(vantu::ui::Kind::Button, row.style, u"Install", RECT{20, 140, 220, 155});
        c.check = BST_CHECKED;
        RecordingPainter p;
        paintWindow(p, windowWith(c), Palette{}, {}, false);
        int ellipses = 0, markFills = 0;
        for (const Call& call : p.calls) {
            if (call.kind == Call::Ellipse) ++ellipses;
            if (call.kind == Call::Fill && call.rect.right <= 20 + 13 && call.rect.left >= 20) ++markFills;
        }
        if (row.round) {
            EXPECT_GE(ellipses, 3) << "outline, face and the dot of a chosen radio button";
            EXPECT_EQ(markFills, 0);
        } else {
            EXPECT_EQ(ellipses, 0);
            EXPECT_GE(markFills, 2);
        }
    }
}

TEST(GuiPaintingTest, AnEditScrollsToShowItsCaret) {
    RECT box{10, 10, 110, 30};  // room for about 13 characters
    std::u16string path = u"C:\\Program Files\\oBRI\\Client\\Recordings";
    struct Row {
        int caret;
        bool startShown;  // the text's first character in the box
    };
    for (Row row : {Row{static_cast<int>(path.size()), false}, Row{0, true}, Row{20, false}}) {
        ControlView edit = control(vantu::ui::Kind::Edit, WS_TABSTOP, path, box);
        edit.focused = true;
        edit.caret = row.caret;
        RecordingPainter p;
        paintWindow(p, windowWith(edit), Palette{}, {}, false);
        const Call* text = nullptr;
        const Call* caret = nullptr;
        for (const Call& c : p.calls) {
            if (c.kind == Call::Text && c.text == path) text = &c;
            if (c.kind == Call::Fill && c.rect.right - c.rect.left == 1) caret = &c;
        }
        ASSERT_TRUE(text && caret) << row.caret;
        EXPECT_EQ(text->rect.left >= box.left, row.startShown) << row.caret;
        // The caret stands in the box, where its character is drawn.
        EXPECT_GT(caret->rect.left, box.left) << row.caret;
        EXPECT_LT(caret->rect.left, box.right) << row.caret;
        EXPECT_EQ(caret->rect.left, text->rect.left + 7 * row.caret) << row.caret;
    }
}

TEST(GuiPaintingTest, EndEllipsisCutsALineTooLongForItsBox) {
    ControlView none = control(vantu::ui::Kind::Static, 0, u"", RECT{0, 0, 1, 1});
    struct Row {
        UINT format;
        std::u16string want;
    };
    const std::u16string text = u"Installing .NET Framework 3.5 SP1";
    for (const Row& row : {Row{DT_SINGLELINE | DT_END_ELLIPSIS, u"Installing ..."}, Row{DT_SINGLELINE, text}}) {
        PaintRecord rec;
        rec.op = PaintRecord::Op::Text;
        rec.rect = RECT{0, 0, 100, 20};  // 14 characters
        rec.text = text;
        rec.format = row.format;
        RecordingPainter p;
        paintWindow(p, windowWith(none), Palette{}, {rec}, false);
        std::u16string drawn;
        for (const Call& c : p.calls)
            if (c.kind == Call::Text && !c.text.empty()) drawn = c.text;
        EXPECT_EQ(drawn, row.want);
        if (row.format & DT_END_ELLIPSIS) {
            EXPECT_LE(7 * static_cast<int>(drawn.size()), 100);
        }
    }
}

// Wrapped lines keep closing punctuation, narrow or full-width, with what it closes; the painter measures 7 pixels a
// character.
TEST(GuiPaintingTest, WrappedLinesNeverBeginWithClosingPunctuation) {
    struct Row {
        std::u16string text;
        int width;
        std::vector<std::u16string> want;
    };
    const Row rows[] = {
        {u"\u30D5\u30A9\u30EB\u30C0\u30FC:", 35, {u"\u30D5\u30A9\u30EB", u"\u30C0\u30FC:"}},
        {u"\u30D5\u30A9\u30EB\u30C0\u3002", 28, {u"\u30D5\u30A9\u30EB", u"\u30C0\u3002"}},
        {u"Dossier : C", 56, {u"Dossier :", u"C"}},
        {u"Dossier : C", 77, {u"Dossier : C"}},
    };
    RecordingPainter p;
    for (const Row& row : rows) {
        SCOPED_TRACE(vantu::ui::toUtf8(row.text) + " in " + std::to_string(row.width));
        EXPECT_EQ(vantu::ui::gui::wrapLines(p, PaintFont{}, row.text, row.width, true), row.want);
    }
}

TEST(GuiPaintingTest, AnOpenListLongerThanItsWindowHasAScrollBar) {
    ControlView combo = control(vantu::ui::Kind::Combo, CBS_DROPDOWNLIST, u"", RECT{0, 0, 200, 150});
    for (int i = 0; i < 15; ++i)
        combo.items.push_back(u"Language " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    struct Row {
        int top, rows;
        bool bar;
    };
    for (Row row : {Row{0, 11, true}, Row{4, 11, true}, Row{0, 15, false}}) {
        RecordingPainter p;
        int height = row.rows * 15 + 2;
        paintList(p, combo, Palette{}, row.top, row.rows, row.top, 15, 200, height);
        // The thumb: a fill in the right-hand strip, as tall as the shown share of the list, where it is.
        const Call* thumb = nullptr;
        for (const Call& c : p.calls)
            if (c.kind == Call::Fill && c.rect.left >= 185 && c.rect.right <= 199 && c.colour == Palette{}.border)
                thumb = &c;
        EXPECT_EQ(thumb != nullptr, row.bar) << row.top;
        if (thumb) {
            EXPECT_NEAR(thumb->rect.top, 1 + (height - 2) * row.top / 15, 1);
            EXPECT_NEAR(thumb->rect.bottom - thumb->rect.top, (height - 2) * row.rows / 15, 1);
        }
        // Entries never run under the bar.
        for (const Call& c : p.calls) {
            if (c.kind == Call::Text && row.bar) {
                EXPECT_LE(c.rect.right, 189);
            }
        }
    }
}

// The painted window as pixels: fills, frames and ellipses (as their boxes) in the order drawn. Text and images leave
// none, so what differs between two paints of a control is the marks around them.
class RasterPainter : public RecordingPainter {
public:
    static constexpr int kWidth = 400, kHeight = 200;
    RasterPainter() : pixels(kWidth * kHeight, RGB(0, 0, 0)) {}
    void fill(const RECT& r, COLORREF c) override { put(r, c, true); }
    void frame(const RECT& r, COLORREF c) override { put(r, c, false); }
    void ellipse(const RECT& r, COLORREF c, bool filled) override { put(r, c, filled); }
    std::vector<COLORREF> pixels;

private:
    void put(const RECT& r, COLORREF c, bool filled) {
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, kHeight); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, kWidth); ++x)
                if (filled || x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1)
                    pixels[static_cast<size_t>(y) * kWidth + x] = c;
    }
};

// A skin whose buttons are a strong colour under white text, with a white focused face.
Palette orangePalette() {
    Palette p;
    p.face = RGB(240, 236, 228), p.text = RGB(30, 30, 30), p.buttonFace = RGB(200, 120, 40);
    p.buttonText = RGB(255, 255, 255), p.focusFace = RGB(255, 255, 255), p.disabled = RGB(150, 150, 150);
    return p;
}

// The focus is seen on every kind of control that takes it: the pixels whose colour changes by at least 3:1 when
// it gets the focus make at least three quarters of a one-pixel ring around what is marked (a button's label, a
// box's edge), whatever the palette.
TEST(GuiPaintingTest, AFocusedControlOfEveryKindWearsAMarkThatReadsAgainstItsSurroundings) {
    using vantu::ui::Kind;
    struct Row {
        const char* name;
        Kind kind;
        DWORD style;
        std::u16string text;
        RECT rect;
        int markedWidth, markedHeight;  // the label's box (7 pixels a character, 13 a line) or the control's box
    };
    const Row rows[] = {
        {"push button", Kind::Button, BS_PUSHBUTTON | WS_TABSTOP, u"< &Back", {100, 100, 189, 124}, 42, 13},
        {"default push button", Kind::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, u"&Next >", {100, 100, 189, 124}, 42, 13},
        {"check box", Kind::Button, BS_AUTOCHECKBOX | WS_TABSTOP, u"Install", {20, 140, 220, 155}, 49, 13},
        {"radio button", Kind::Button, BS_AUTORADIOBUTTON | WS_TABSTOP, u"Repair", {20, 140, 220, 155}, 42, 13},
        {"edit", Kind::Edit, WS_TABSTOP, u"C:\\oBRI", {10, 10, 110, 30}, 100, 20},
        {"combo box", Kind::Combo, CBS_DROPDOWNLIST | WS_TABSTOP, u"", {10, 10, 210, 110}, 200, 21},
        {"list box", Kind::ListBox, WS_TABSTOP, u"", {10, 10, 160, 70}, 150, 60},
        {"list view", Kind::ListView, WS_TABSTOP, u"", {10, 10, 210, 90}, 200, 80},
    };
    for (const Palette& pal : {Palette{}, bluePalette(), orangePalette()}) {
        for (const Row& row : rows) {
            ControlView c = control(row.kind, row.style, row.text, row.rect);
            c.items = {u"English", u"Deutsch"};
            c.cursel = 0;
            c.columns = {{u"Volume", 80, 0}, {u"Disk Size", 90, 0}};
            c.rows = {{{u"C:", u"100.0GB"}, 0}};
            RasterPainter before, after;
            paintWindow(before, windowWith(c), pal, {}, false);
            c.focused = true;
            paintWindow(after, windowWith(c), pal, {}, false);
            int marked = 0;
            for (size_t i = 0; i < before.pixels.size(); ++i)
                if (contrast(before.pixels[i], after.pixels[i]) >= 3.0) ++marked;
            int ring = 2 * (row.markedWidth + row.markedHeight) - 4;
            EXPECT_GE(marked, ring * 3 / 4) << row.name << " on face " << std::hex << pal.face;
        }
    }
}

}  // namespace
