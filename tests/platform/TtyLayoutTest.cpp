// The terminal's layout of a row of push buttons, of texts on a page taller than the screen and of the key help, at
// the sizes where they no longer fit as the dialog places them; and where wrapped text breaks.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/frontend/TtyLayout.h"
#include "platform/ui/wm/TextMetric.h"
#include "platform/ui/wm/WindowManager.h"

namespace {

using vantu::ui::ControlSnapshot;
using vantu::ui::DialogSnapshot;

struct RowCase {
    const char* name;
    int cols;
    std::vector<std::u16string> captions;  // the last one is the default
    int pad;                               // blanks inside the brackets
    int lines;                             // lines the row takes
};

// A dialog 600 pixels wide (100 cells) with a sentence over a row of push buttons, each 90 pixels wide.
DialogSnapshot dialogWith(const std::vector<std::u16string>& captions) {
    DialogSnapshot d;
    d.rect = RECT{0, 0, 600, 130};
    ControlSnapshot text;
    text.role = "text";
    text.text = u"A question above the buttons.";
    text.rect = RECT{10, 10, 590, 40};
    d.controls.push_back(text);
    for (size_t i = 0; i < captions.size(); ++i) {
        ControlSnapshot b;
        b.id = static_cast<int>(i) + 1;
        b.role = "button";
        b.text = captions[i];
        b.isDefault = i + 1 == captions.size();
        b.focused = b.isDefault;
        int left = 590 - static_cast<int>(captions.size() - i) * 100;
        b.rect = RECT{left, 90, left + 90, 114};
        d.controls.push_back(b);
    }
    return d;
}

class TtyButtonRowLayout : public ::testing::TestWithParam<RowCase> {};

// Each caption whole in its label, the labels of a line apart by a blank and the focus mark's column, all inside
// the dialog, below the sentence, on as many lines as needed and no more.
TEST_P(TtyButtonRowLayout, EveryCaptionWholeBetweenItsBrackets) {
    const RowCase& c = GetParam();
    DialogSnapshot d = dialogWith(c.captions);
    auto l = vantu::ui::tty::layoutDialog(d, c.cols, 24);
    ASSERT_EQ(l.neededRows, 0);
    std::set<int> rows;
    for (size_t i = 1; i < d.controls.size(); ++i) {
        const auto& b = d.controls[i];
        const auto& cell = l.cells[i];
        std::u16string blank(static_cast<size_t>(c.pad), u' ');
        std::u16string brackets = b.isDefault ? u"[[" : u"[";
        std::u16string closing = b.isDefault ? u"]]" : u"]";
        EXPECT_EQ(vantu::ui::toUtf8(cell.label), vantu::ui::toUtf8(brackets + blank + b.text + blank + closing));
        EXPECT_EQ(cell.w, vantu::ui::cellWidth(cell.label));
        EXPECT_GE(cell.x, 0);
        EXPECT_LE(cell.x + cell.w, l.width);
        EXPECT_GT(cell.y, l.cells[0].y);
        rows.insert(cell.y);
        for (size_t j = 1; j < i; ++j) {
            const auto& o = l.cells[j];
            if (o.y != cell.y) continue;
            EXPECT_TRUE(o.x + o.w + 2 <= cell.x || cell.x + cell.w + 2 <= o.x)
                << "buttons " << j << " and " << i << " closer than the gap";
        }
    }
    EXPECT_EQ(static_cast<int>(rows.size()), c.lines);
    EXPECT_LE(*rows.rbegin(), l.height - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, TtyButtonRowLayout,
    ::testing::Values(
        RowCase{"Fits", 80, {u"Yes", u"No", u"Later"}, 1, 1},
        RowCase{"MovedAside", 60, {u"Abbrechen", u"< Zur\u00fcck", u"Weiter >"}, 1, 1},
        RowCase{"WithoutInnerBlanks", 60, {u"Fifteen letters", u"Fifteen letters", u"Fifteen letters"}, 0, 1},
        RowCase{"Wrapped", 60, {u"Twenty letters long.", u"Twenty letters long.", u"Twenty letters long."}, 0, 2},
        RowCase{"WideCharacters",
                60,
                {u"\u30AD\u30E3\u30F3\u30BB\u30EB\u3057\u307E\u3059", u"< \u623B\u308B\u623B\u308B",
                 u"\u6B21\u3078\u6B21\u3078\u6B21\u3078 >"},
                1,
                1}),
    [](const auto& info) { return std::string(info.param.name); });

ControlSnapshot control(const char* role, int id, std::u16string text, RECT rect) {
    ControlSnapshot c;
    c.role = role;
    c.id = id;
    c.text = std::move(text);
    c.rect = rect;
    return c;
}

// A welcome page that offers two operations, as the German one: at 60 x 16 it has more lines than the screen. The
// sentence over the choice keeps every line and pushes the choice down; the long warning alone scrolls.
TEST(TtyTextLayout, OnlyOneTextScrollsAndTheOthersPushWhatIsBelowThemDown) {
    DialogSnapshot d;
    d.rect = RECT{0, 0, 498, 382};
    d.controls = {
        control("text", 1008, u"Willkommen beim Setup von oBRI", RECT{10, 10, 410, 50}),
        control("line", -1, u"", RECT{0, 67, 500, 69}),
        control("text", 1033,
                u"Das Installationsprogramm f\u00fchrt Sie durch die Schritte, die zur Installation von oBRI auf Ihrem "
                u"Computer erforderlich sind.",
                RECT{14, 81, 490, 107}),
        control("line", -1, u"", RECT{0, 336, 500, 338}),
        control("button", 2, u"Abbrechen", RECT{207, 348, 296, 372}),
        control("button", 1, u"&Weiter >", RECT{399, 348, 488, 372}),
        control("text", 2058, u"W\u00e4hlen Sie einen Installationsvorgang.", RECT{20, 120, 400, 135}),
        control("radio", 2060, u"Reparieren", RECT{20, 140, 220, 155}),
        control("radio", 2061, u"Entfernen", RECT{20, 160, 220, 175}),
        control(
            "text", -1,
            u"WARNUNG: Dieses Programm ist durch Urheberrechtsgesetze und internationale Vertr\u00e4ge gesch\u00fctzt. "
            u"Die unbefugte Vervielf\u00e4ltigung oder Verbreitung dieses Programms oder eines Teils davon kann "
            u"straf- und zivilrechtlich verfolgt werden.",
            RECT{8, 249, 496, 304}),
    };
    d.controls[5].isDefault = true;
    auto l = vantu::ui::tty::layoutDialog(d, 60, 16);
    ASSERT_EQ(l.neededRows, 0);
    std::vector<int> scrolling;
    for (size_t i = 0; i < d.controls.size(); ++i) {
        if (d.controls[i].role != "text") continue;
        const auto& cell = l.cells[i];
        auto lines = vantu::ui::tty::wrapCells(d.controls[i].text, cell.w);
        if (static_cast<int>(lines.size()) > cell.h) scrolling.push_back(d.controls[i].id);
        int shown = std::min(cell.h, static_cast<int>(lines.size()));
        for (size_t j = 0; j < d.controls.size(); ++j) {
            const auto& o = l.cells[j];
            if (j == i || d.controls[j].role == "text") continue;
            bool rows = o.y < cell.y + shown && o.y + o.h > cell.y, cols = o.x < cell.x + cell.w && o.x + o.w > cell.x;
            EXPECT_FALSE(rows && cols) << d.controls[j].id << " drawn over the lines of " << d.controls[i].id;
        }
    }
    EXPECT_EQ(scrolling, std::vector<int>{-1});
    EXPECT_EQ(vantu::ui::tty::wrapCells(d.controls[2].text, l.cells[2].w).size(), 3u);
    EXPECT_GE(l.cells[6].y, l.cells[2].y + 3);
}

// Closing punctuation, narrow or full-width, never begins a line: the line breaks one character earlier.
TEST(TtyTextLayout, ClosingPunctuationStaysWithWhatItCloses) {
    struct Case {
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"\u30D5\u30A9\u30EB\u30C0\u30FC:", 10, {u"\u30D5\u30A9\u30EB", u"\u30C0\u30FC:"}},
        {u"\u30D5\u30A9\u30EB\u30C0\u30FC\uFF1A", 10, {u"\u30D5\u30A9\u30EB", u"\u30C0\u30FC\uFF1A"}},
        {u"\u304A\u5F85\u3061\u304F\u3060\u3055\u3044...", 14, {u"\u304A\u5F85\u3061\u304F\u3060\u3055", u"\u3044..."}},
        {u"\uD504\uB85C\uADF8\uB7A8\uC740.", 10, {u"\uD504\uB85C\uADF8\uB7A8", u"\uC740."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vantu::ui::tty::wrapCells(c.text, c.width), c.lines)
            << vantu::ui::toUtf8(c.text) << " at " << c.width;
}

// The key help wraps between its entries: every key stays on the screen, the scrolling keys first where a text
// scrolls.
TEST(TtyKeyHelp, WrapsBetweenEntriesAndKeepsEveryKey) {
    struct Case {
        int cols;
        bool listOpen, scrolls;
        size_t lines;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {80, false, false, 1, {"Tab/arrows", "Enter", "Esc", "Space", "F4"}},
        {60, false, false, 2, {"Tab/arrows", "Enter", "Esc", "Space", "F4"}},
        {80, false, true, 2, {"PgUp/PgDn", "Tab/arrows", "Enter", "Esc", "Space", "F4"}},
        {60, true, false, 1, {"Up/Down", "Enter", "Esc", "PgUp/PgDn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + (c.listOpen ? " list" : "") + (c.scrolls ? " scrolls" : ""));
        auto lines = vantu::ui::tty::keyHelp(c.cols, c.listOpen, c.scrolls);
        EXPECT_EQ(lines.size(), c.lines);
        std::string all;
        for (const auto& line : lines) {
            EXPECT_LE(static_cast<int>(line.size()), c.cols) << line;
            all += line + "\n";
        }
        for (const auto& key : c.keys) EXPECT_NE(all.find(key + ": "), std::string::npos) << key << "\n" << all;
        if (c.scrolls) {
            EXPECT_EQ(all.rfind("PgUp/PgDn: scroll", 0), 0u) << all;
        }
    }
}

}  // namespace
