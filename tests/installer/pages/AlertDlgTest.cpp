// The alert dialog: its layout against sizes computed by hand from the fixed text metric (message font 11 px:
// 6 px per character, 13 px lines; heading font 12 px semibold: 7 px per character, 14 px lines), its button
// results and its keys.

#include <gtest/gtest.h>

#include "installer/pages/AlertDlg.h"
#include "tests/platform/UiTestSupport.h"

using vantu::test::ScriptedUi;

namespace {

struct Box {
    int x, y, w, h;
};

struct LayoutCase {
    const char* name;
    const char16_t* heading;
    const char16_t* message;
    const char16_t* buttons[3];
    int width, height;
    Box heading100, message101, first103;
    Box second104;  // w 0: no second button
    Box third105;   // w 0: no third button
};

const LayoutCase kLayouts[] = {
    // The second-instance alert: heading 35 x 7 = 245 + 20 < 300, message 93 x 6 + 20 = 578.
    {"SecondInstance",
     u"Another program is being installed.",
     u"Please wait until the installation is completed, and then try installing this software again.",
     {u"OK", u"", u""},
     640,
     149,
     {52, 19, 300, 14},
     {52, 52, 578, 13},
     {540, 85, 80, 24},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    // Short heading, empty message: 362 wide, no gap, the button 20 px from the right edge.
    {"EmptyMessage",
     u"Done",
     u"",
     {u"OK", u"", u""},
     362,
     139,
     {52, 19, 300, 14},
     {52, 52, 300, 13},
     {262, 75, 80, 24},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    // A line feed starts a second line; the first line "Unable ... \"D:\\B\"" is 50 characters.
    {"LineFeed",
     u"Data copy failed!",
     u"Unable to copy previous data from \"C:\\A\" to \"D:\\B\"\r\nContinue anyway?",
     {u"Yes", u"No", u""},
     382,
     162,
     {52, 19, 300, 14},
     {52, 52, 320, 26},
     {192, 98, 80, 24},
     {282, 98, 80, 24},
     {0, 0, 0, 0}},
    // "Install anyway" measures 84 + 20 > 80, so 20 more: 124; buttons total 124 + 80 + 80 + 60.
    {"ThreeButtons",
     u"Choose",
     u"Three buttons with long texts.",
     {u"Install anyway", u"Skip", u"Cancel"},
     362,
     149,
     {52, 19, 300, 14},
     {52, 52, 300, 13},
     {128, 85, 124, 24},
     {262, 85, 80, 24},
     {10, 85, 80, 24}},
    // Wider than 638: the line breaks after the word that first makes it too wide (672 px), then a second line.
    {"WideMessage",
     u"Wide",
     u"The quick brown fox jumps over the lazy dog and keeps running through the installation folder while the "
     u"progress bar moves on and on.",
     {u"OK", u"", u""},
     754,
     162,
     {52, 19, 300, 14},
     {52, 52, 692, 26},
     {654, 98, 80, 24},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    // A heading of three lines (42 px) is not centred on the icon: top 10, no message offset.
    {"TallHeading",
     u"Line one\nLine two\nLine three",
     u"Short.",
     {u"OK", u"", u""},
     362,
     159,
     {52, 10, 90, 42},
     {52, 62, 300, 13},
     {262, 95, 80, 24},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    // A message ending with a blank is measured with its last line.
    {"TrailingBlank",
     u"Ends with a blank",
     u"Installation of this version cannot continue. Remove the existing version of this product first and then "
     u"retry ",
     {u"OK", u"", u""},
     742,
     162,
     {52, 19, 300, 14},
     {52, 52, 680, 26},
     {642, 98, 80, 24},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    // Wide characters take two advances; without blanks the text stays on one line: 63 x 12 + 20.
    {"WideCharacters",
     u"日本語の見出し",
     u"インストールが完了するまでお待ちください。インストールが完了するまでお待ちください。"
     u"インストールが完了するまでお待ちください。",
     {u"OK", u"", u""},
     838,
     149,
     {52, 19, 300, 14},
     {52, 52, 776, 13},
     {738, 85, 80, 24},
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
};

void expectBox(const vantu::ui::DialogSnapshot& d, int id, const Box& b, const char* name) {
    const auto* c = d.control(id);
    if (b.w == 0) {
        EXPECT_EQ(c, nullptr) << name << " control " << id;
        return;
    }
    ASSERT_NE(c, nullptr) << name << " control " << id;
    EXPECT_EQ(c->rect.left, b.x) << name << " control " << id;
    EXPECT_EQ(c->rect.top, b.y) << name << " control " << id;
    EXPECT_EQ(c->rect.right - c->rect.left, b.w) << name << " control " << id;
    EXPECT_EQ(c->rect.bottom - c->rect.top, b.h) << name << " control " << id;
}

TEST(AlertDlg, LayoutFollowsTheMeasuredTexts) {
    for (const auto& c : kLayouts) {
        ScriptedUi ui("dialog Caption\nescape\n");
        EXPECT_EQ(Zorv::showAlert(u"Caption", c.heading, c.message, 3, c.buttons[0], c.buttons[1], c.buttons[2], 0), 1)
            << c.name;
        ASSERT_EQ(ui.finish(), 0) << c.name << ": " << ui.failure();
        auto seen = ui.frontEnd().seen();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        const auto& d = seen[0];
        EXPECT_EQ(d.rect.right - d.rect.left, c.width) << c.name;
        EXPECT_EQ(d.rect.bottom - d.rect.top, c.height) << c.name;
        expectBox(d, 100, c.heading100, c.name);
        expectBox(d, 101, c.message101, c.name);
        expectBox(d, 103, c.first103, c.name);
        expectBox(d, 104, c.second104, c.name);
        expectBox(d, 105, c.third105, c.name);
        // The icon keeps its placeholder rectangle.
        expectBox(d, 102, {10, 10, 32, 32}, c.name);
    }
}

TEST(AlertDlg, ResultsOfButtonsAndKeys) {
    struct Case {
        const char* actions;
        const char16_t* second;
        const char16_t* third;
        int32_t defaultIndex;
        int32_t result;
    } cases[] = {
        {"click 103", u"No", u"Later", 0, 0},
        {"click 104", u"No", u"Later", 0, 1},
        {"click 105", u"No", u"Later", 0, 2},
        {"escape", u"", u"", 0, 1},   // Escape gives 1 even without a second button
        {"close", u"No", u"", 0, 1},  // so does the close box
        {"enter", u"No", u"Later", 0, 0},
        {"enter", u"No", u"Later", 1, 1},
        {"enter", u"No", u"Later", 2, 2},
        {"enter", u"", u"", 1, 1},    // no second button: no default, Enter ends with 1
        {"enter", u"No", u"", 2, 1},  // no third button: likewise
    };
    for (const auto& c : cases) {
        ScriptedUi ui(std::string("dialog Question\n") + c.actions + "\n");
        int32_t r = Zorv::showAlert(u"Question", u"Go on?", u"", 1, u"Yes", c.second, c.third, c.defaultIndex);
        EXPECT_EQ(r, c.result) << c.actions << " default " << c.defaultIndex;
        EXPECT_EQ(ui.finish(), 0) << ui.failure();
    }
}

TEST(AlertDlg, ComesUpInFrontWithItsIconAndDefaultButton) {
    struct Case {
        int32_t kind;
        const char* icon;
    } cases[] = {{0, "information"}, {1, "question"}, {2, "warning"}, {3, "error"}, {7, ""}};
    for (const auto& c : cases) {
        ScriptedUi ui("dialog Notice\nenter\n");
        Zorv::showAlert(u"Notice", u"Heading", u"Message", c.kind, u"OK", u"Cancel", u"", 1);
        ASSERT_EQ(ui.finish(), 0) << ui.failure();
        auto d = ui.frontEnd().seen().at(0);
        EXPECT_TRUE(d.exStyle & WS_EX_TOPMOST);
        EXPECT_TRUE(d.exStyle & WS_EX_TOOLWINDOW);
        EXPECT_TRUE(d.style & DS_SETFOREGROUND);
        EXPECT_EQ(d.control(102)->detail, std::string(c.icon).empty() ? "" : "image=" + std::string(c.icon));
        EXPECT_TRUE(d.control(104)->isDefault);
        EXPECT_TRUE(d.control(104)->focused);
        EXPECT_FALSE(d.control(103)->isDefault);
        EXPECT_EQ(d.control(100)->text, u"Heading");
        EXPECT_EQ(d.control(101)->text, u"Message");
    }
}

// A worker thread's alert runs its own modal loop while the UI thread waits for the worker.
TEST(AlertDlg, RunsOnAWorkerThread) {
    ScriptedUi ui("dialog Worker\nclick 104\n");
    int32_t result = -5;
    std::thread worker(
        [&] { result = Zorv::showAlert(u"Worker", u"Data copy failed!", u"", 1, u"Yes", u"No", u"", 0); });
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ui.finish(), 0) << ui.failure();
}

}  // namespace
