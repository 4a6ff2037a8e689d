// The terminal front end, driven through tmux at the smallest usual terminal (80 x 24) and a large one: dialogs are
// drawn whole, scaled to the screen, and answered with keys.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/builder/HostBuilder.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TmuxSession.h"
#include "tests/support/WaitUntil.h"

namespace {

bool haveTmux() { return vantu::test::TmuxSession::available(); }

// The probe program in a tmux session of its own, on a host of its own (a program started without one ends at
// once); the session ends with the object.
class TmuxProbe {
public:
    TmuxProbe(const std::string& dialog, int cols, int lines)
        : folder_("vantu-tty"), dir_(folder_.path()), tmux_("vantu-tty") {
        std::string probe = vantu::test::binaryDir() + "/tests/scenarios/alertProbe";
        const std::string host = dir_ + "/host";
        if (!dir_.empty()) vantu::host::HostBuilder::create(host, {});
        started_ =
            !dir_.empty() && tmux_.start(cols, lines,
                                         "env VANTU_UI=tty TERM=xterm VANTU_HOST=" + host + " PROBE_DIALOG=" + dialog +
                                             " PROBE_FILE=" + result() + " " + probe + " 2>" + dir_ + "/err");
    }
    bool started() const { return started_; }
    std::string result() const { return dir_ + "/result"; }
    std::string errors() const { return vantu::test::readTextFile(dir_ + "/err"); }
    // Waits until every text is on the screen; returns the last screen seen.
    std::string waitFor(std::initializer_list<const char*> texts) {
        return tmux_.waitFor(texts, std::chrono::seconds(15));
    }
    // Sends the keys in turn. Each but the last first shows on the screen, so the next one meets the dialog as the
    // previous one left it; the caller waits for what the last one does.
    void keys(const char* list) {
        for (const char* k = list; *k;) {
            const char* end = std::strchr(k, ' ');
            std::string key = end ? std::string(k, end) : std::string(k);
            std::string before = tmux_.screen();
            tmux_.sendKey(key);
            if (end) changedFrom(before);
            k = end ? end + 1 : k + key.size();
        }
    }
    // Waits until the screen differs from `before`; returns the last screen seen.
    std::string changedFrom(const std::string& before) {
        std::string now = before;
        vantu::test::waitUntil(
            [&] {
                now = tmux_.screen();
                return now != before;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(20));
        return now;
    }
    void resize(int cols, int lines) { tmux_.resize(cols, lines); }

private:
    vantu::test::TemporaryFolder folder_;
    std::string dir_;
    vantu::test::TmuxSession tmux_;
    bool started_ = false;
};

struct Size {
    int cols;
    int lines;
};
const Size kSizes[] = {{80, 24}, {150, 40}};

struct KeysCase {
    const char* name;
    const char* keys;
    const char* result;
    const char* focusAfter;  // the control the mark points at after the keys but the last
};

class TtyScenario : public ::testing::TestWithParam<KeysCase> {};

TEST_P(TtyScenario, AlertAnsweredWithKeysAtEachSize) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const auto& c = GetParam();
    for (Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.lines));
        TmuxProbe probe("alert", size.cols, size.lines);
        ASSERT_TRUE(probe.started());
        std::string screen = probe.waitFor({"Heading text", "Later ]"});
        EXPECT_NE(screen.find(" Probe "), std::string::npos) << screen;
        EXPECT_NE(screen.find("Message line one"), std::string::npos) << screen;
        EXPECT_NE(screen.find("line two"), std::string::npos) << screen;
        EXPECT_NE(screen.find("\u25BA[[ Yes ]]"), std::string::npos) << screen;
        EXPECT_NE(screen.find("[ No ]"), std::string::npos) << screen;
        EXPECT_NE(screen.find("[ Later ]"), std::string::npos) << screen;
        EXPECT_NE(screen.find("(?)"), std::string::npos) << screen;
        std::string keys = c.keys;
        if (auto last = keys.rfind(' '); last != std::string::npos) {
            probe.keys(keys.substr(0, last).c_str());
            screen = probe.waitFor({c.focusAfter});
            EXPECT_NE(screen.find(c.focusAfter), std::string::npos) << screen;
            keys = keys.substr(last + 1);
        }
        probe.keys(keys.c_str());
        EXPECT_TRUE(vantu::test::waitForText(probe.result(), c.result, 10000))
            << c.name << ": " << vantu::test::readTextFile(probe.result()) << probe.errors();
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TtyScenario,
                         ::testing::Values(KeysCase{"Enter", "Enter", "0", ""},
                                           KeysCase{"TabEnter", "Tab Enter", "1", "\u25BA[[ No ]]"},
                                           KeysCase{"TabTabEnter", "Tab Tab Enter", "2", "\u25BA[[ Later ]]"},
                                           KeysCase{"Escape", "Escape", "1", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TtyLayout, SecondInstanceAlertShowsItsWholeTextAndOkButton) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    for (Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.lines));
        TmuxProbe probe("second", size.cols, size.lines);
        ASSERT_TRUE(probe.started());
        std::string screen = probe.waitFor({"Another program is being installed.", "[[ OK ]]", "again."});
        EXPECT_NE(screen.find("[[ OK ]]"), std::string::npos) << screen;
        EXPECT_NE(screen.find("software again."), std::string::npos) << screen;
        EXPECT_NE(screen.find("(x)"), std::string::npos) << screen;
        probe.keys("Enter");
        EXPECT_TRUE(vantu::test::waitForText(probe.result(), "0", 10000)) << probe.errors();
    }
}

// A program started without a terminal borrows the starter's for its dialog; the starter's own dialog is drawn again
// once the started program has ended.
TEST(TtyLayout, AStartedProgramBorrowsTheTerminalAndGivesItBack) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxProbe probe("nested", 80, 24);
    ASSERT_TRUE(probe.started());
    std::string screen = probe.waitFor({"Another program is being installed.", "[[ OK ]]"});
    ASSERT_NE(screen.find("Another program is being installed."), std::string::npos) << screen << probe.errors();
    EXPECT_EQ(screen.find("Heading text"), std::string::npos) << screen;
    probe.keys("Enter");
    EXPECT_TRUE(vantu::test::waitForText(probe.result() + ".child", "0", 10000)) << probe.errors();
    screen = probe.waitFor({"Heading text", "Later ]"});
    EXPECT_NE(screen.find("Heading text"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Another program is being installed."), std::string::npos) << screen;
    probe.keys("Tab Enter");
    EXPECT_TRUE(vantu::test::waitForText(probe.result(), "1", 10000)) << probe.errors();
}

TEST(TtyLayout, WizardPageKeepsItsButtonsOnScreenAndScrollsItsText) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    for (Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.lines));
        TmuxProbe probe("137", size.cols, size.lines);
        ASSERT_TRUE(probe.started());
        // The focus is on the first tab stop, Cancel, which is then the default button.
        std::string screen = probe.waitFor({"Welcome heading", "[ Next > ]", "[ < Back ]", "\u25BA[[ Cancel ]]"});
        EXPECT_NE(screen.find("Welcome heading"), std::string::npos) << screen;
        EXPECT_NE(screen.find("[ Next > ]"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("[[ Next > ]]"), std::string::npos) << screen;
        EXPECT_NE(screen.find("[ < Back ]"), std::string::npos) << screen;
        EXPECT_NE(screen.find("\u25BA[[ Cancel ]]"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("> >"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Sentence b"), std::string::npos) << screen;
        if (size.lines < 30) {
            // The text does not fit at this size: the key help says how to scroll, and scrolling reaches its end.
            EXPECT_EQ(screen.find("Final words."), std::string::npos) << screen;
            EXPECT_NE(screen.find("PgUp/PgDn"), std::string::npos) << screen;
            for (int page = 0; page < 8 && screen.find("Final words.") == std::string::npos; ++page) {
                probe.keys("NPage");
                screen = probe.changedFrom(screen);
            }
            screen = probe.waitFor({"Final words."});
        }
        EXPECT_NE(screen.find("Final words."), std::string::npos) << screen;
        EXPECT_NE(screen.find("[ Next > ]"), std::string::npos) << screen;
        probe.keys("Tab");
        screen = probe.waitFor({"\u25BA[[ < Back ]]"});
        EXPECT_NE(screen.find("\u25BA[[ < Back ]]"), std::string::npos) << screen;
        probe.keys("Escape");
        EXPECT_TRUE(vantu::test::waitForText(probe.result(), "2", 10000)) << probe.errors();
    }
}

// The status box is a small framed box in the middle of the screen with its line centred in it, at each size.
TEST(TtyLayout, TheStatusBoxIsAFramedBoxInTheMiddleOfTheScreen) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string text = "Unpacking packages...";
    for (Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.lines));
        TmuxProbe probe("status", size.cols, size.lines);
        ASSERT_TRUE(probe.started());
        std::string screen = probe.waitFor({text.c_str()});
        std::vector<std::string> rows;
        for (size_t from = 0; from <= screen.size();) {
            size_t end = std::min(screen.find('\n', from), screen.size());
            rows.push_back(screen.substr(from, end - from));
            from = end + 1;
        }
        int row = -1, column = -1;
        for (size_t r = 0; r < rows.size(); ++r) {
            size_t at = rows[r].find(text);
            if (at == std::string::npos) continue;
            row = static_cast<int>(r);
            column = 0;  // in cells: every character before it takes one
            for (size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(rows[r][i]) & 0xC0) != 0x80;
        }
        ASSERT_GT(row, 0) << screen;
        EXPECT_NEAR(row, size.lines / 2, 1) << screen;
        EXPECT_NEAR(column + static_cast<int>(text.size()) / 2, size.cols / 2, 2) << screen;
        EXPECT_NE(rows[row - 1].find("\u2500\u2500\u2500"), std::string::npos) << screen;
        EXPECT_NE(rows[row + 1].find("\u2500\u2500\u2500"), std::string::npos) << screen;
        EXPECT_NE(rows[row].find("\u2502"), std::string::npos) << screen;
        vantu::test::writeTextFile(probe.result() + ".stop", "");
        EXPECT_TRUE(vantu::test::waitForText(probe.result(), "0", 10000)) << probe.errors();
    }
}

TEST(TtyLayout, BelowTheMinimumSizeItSaysSoAndDrawsTheDialogOnceLargeEnough) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxProbe probe("137", 50, 12);
    ASSERT_TRUE(probe.started());
    std::string screen = probe.waitFor({"too small"});
    EXPECT_NE(screen.find("too small"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Cancel"), std::string::npos) << screen;
    probe.resize(80, 24);
    screen = probe.waitFor({"[ Next > ]", "[ Cancel ]"});
    EXPECT_NE(screen.find("[ Cancel ]"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("too small"), std::string::npos) << screen;
    probe.keys("Tab Tab Enter");
    EXPECT_TRUE(vantu::test::waitForText(probe.result(), "1", 10000)) << probe.errors();
}

}  // namespace
