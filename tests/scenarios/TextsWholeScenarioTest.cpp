// Every text whole, in every language the language selector offers: Install walked from the selector to the
// completion page and Uninstall through its pages by answer scripts, and each text, button, radio button and check
// box of every dialog they opened checked against the box it stands in, by the metric of each front end: the X11 front
// end's fonts (wrapped as it wraps them, on an Xvfb) and the terminal front end's cells at 80 x 24 and 60 x 16 (laid
// out as it lays them out), where each button's caption is painted whole between its own brackets whichever button
// holds the focus.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/proc/HostProcesses.h"
#include "platform/ui/frontend/GuiPainting.h"
#include "platform/ui/frontend/TtyControls.h"
#include "platform/ui/frontend/TtyLayout.h"
#include "platform/ui/frontend/XftPainter.h"
#include "platform/ui/wm/GdiObjects.h"
#include "platform/ui/wm/TextMetric.h"
#include "platform/win/Registry.h"
#include "tests/scenarios/ScenarioSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/XvfbServer.h"

namespace {

using vantu::ui::ControlSnapshot;
using vantu::ui::DialogSnapshot;

// The languages of the selector: the table's code and the language index the selector remembers.
struct Language {
    const char* code;
    DWORD index;
};
const Language kLanguages[] = {{"Enu", 0},  {"Deu", 1},  {"Fra", 2},  {"Ita", 3},  {"Esn", 4},
                               {"Kor", 5},  {"Jpn", 6},  {"Cht", 7},  {"Chs", 8},  {"Nld", 10},
                               {"Plk", 11}, {"Ptg", 13}, {"Csy", 14}, {"Rus", 15}, {"Hun", 16}};

// The walk: the selector (with the remembered language), the welcome, folder and confirmation pages, the progress
// page, the completion page.
const char* kWalk =
    "dialog *Language Selector\nclick 1\n"
    "dialog oBRI\nclick 1\ndialog oBRI\nclick 1\ndialog oBRI\nclick 1\n"
    "dialog oBRI\n"
    "dialog oBRI\nclick 1\n";
// Install again on what the walk installed: the selector and the welcome page that offers repair and removal.
const char* kMaintenanceWalk = "dialog *Language Selector\nclick 1\ndialog oBRI\nclick 2\n";
// Uninstall of what the walk installed: the question, the preparation, the progress page, the completion page.
const char* kUninstallWalk = "dialog *\nclick 1\ndialog *\ndialog *\ndialog *\nclick 1\n";

// A transcript text in double quotes with its escapes, read from `at` (on the opening quote); `at` ends after it.
std::u16string unquote(const std::string& line, size_t& at) {
    std::string out;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            char c = line[++at];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += line[at];
        }
    }
    ++at;
    return vantu::ui::fromUtf8(out);
}

RECT rectAfter(const std::string& line, size_t at) {
    int x = 0, y = 0, w = 0, h = 0;
    size_t pos = line.find(" at ", at);
    if (pos != std::string::npos) std::sscanf(line.c_str() + pos, " at %d,%d %dx%d", &x, &y, &w, &h);
    return RECT{x, y, x + w, y + h};
}

// The dialogs of a transcript as snapshots, one per state shown: the dialog as it opened, then after each change.
std::vector<DialogSnapshot> dialogsOf(const std::vector<std::string>& lines) {
    std::vector<DialogSnapshot> shown;
    DialogSnapshot current;
    bool open = false;
    for (const std::string& line : lines) {
        if (line.rfind("open ", 0) == 0) {
            if (open) shown.push_back(current);
            current = DialogSnapshot{};
            size_t at = 5;
            current.caption = unquote(line, at);
            current.rect = rectAfter(line, at);
            if (size_t d = line.find(" dialog ", at); d != std::string::npos && d < line.find(" at ", at))
                current.templateId = std::stoi(line.substr(d + 8));
            open = true;
            continue;
        }
        bool control = line.rfind("  ", 0) == 0, change = line.rfind("change ", 0) == 0;
        if (!open || (!control && !change)) {
            if (open && line.rfind("close ", 0) == 0) shown.push_back(current), open = false;
            continue;
        }
        std::string rest = line.substr(control ? 2 : 7);
        ControlSnapshot c;
        size_t space = rest.find(' ');
        c.id = std::stoi(rest.substr(0, space));
        size_t roleEnd = rest.find(' ', space + 1);
        c.role = rest.substr(space + 1, roleEnd - space - 1);
        size_t at = roleEnd + 1;
        if (at < rest.size() && rest[at] == '"') c.text = unquote(rest, at);
        c.rect = rectAfter(rest, at - 1);  // from the blank before " at " where the control has no text
        c.visible = rest.find(" hidden", at) == std::string::npos;
        c.enabled = rest.find(" disabled", at) == std::string::npos;
        c.isDefault = rest.find(" default", at) != std::string::npos;
        c.focused = rest.find(" focus", at) != std::string::npos;
        if (control) {
            current.controls.push_back(c);
            continue;
        }
        shown.push_back(current);
        for (auto& o : current.controls)
            if (o.id == c.id) o = c;
    }
    if (open) shown.push_back(current);
    return shown;
}

// The terminal's screen as characters, for the front end's painting: a wide character takes its cell and the one
// after it (held as 0).
class Grid : public vantu::ui::tty::Canvas {
public:
    Grid(int cols, int lines) : cols_(cols), rows_(static_cast<size_t>(lines), std::u16string(cols, u' ')) {}
    void text(int y, int x, std::u16string_view text, int maxCells, vantu::ui::tty::Pen) override {
        if (y < 0 || y >= static_cast<int>(rows_.size())) return;
        int used = 0;
        for (char16_t c : text) {
            if (c == u'\r' || c == u'\n') continue;
            int w = vantu::ui::cellWidth(std::u16string_view(&c, 1));
            if (used + w > maxCells) break;
            for (int k = 0; k < w; ++k) set(y, x + used + k, k == 0 ? c : u'\0');
            used += w;
        }
    }
    void fill(int y, int x, int w, vantu::ui::tty::Pen) override {
        for (int k = 0; k < w; ++k) set(y, x + k, u' ');
    }
    void rule(int y, int x, int w, vantu::ui::tty::Pen) override {
        for (int k = 0; k < w; ++k) set(y, x + k, u'-');
    }
    bool unicode() const override { return true; }

    // The lines as they read: a wide character once.
    std::vector<std::u16string> lines() const {
        std::vector<std::u16string> out;
        for (const auto& row : rows_) {
            std::u16string line;
            for (char16_t c : row)
                if (c) line += c;
            out.push_back(line);
        }
        return out;
    }

private:
    void set(int y, int x, char16_t c) {
        if (y >= 0 && y < static_cast<int>(rows_.size()) && x >= 0 && x < cols_) rows_[static_cast<size_t>(y)][x] = c;
    }
    int cols_;
    std::vector<std::u16string> rows_;
};

// Whether the button's caption stands whole between its own brackets on some line: "[ Next > ]", doubled for the
// default, the blanks inside optional; before the brackets a blank or the screen's edge, or the focus mark with a
// blank or the edge before it; after them a blank or the edge.
bool captionWhole(const std::vector<std::u16string>& lines, const ControlSnapshot& b) {
    std::u16string caption = vantu::ui::stripMnemonics(b.text);
    size_t brackets = b.isDefault && b.enabled ? 2 : 1;
    bool marked = b.focused && b.enabled;
    auto blankAt = [](const std::u16string& l, size_t i, bool before) {
        return before ? i == 0 || l[i - 1] == u' ' : i >= l.size() || l[i] == u' ';
    };
    for (const auto& l : lines) {
        for (size_t at = l.find(caption); at != std::u16string::npos; at = l.find(caption, at + 1)) {
            size_t open = at, close = at + caption.size();
            if (open > 0 && l[open - 1] == u' ') --open;
            if (close < l.size() && l[close] == u' ') ++close;
            if (open < brackets || close + brackets > l.size()) continue;
            if (l.compare(open - brackets, brackets, std::u16string(brackets, u'[')) != 0) continue;
            if (l.compare(close, brackets, std::u16string(brackets, u']')) != 0) continue;
            size_t before = open - brackets, after = close + brackets;
            if (marked) {
                if (before == 0 || l[before - 1] != u'\u25BA') continue;
                --before;
            }
            if (blankAt(l, before, true) && blankAt(l, after, false)) return true;
        }
    }
    return false;
}

// The dialog as it was shown, then with each enabled push button in turn holding the focus and the default (as it
// does once the keys move the focus there).
std::vector<DialogSnapshot> focusTurns(const DialogSnapshot& d) {
    std::vector<DialogSnapshot> turns{d};
    for (const auto& b : d.controls) {
        if (b.role != "button" || !b.visible || !b.enabled) continue;
        DialogSnapshot turn = d;
        for (auto& c : turn.controls) {
            c.focused = c.id == b.id;
            if (c.role == "button") c.isDefault = c.id == b.id;
        }
        turns.push_back(turn);
    }
    return turns;
}

// What the terminal of that size cuts of the dialog's buttons, whichever holds the focus.
std::vector<std::string> cutButtons(const std::string& dialog, const DialogSnapshot& shown, int cols, int lines) {
    std::vector<std::string> cut;
    std::string size = " at " + std::to_string(cols) + " x " + std::to_string(lines);
    for (const DialogSnapshot& d : focusTurns(shown)) {
        vantu::ui::tty::Layout layout = vantu::ui::tty::layoutDialog(d, cols, lines);
        if (layout.neededRows > 0) continue;
        Grid grid(cols, lines);
        vantu::ui::tty::PaintState state;
        vantu::ui::tty::paintDialog(grid, d, layout, state);
        auto shownLines = grid.lines();
        std::string focus;
        for (const auto& c : d.controls)
            if (c.focused) focus = " (focus on " + std::to_string(c.id) + ")";
        for (const auto& b : d.controls) {
            if (b.role != "button" || !b.visible || b.text.empty() || captionWhole(shownLines, b)) continue;
            std::string screen;
            for (const auto& l : shownLines) screen += vantu::ui::toUtf8(l) + "\n";
            cut.push_back(dialog + std::to_string(b.id) + " \"" + vantu::ui::toUtf8(vantu::ui::stripMnemonics(b.text)) +
                          "\": terminal button not whole" + size + focus + ":\n" + screen);
        }
    }
    return cut;
}

// Punctuation that closes what stands before it, narrow and East Asian: it never begins a line.
constexpr std::u16string_view kClosing =
    u":;,.!?)]}\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF01\uFF09\u300D\u300F\u3011\u3015\uFF3D\uFF5D\u3009\u300B";

// The texts whose shown lines another control of the terminal's layout is drawn over.
std::vector<std::string> coveredTexts(const std::string& dialog, const DialogSnapshot& d,
                                      const vantu::ui::tty::Layout& layout, const std::string& size) {
    std::vector<std::string> cut;
    // The rows a control is drawn on: a text its shown lines, any other control its first row.
    auto rowsOf = [&](size_t i) {
        const auto& cell = layout.cells[i];
        if (d.controls[i].role != "text") return std::pair{cell.y, cell.y + 1};
        auto wrapped = vantu::ui::tty::wrapCells(vantu::ui::stripMnemonics(d.controls[i].text), cell.w);
        return std::pair{cell.y, cell.y + std::min(cell.h, static_cast<int>(wrapped.size()))};
    };
    auto drawn = [&](size_t i) {
        const auto& c = d.controls[i];
        return c.visible && vantu::ui::tty::controlKindOf(c.role).paint && (c.role != "text" || !c.text.empty());
    };
    for (size_t i = 0; i < d.controls.size(); ++i) {
        if (d.controls[i].role != "text" || !drawn(i)) continue;
        auto [top, bottom] = rowsOf(i);
        const auto& text = layout.cells[i];
        for (size_t j = 0; j < d.controls.size(); ++j) {
            if (j == i || !drawn(j)) continue;
            auto [otherTop, otherBottom] = rowsOf(j);
            const auto& other = layout.cells[j];
            if (otherTop >= bottom || otherBottom <= top || other.x >= text.x + text.w || other.x + other.w <= text.x)
                continue;
            cut.push_back(dialog + std::to_string(d.controls[i].id) + " \"" +
                          vantu::ui::toUtf8(vantu::ui::stripMnemonics(d.controls[i].text)) + "\"" + size +
                          ": terminal line " + std::to_string(std::max(top, otherTop) - top + 1) + " drawn over by " +
                          std::to_string(d.controls[j].id) + " \"" +
                          vantu::ui::toUtf8(vantu::ui::stripMnemonics(d.controls[j].text)) + "\"");
        }
    }
    return cut;
}

// What is drawn on the line where a text that has fewer lines than it needs would go on.
std::string belowOf(const DialogSnapshot& d, const vantu::ui::tty::Layout& layout, size_t text) {
    const auto& t = layout.cells[text];
    for (size_t j = 0; j < d.controls.size(); ++j) {
        const auto& o = layout.cells[j];
        if (j == text || !d.controls[j].visible || !vantu::ui::tty::controlKindOf(d.controls[j].role).paint) continue;
        if (o.y <= t.y + t.h && o.y + o.h > t.y + t.h && o.x < t.x + t.w && o.x + o.w > t.x)
            return ", its line " + std::to_string(t.h + 1) + " stands where " + std::to_string(d.controls[j].id) +
                   " is drawn";
    }
    return "";
}

// One connection and painter for the whole test program: Xft keeps state by the Display's address, which a
// connection opened after another was closed may take again.
vantu::ui::XftPainter* painterOf(const std::string& display) {
    static Display* connection = XOpenDisplay(display.c_str());
    static auto* painter = connection ? new vantu::ui::XftPainter(connection) : nullptr;
    return painter;
}

// The font a control's text is drawn in on X11: the headings and questions the programs set in a font of their own,
// the rest in the dialog font ("MS Shell Dlg" 8: 11 pixels).
using FontOf = vantu::ui::PaintFont (*)(int templateId, int id);
vantu::ui::PaintFont installFont(int templateId, int id) {
    bool heading = (templateId == 131 || templateId == 136 || templateId == 137) && id == 1008;
    return vantu::ui::PaintFont{heading ? 20 : 11, heading, false};
}
vantu::ui::PaintFont uninstallFont(int templateId, int id) {
    if ((templateId == 132 || templateId == 133) && id == 1002) return vantu::ui::PaintFont{20, true, false};
    if (templateId == 131 && id == 1000) return vantu::ui::PaintFont{12, true, false};
    return vantu::ui::PaintFont{11, false, false};
}

// What is cut of the dialogs' texts, buttons, radio buttons and check boxes, on each front end.
// `scrolling`: how many texts of a dialog may scroll on the smallest terminal, where its page has more lines than the
// screen (each other text keeps every line, and what stands below it moves down).
std::vector<std::string> cutTexts(const std::string& where, const std::vector<DialogSnapshot>& dialogs, FontOf fontOf,
                                  vantu::ui::XftPainter& painter, size_t scrolling) {
    std::vector<std::string> cut;
    for (const DialogSnapshot& d : dialogs) {
        std::string dialog = where + " dialog " + std::to_string(d.templateId) + " control ";
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const ControlSnapshot& c = d.controls[i];
            if (!c.visible || c.text.empty()) continue;
            std::u16string label = vantu::ui::stripMnemonics(c.text);
            std::string what = dialog + std::to_string(c.id) + " \"" + vantu::ui::toUtf8(label) + "\": ";
            vantu::ui::PaintFont font = fontOf(d.templateId, c.id);
            int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
            if (c.role == "text") {
                auto lines = vantu::ui::gui::wrapLines(painter, font, label, w, true);
                int height = static_cast<int>(lines.size()) * painter.lineHeight(font);
                if (height > h + 2)
                    cut.push_back(what + "X11 needs " + std::to_string(lines.size()) + " lines, " +
                                  std::to_string(height) + " px of " + std::to_string(h));
                for (const auto& l : lines)
                    if (painter.measure(l, font) > w) cut.push_back(what + "X11 line wider than " + std::to_string(w));
                for (size_t k = 1; k < lines.size(); ++k)
                    if (!lines[k].empty() && kClosing.find(lines[k][0]) != std::u16string_view::npos)
                        cut.push_back(what + "X11 line " + std::to_string(k + 1) + " \"" + vantu::ui::toUtf8(lines[k]) +
                                      "\" starts with closing punctuation");
            } else if (c.role == "button") {
                if (painter.measure(label, font) > w - 4)
                    cut.push_back(what + "X11 label wider than its button (" + std::to_string(w) + " px)");
            } else if (c.role == "radio" || c.role == "checkbox") {
                if (17 + painter.measure(label, font) > w)
                    cut.push_back(what + "X11 label wider than its box (" + std::to_string(w) + " px)");
            }
        }
        // The terminal's layout at the size most terminals have and at the smallest it serves.
        for (auto [cols, lines] : {std::pair{80, 24}, std::pair{60, 16}}) {
            std::string size = " at " + std::to_string(cols) + " x " + std::to_string(lines);
            vantu::ui::tty::Layout layout = vantu::ui::tty::layoutDialog(d, cols, lines);
            if (layout.neededRows > 0) cut.push_back(dialog + "*: the terminal" + size + " is too small");
            std::vector<std::string> scrolls;
            for (size_t i = 0; i < d.controls.size(); ++i) {
                const ControlSnapshot& c = d.controls[i];
                if (!c.visible || c.text.empty() || layout.neededRows > 0) continue;
                std::u16string label = vantu::ui::stripMnemonics(c.text);
                std::string what =
                    dialog + std::to_string(c.id) + " \"" + vantu::ui::toUtf8(label) + "\"" + size + ": ";
                const auto& cell = layout.cells[i];
                if (c.role == "text") {
                    auto wrapped = vantu::ui::tty::wrapCells(label, cell.w);
                    if (static_cast<int>(wrapped.size()) > cell.h)
                        scrolls.push_back(what + "terminal needs " + std::to_string(wrapped.size()) + " lines of " +
                                          std::to_string(cell.h) + belowOf(d, layout, i));
                    for (size_t k = 1; k < wrapped.size(); ++k)
                        if (!wrapped[k].empty() && kClosing.find(wrapped[k][0]) != std::u16string_view::npos)
                            cut.push_back(what + "terminal line " + std::to_string(k + 1) + " \"" +
                                          vantu::ui::toUtf8(wrapped[k]) + "\" starts with closing punctuation");
                } else if (c.role == "radio" || c.role == "checkbox") {
                    if (4 + vantu::ui::cellWidth(label) > cell.w)
                        cut.push_back(what + "terminal label wider than " + std::to_string(cell.w) + " cells");
                } else if (c.role == "button") {
                    if (4 + vantu::ui::cellWidth(label) > layout.width)
                        cut.push_back(what + "terminal button wider than the dialog");
                }
            }
            if (scrolls.size() > (cols == 60 ? scrolling : 0)) cut.insert(cut.end(), scrolls.begin(), scrolls.end());
            auto covered = coveredTexts(dialog, d, layout, size);
            cut.insert(cut.end(), covered.begin(), covered.end());
            auto buttons = cutButtons(dialog, d, cols, lines);
            cut.insert(cut.end(), buttons.begin(), buttons.end());
        }
    }
    return cut;
}

class TextsWholeScenario : public ::testing::TestWithParam<Language> {};

// Install from the selector to the completion page, then Uninstall of what it installed, in the language chosen.
TEST_P(TextsWholeScenario, EveryTextOfEveryPageFitsItsBoxOnBothFrontEnds) {
    const Language& language = GetParam();
    auto& xvfb = vantu::test::XvfbServer::get();
    if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb: " << xvfb.why();
    vantu::ui::XftPainter* painter = painterOf(xvfb.display());
    ASSERT_TRUE(painter);
    vantu::host::HostOptions o;
    o.buildDir = vantu::test::binaryDir();
    o.programs = true;
    o.demo = true;
    vantu::test::TestHost host(o);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\VANTU\\VANTU_Launcher\\UI", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    RegSetValueExW(key, u"LANGUAGE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language.index), sizeof(DWORD));
    RegCloseKey(key);
    struct Walk {
        const char* name;
        const char* program;
        const char16_t* path;
        const char* script;
        FontOf font;
        size_t dialogs;    // the states shown at least
        size_t scrolling;  // texts of a dialog that may scroll at 60 x 16
    };
    const Walk walks[] = {
        {"Install", "Install", u"C:\\Setup\\Install.exe", kWalk, installFont, 4, 0},
        {"Install maintenance", "Install", u"C:\\Setup\\Install.exe", kMaintenanceWalk, installFont, 2, 1},
        {"Uninstall", "Uninstall", u"C:\\Setup\\bin\\Uninstall.exe", kUninstallWalk, uninstallFont, 4, 0}};
    std::vector<std::string> cut;
    for (const Walk& walk : walks) {
        std::filesystem::remove(host.dir() + "/transcript.txt");  // each walk reads the dialogs of its own run
        std::string script = host.dir() + "/answers.txt";
        vantu::test::writeTextFile(script, walk.script);
        auto run = vantu::test::runProgram(host.hostPath(walk.path),
                                           {{"VANTU_UI", "script:" + script}, {"VANTU_TIME_SCALE", "0.01"}}, 90000);
        vantu::proc::HostProcesses processes(host.dir());
        for (const auto& record : processes.running()) processes.terminate(record, 1);
        ASSERT_EQ(run.status, 0) << walk.name << run.output
                                 << vantu::test::readTextFile(host.dir() + "/transcript.txt");
        auto dialogs = dialogsOf(vantu::test::transcriptOf(host.dir(), walk.program));
        EXPECT_GE(dialogs.size(), walk.dialogs) << walk.name;
        auto more =
            cutTexts(std::string(language.code) + " " + walk.name, dialogs, walk.font, *painter, walk.scrolling);
        cut.insert(cut.end(), more.begin(), more.end());
    }
    std::string all;
    for (const auto& c : cut) all += c + "\n";
    EXPECT_TRUE(cut.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsWholeScenario, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
