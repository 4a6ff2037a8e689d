#include "platform/ui/frontend/TtyFrontEnd.h"

// The wide-character interface: the terminal's thread draws through it in its own locale.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/Host.h"
#include "platform/skin/SkinManager.h"
#include "platform/ui/frontend/TerminalHandover.h"
#include "platform/ui/frontend/TranscriptRecorder.h"
#include "platform/ui/frontend/TtyControls.h"
#include "platform/ui/frontend/TtyLayout.h"
#include "platform/ui/wm/TextMetric.h"
#include "platform/ui/wm/WindowManager.h"
#include "platform/win/DebugApi.h"

namespace vantu::ui {

namespace {

using tty::Cell;
using tty::Layout;
using tty::layoutDialog;
using tty::stripMnemonicsOf;
using tty::wrapCells;

// The exit status of a program whose terminal's lender ended.
constexpr int kLenderLostStatus = 3;

// Below this size no dialog is drawn, only a request for a larger terminal.
constexpr int kMinCols = 60;
constexpr int kMinLines = 16;

// Colour pairs.
enum Pair : short { kDialog = 1, kCaption, kButton, kFocus, kEdit, kDisabled, kProgress, kScreen };

// Ctrl-Z: the handler only notes it; the drawing thread leaves the screen, stops the process and draws again once
// it goes on. Curses' own handler would do that on whichever thread the signal met, racing the drawing thread.
// `continued` counts the process's continues, so that a stop is not made after the continue that was to end it.
volatile sig_atomic_t suspendAsked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t continuedWhenAsked = 0;
void noteSuspend(int) {
    continuedWhenAsked = continued;
    suspendAsked = 1;
}
void noteContinue(int) { continued = continued + 1; }

short nearestColour(COLORREF c) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int bits = (r > 127 ? 1 : 0) | (g > 127 ? 2 : 0) | (b > 127 ? 4 : 0);
    static const short table[8] = {COLOR_BLACK, COLOR_RED,     COLOR_GREEN, COLOR_YELLOW,
                                   COLOR_BLUE,  COLOR_MAGENTA, COLOR_CYAN,  COLOR_WHITE};
    return table[bits];
}

// A character type locale of UTF-8: the user's own where it is one, else C.UTF-8; nullptr when the system has none.
locale_t utf8Locale() {
    for (const char* name : {"", "C.UTF-8", "C.utf8"}) {
        locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
        if (!l) continue;
        if (std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0) return l;
        freelocale(l);
    }
    return nullptr;
}

// The terminal's encoding for the calling thread while the object lives (the program's global locale is the
// program's: it may set it to the user's at any time).
class TerminalLocale {
public:
    explicit TerminalLocale(locale_t l) : previous_(l ? uselocale(l) : nullptr) {}
    ~TerminalLocale() {
        if (previous_) uselocale(previous_);
    }
    TerminalLocale(const TerminalLocale&) = delete;
    TerminalLocale& operator=(const TerminalLocale&) = delete;

private:
    locale_t previous_;
};

// Where the VANTU_DEBUG=1 copy of the trace goes while the terminal shows the dialogs: the host's log/debug.log.
std::string debugCopyPath() { return "debug.log"; }

bool debugCopyOn() {
    const char* debug = std::getenv("VANTU_DEBUG");
    return debug && std::strcmp(debug, "1") == 0;
}

// Waits (boundedly) until the dialog's thread has taken what was posted to it.
void settle(HWND dialog) {
    auto& m = Manager::get();
    for (int i = 0; i < 400 && m.isModalOpen(dialog) && !m.isSettled(dialog); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class Tty : public TtyFrontEnd {
public:
    Tty(std::string program, std::shared_ptr<Transcript> transcript)
        : program_(std::move(program)), recorder_(std::move(transcript)) {}
    ~Tty() override { stop(); }

    bool start(std::string& error) {
        // Started by a program on the terminal front end: its terminal, lent for as long as this one draws.
        if (!isatty(0) || !isatty(1)) {
            std::string why;
            if (!terminalOffered() || !borrowTerminal(lease_, why)) {
                error = program_ + ": VANTU_UI=tty needs a terminal" + (why.empty() ? "" : " (" + why + ")");
                return false;
            }
            input_ = lease_.input;
            output_ = lease_.output;
        }
        // The front end owns the terminal's encoding: its threads draw in UTF-8 whatever locale the caller has (a
        // bare shell has none) or the program sets; without a UTF-8 locale on the system it draws plain marks and
        // says why.
        locale_ = utf8Locale();
        unicode_ = locale_ != nullptr;
        if (!unicode_) plainWhy_ = "no UTF-8 locale (C.UTF-8): plain marks, non-ASCII text as '?'";
        TerminalLocale encoding(locale_);
        ::setenv("ESCDELAY", "25", 0);
        if (lease_.connection >= 0) {
            inFile_ = ::fdopen(::dup(input_), "r");
            outFile_ = ::fdopen(::dup(output_), "w");
            screen_ = inFile_ && outFile_ ? newterm(nullptr, outFile_, inFile_) : nullptr;
            if (!screen_) {
                error = program_ + ": the terminal cannot be used";
                release();
                return false;
            }
            set_term(screen_);
        } else if (!initscr()) {
            error = program_ + ": the terminal cannot be used";
            return false;
        }
        // Ctrl-C is a key (the close box) and Ctrl-\ none, never a signal to this program and the programs it
        // started; Ctrl-Z still suspends it. Kept as the program's mode, so it holds again after a lending.
        cbreak();
        struct termios modes {};
        if (::tcgetattr(output_, &modes) == 0) {
            modes.c_cc[VINTR] = _POSIX_VDISABLE;
            modes.c_cc[VQUIT] = _POSIX_VDISABLE;
            if (::tcsetattr(output_, TCSANOW, &modes) == 0) def_prog_mode();
        }
        noecho();
        keypad(stdscr, TRUE);
        curs_set(0);
        struct sigaction note {};
        note.sa_handler = noteSuspend;
        ::sigemptyset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        suspendAsked = 0;
        stopHandled_ = ::sigaction(SIGTSTP, &note, &stopBefore_) == 0;
        note.sa_handler = noteContinue;
        continueHandled_ = ::sigaction(SIGCONT, &note, &continueBefore_) == 0;
        timeout(30);
        if (has_colors()) start_color();
        applyColours();
        // The trace's copy would be written over the pages.
        if (debugCopyOn()) vantu::win::setDebugCopyPath(debugCopyPath());
        recorder_.write("start");
        // The programs this one starts may show their dialogs on the same terminal.
        offer_.open();
        running_ = true;
        thread_ = std::thread([this] { loop(); });
        return true;
    }

    void stop() {
        if (!running_.exchange(false)) return;
        if (thread_.joinable()) thread_.join();
        offer_.close();
        TerminalLocale encoding(locale_);
        // While a started program holds the terminal, its screen is left alone.
        if (!lent_) endwin();
        if (stopHandled_) ::sigaction(SIGTSTP, &stopBefore_, nullptr);
        if (continueHandled_) ::sigaction(SIGCONT, &continueBefore_, nullptr);
        stopHandled_ = continueHandled_ = false;
        release();
        if (debugCopyOn()) vantu::win::setDebugCopyPath("");
    }

    void dialogOpened(const DialogSnapshot& dialog) override {
        recorder_.dialogOpened(dialog);
        dirty_ = true;
    }
    void dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) override {
        recorder_.dialogClosed(dialog, caption, result);
        dirty_ = true;
    }
    void controlChanged(HWND, const ControlSnapshot& control) override {
        recorder_.controlChanged(control);
        dirty_ = true;
    }
    void windowShown(HWND hwnd, bool shown) override {
        recorder_.windowShown(hwnd, shown);
        dirty_ = true;
    }
    void textDrawn(HWND hwnd, const std::u16string& text, const RECT& rect, UINT) override {
        recorder_.textDrawn(hwnd, text);
        std::lock_guard lk(mu_);
        drawn_[hwnd] = {text, rect};
        dirty_ = true;
    }
    int finish() override {
        stop();
        recorder_.write("end");
        return 0;
    }

private:
    void applyColours() {
        if (!has_colors()) return;
        auto colours = vantu::skin::SkinManager::instance().colours();
        skinName_ = vantu::skin::SkinManager::instance().name();
        if (colours) {
            init_pair(kDialog, nearestColour(colours->dialogText), nearestColour(colours->dialogFace));
            init_pair(kCaption, nearestColour(colours->captionText), nearestColour(colours->captionFace));
            init_pair(kButton, nearestColour(colours->buttonText), nearestColour(colours->buttonFace));
            init_pair(kFocus, nearestColour(colours->focusText), nearestColour(colours->focusFace));
            init_pair(kEdit, nearestColour(colours->editText), nearestColour(colours->editFace));
            initDisabled(nearestColour(colours->disabled), nearestColour(colours->dialogFace));
            init_pair(kProgress, nearestColour(colours->progress), nearestColour(colours->dialogFace));
        } else {
            init_pair(kDialog, COLOR_BLACK, COLOR_WHITE);
            init_pair(kCaption, COLOR_WHITE, COLOR_BLUE);
            init_pair(kButton, COLOR_BLACK, COLOR_CYAN);
            init_pair(kFocus, COLOR_WHITE, COLOR_BLACK);
            init_pair(kEdit, COLOR_BLACK, COLOR_WHITE);
            initDisabled(COLOR_BLUE, COLOR_WHITE);
            init_pair(kProgress, COLOR_BLUE, COLOR_WHITE);
        }
        init_pair(kScreen, COLOR_WHITE, COLOR_BLACK);
        bkgd(COLOR_PAIR(kScreen));
    }

    // Disabled text in a colour of its own apart from the face (bright black where the terminal has 16 colours),
    // else dimmed in the colour opposite the face: never the face's own colour.
    void initDisabled(short fg, short bg) {
        disabledAttr_ = COLOR_PAIR(kDisabled);
        if (fg == bg) {
            bool lightFace = bg == COLOR_WHITE || bg == COLOR_YELLOW || bg == COLOR_CYAN || bg == COLOR_GREEN;
            if (COLORS >= 16 && lightFace) {
                fg = 8;
            } else {
                fg = lightFace ? COLOR_BLACK : COLOR_WHITE;
                disabledAttr_ |= A_DIM;
            }
        }
        init_pair(kDisabled, fg, bg);
    }

    // Wide characters, so that ncurses never converts through the program's global locale (which the program may
    // set to anything, such as "C" in a bare shell).
    void put(int y, int x, const std::u16string& text, int maxCells) {
        if (y < 0 || y >= LINES || maxCells <= 0) return;
        std::wstring out;
        int cells = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            if (c == U'\r' || c == U'\n') continue;
            if (!unicode_ && c >= 0x80) c = U'?';
            int w = c < 0x80 ? 1 : cellWidth(std::u16string(text.substr(i, 1)));
            if (cells + w > maxCells) break;
            out += static_cast<wchar_t>(c);
            cells += w;
        }
        if (x < 0 || x >= COLS) return;
        mvaddnwstr(y, x, out.c_str(), -1);
    }

    void drawTooSmall(int cols, int rows) {
        tooSmall_ = true;
        char text[160];
        std::snprintf(text, sizeof(text),
                      "The terminal is too small for this dialog: make it at least %d x %d (now %d x %d).", cols, rows,
                      COLS, LINES);
        attrset(COLOR_PAIR(kScreen) | A_BOLD);
        auto lines = wrapCells(fromUtf8(text), std::max(1, COLS - 2));
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            put(std::max(1, LINES / 2 - 1) + i, 1, lines[i], COLS - 2);
        attrset(COLOR_PAIR(kScreen));
    }

    // The controls' painting on the terminal.
    class Screen : public tty::Canvas {
    public:
        explicit Screen(Tty& tty) : tty_(tty) {}
        void text(int y, int x, std::u16string_view text, int maxCells, tty::Pen pen) override {
            pick(pen);
            tty_.put(y, x, std::u16string(text), maxCells);
        }
        void fill(int y, int x, int w, tty::Pen pen) override {
            if (w <= 0) return;
            pick(pen);
            mvhline(y, x, ' ', w);
        }
        void rule(int y, int x, int w, tty::Pen pen) override {
            if (w <= 0) return;
            pick(pen);
            if (tty_.unicode_)
                mvhline_set(y, x, WACS_HLINE, w);
            else
                mvhline(y, x, '-', w);
        }
        bool unicode() const override { return tty_.unicode_; }

    private:
        void pick(tty::Pen pen) {
            static const std::map<tty::Ink, short> pairs = {
                {tty::Ink::Dialog, kDialog}, {tty::Ink::Caption, kCaption}, {tty::Ink::Button, kButton},
                {tty::Ink::Focus, kFocus},   {tty::Ink::Edit, kEdit},       {tty::Ink::Progress, kProgress},
                {tty::Ink::Screen, kScreen}};
            int attr = pen.ink == tty::Ink::Disabled ? tty_.disabledAttr_ : COLOR_PAIR(pairs.at(pen.ink));
            if (pen.ink == tty::Ink::Focus) attr |= A_REVERSE | A_BOLD;
            if (pen.bold) attr |= A_BOLD;
            if (pen.underline) attr |= A_UNDERLINE;
            attrset(attr);
        }
        Tty& tty_;
    };

    // A window that draws itself, such as the status box: a small framed box centred on the screen, as wide as the
    // window at the dialogs' scale where the screen allows, with its one line centred and ended by "..." when it is
    // too long.
    void drawStatusBox(const std::u16string& text, const RECT& rect) {
        constexpr int kPixelsPerCell = 6;
        int width = std::clamp(static_cast<int>((rect.right - rect.left) / kPixelsPerCell), 12, COLS - 2);
        int inner = width - 4;
        int top = std::max(1, (LINES - 3) / 2), left = (COLS - width) / 2;
        std::u16string line = text;
        line.erase(std::remove_if(line.begin(), line.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }),
                   line.end());
        if (cellWidth(line) > inner) {
            while (!line.empty() && cellWidth(line) > inner - 3) line.pop_back();
            line += u"...";
        }
        attrset(COLOR_PAIR(kDialog));
        for (int y = 0; y < 3; ++y) mvhline(top + y, left, ' ', width);
        if (unicode_) {
            mvhline_set(top, left + 1, WACS_HLINE, width - 2);
            mvhline_set(top + 2, left + 1, WACS_HLINE, width - 2);
            mvvline_set(top + 1, left, WACS_VLINE, 1);
            mvvline_set(top + 1, left + width - 1, WACS_VLINE, 1);
            mvadd_wch(top, left, WACS_ULCORNER);
            mvadd_wch(top, left + width - 1, WACS_URCORNER);
            mvadd_wch(top + 2, left, WACS_LLCORNER);
            mvadd_wch(top + 2, left + width - 1, WACS_LRCORNER);
        } else {
            mvhline(top, left, '-', width);
            mvhline(top + 2, left, '-', width);
            mvaddch(top + 1, left, '|');
            mvaddch(top + 1, left + width - 1, '|');
        }
        put(top + 1, left + 2 + (inner - cellWidth(line)) / 2, line, inner);
    }

    void drawDialog(const DialogSnapshot& d) {
        // The skin takes over what it paints; unloading the skin releases these windows again.
        auto& skin = vantu::skin::SkinManager::instance();
        skin.applyTo(d.hwnd, true);
        for (const auto& c : d.controls) skin.applyTo(c.hwnd, false);
        if (d.hwnd != shownDialog_) {
            shownDialog_ = d.hwnd;
            scroll_ = 0;
        }
        if (COLS < kMinCols || LINES < kMinLines) return drawTooSmall(kMinCols, kMinLines);
        Layout l = layoutDialog(d, COLS, LINES);
        if (l.neededRows > 0) return drawTooSmall(kMinCols, l.neededRows);
        tty::PaintState state;
        state.scroll = scroll_;
        Screen screen(*this);
        tty::paintDialog(screen, d, l, state);
        overflow_ = state.overflow;
        cursor_ = state.cursor;
        // An open list over everything.
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const auto& c = d.controls[i];
            if (!c.visible || c.role != "combo" || !c.dropped || c.items.empty()) continue;
            const Cell& cell = l.cells[i];
            drawList(c, l.left + 1 + cell.x, l.top + 1 + cell.y, cell.w, l.top + 1, l.top + 1 + l.height);
        }
        attrset(COLOR_PAIR(kScreen));
    }

    // A combo box's open list: below the box where the dialog has room for it, else above; as many entries as fit,
    // scrolled to the marked one, with marks where more are above or below.
    void drawList(const ControlSnapshot& c, int x, int y, int w, int dialogTop, int dialogBottom) {
        int count = static_cast<int>(c.items.size());
        int roomBelow = dialogBottom - (y + 1), roomAbove = y - dialogTop;
        bool down = roomBelow >= std::min(count, 4) || roomBelow >= roomAbove;
        int rows = std::max(1, std::min(count, down ? roomBelow : roomAbove));
        int first = down ? y + 1 : y - rows;
        int hot = std::clamp(c.hot, 0, count - 1);
        if (listCombo_ != c.hwnd) listCombo_ = c.hwnd, listTop_ = 0;
        listTop_ = std::clamp(listTop_, std::max(0, hot - rows + 1), std::min(hot, count - rows));
        listOpen_ = true;
        for (int i = 0; i < rows; ++i) {
            int item = listTop_ + i;
            attrset(item == hot ? COLOR_PAIR(kFocus) | A_REVERSE | A_BOLD : COLOR_PAIR(kEdit));
            mvhline(first + i, x, ' ', w);
            put(first + i, x + 1, c.items[static_cast<size_t>(item)], w - 3);
            const char16_t* more = nullptr;
            if (i == 0 && listTop_ > 0) more = unicode_ ? u"\u25B2" : u"^";
            if (i == rows - 1 && listTop_ + rows < count) more = unicode_ ? u"\u25BC" : u"v";
            if (more) put(first + i, x + w - 1, more, 1);
        }
    }

    void render() {
        if (vantu::skin::SkinManager::instance().name() != skinName_) applyColours();
        erase();
        attrset(COLOR_PAIR(kScreen) | A_BOLD);
        std::string head = program_ + (skinName_.empty() ? "" : "  [" + skinName_ + "]");
        if (!plainWhy_.empty()) head += "  (" + plainWhy_ + ")";
        mvaddnstr(0, 0, head.c_str(), COLS);
        overflow_ = false;
        tooSmall_ = false;
        listOpen_ = false;
        cursor_ = {-1, -1};
        auto open = Manager::get().modalDialogs();
        if (!open.empty()) drawDialog(snapshotDialog(open.back()));
        {
            // Windows that draw themselves (the status box) stay on top.
            std::lock_guard lk(mu_);
            for (auto& [hwnd, drawn] : drawn_)
                if (IsWindow(hwnd) && IsWindowVisible(hwnd)) drawStatusBox(drawn.first, drawn.second);
        }
        attrset(COLOR_PAIR(kScreen));
        auto help = tty::keyHelp(COLS, listOpen_, overflow_);
        int helpTop = LINES - static_cast<int>(help.size());
        for (size_t i = 0; i < help.size(); ++i) {
            mvhline(helpTop + static_cast<int>(i), 0, ' ', COLS);
            mvaddnstr(helpTop + static_cast<int>(i), 0, help[i].c_str(), COLS);
        }
        if (cursor_.first >= 0 && !tooSmall_ && !listOpen_) {
            curs_set(1);
            move(cursor_.first, cursor_.second);
        } else {
            curs_set(0);
        }
        refresh();
    }

    // The focused control of the dialog as its thread has it once it took the keys before this one.
    ControlSnapshot focusedControl(HWND dialog) {
        settle(dialog);
        HWND focus = nullptr;
        if (auto w = Manager::get().lockWindow(dialog)) focus = w->focus;
        return focus ? snapshotControl(focus) : ControlSnapshot{};
    }

    // The `action` lines a script's statements would write for the key; written before the key goes to the dialog.
    void recordKey(HWND d, int k) {
        ControlSnapshot f = focusedControl(d);
        bool list = f.role == "combo" && f.dropped;
        switch (k) {
            case '\n':
            case '\r':
            case KEY_ENTER:
                if (list) {
                    if (f.hot >= 0 && f.hot != f.selected && f.hot < static_cast<int>(f.items.size()))
                        recorder_.action("select " + std::to_string(f.id) + " " + toUtf8(f.items[f.hot]));
                } else {
                    recorder_.action("enter");
                }
                break;
            case 27:
                if (!list) recorder_.action("escape");
                break;
            case ' ':
                if (f.enabled && f.role == "button")
                    recorder_.action("click " + std::to_string(f.id));
                else if (f.enabled && f.role == "checkbox")
                    recorder_.action((f.checked ? "untick " : "tick ") + std::to_string(f.id));
                else if (f.enabled && f.role == "radio")
                    recorder_.action("tick " + std::to_string(f.id));
                break;
            case KEY_UP:
            case KEY_DOWN:
            case KEY_LEFT:
            case KEY_RIGHT: {
                bool back = k == KEY_UP || k == KEY_LEFT;
                if (f.role == "radio") {
                    auto group = radioGroup(d, f.hwnd);
                    auto it = std::find(group.begin(), group.end(), f.hwnd);
                    if (it != group.end() && group.size() > 1) {
                        size_t i = static_cast<size_t>(it - group.begin());
                        HWND next = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
                        recorder_.action("tick " + std::to_string(GetDlgCtrlID(next)));
                    }
                } else if (f.role == "combo" && !list && (k == KEY_UP || k == KEY_DOWN) && !f.items.empty() &&
                           !SendMessageW(f.hwnd, CB_GETEXTENDEDUI, 0, 0)) {
                    int to = std::clamp(f.selected < 0 ? 0 : f.selected + (back ? -1 : 1), 0,
                                        static_cast<int>(f.items.size()) - 1);
                    if (to != f.selected)
                        recorder_.action("select " + std::to_string(f.id) + " " + toUtf8(f.items[to]));
                }
                break;
            }
            case KEY_F(4):
                recorder_.action("close");
                break;
            default:
                break;
        }
    }

    void key(int k) {
        constexpr int kCtrlC = 3;
        if (k == kCtrlC) k = KEY_F(4);
        if (k == KEY_RESIZE) {
            dirty_ = true;
            return;
        }
        // While the notice asks for a larger terminal, the dialog is not shown: keys would act on it unseen.
        if (tooSmall_) return;
        auto open = Manager::get().modalDialogs();
        if (open.empty()) return;
        HWND d = open.back();
        ControlSnapshot f = focusedControl(d);
        bool list = f.role == "combo" && f.dropped;
        if (k != KEY_F(4) || snapshotDialog(d).hasCloseBox) recordKey(d, k);
        switch (k) {
            case '\t':
                postKey(d, VK_TAB);
                break;
            case KEY_BTAB:
                PostMessageW(f.hwnd ? f.hwnd : d, WM_KEYDOWN, VK_TAB, 1);
                break;
            case KEY_LEFT:
                postKey(d, VK_LEFT);
                break;
            case KEY_RIGHT:
                postKey(d, VK_RIGHT);
                break;
            case KEY_UP:
                postKey(d, VK_UP);
                break;
            case KEY_DOWN:
                postKey(d, VK_DOWN);
                break;
            case KEY_HOME:
                postKey(d, VK_HOME);
                break;
            case KEY_END:
                postKey(d, VK_END);
                break;
            case KEY_DC:
                postKey(d, VK_DELETE);
                break;
            case '\n':
            case '\r':
            case KEY_ENTER:
                postKey(d, VK_RETURN);
                break;
            case 27:
                postKey(d, VK_ESCAPE);
                break;
            case ' ':
                // Space opens a combo box's list; on other controls it presses them.
                if (f.role == "combo" && f.enabled && !list) {
                    PostMessageW(f.hwnd, CB_SHOWDROPDOWN, TRUE, 0);
                    break;
                }
                postKey(d, VK_SPACE);
                postChar(d, u' ');
                break;
            case KEY_NPAGE:
                if (list)
                    postKey(d, VK_NEXT);
                else
                    ++scroll_;
                break;
            case KEY_PPAGE:
                if (list)
                    postKey(d, VK_PRIOR);
                else
                    scroll_ = std::max(0, scroll_ - 1);
                break;
            case KEY_F(4):
                if (snapshotDialog(d).hasCloseBox) postClose(d);
                break;
            case KEY_BACKSPACE:
            case 127:
            case 8:
                postChar(d, 8);
                break;
            default:
                if (k >= 0x20 && k < 0x7F) postChar(d, static_cast<char16_t>(k));
                break;
        }
        dirty_ = true;
    }

    // Hands the terminal to a started program that asks for it and takes it back, with this screen drawn again,
    // once that program gives it back or ends.
    void lendTerminal(int connection) {
        endwin();
        lent_ = true;
        // Suspended and resumed meanwhile (Ctrl-Z, fg), this program just stops and goes on: the curses handler would
        // restore its own screen over the borrower's.
        struct sigaction plain {};
        struct sigaction previous {};
        plain.sa_handler = SIG_DFL;
        ::sigemptyset(&plain.sa_mask);
        const bool plainStop = ::sigaction(SIGTSTP, &plain, &previous) == 0;
        if (TerminalOffer::grant(connection, input_, output_)) TerminalOffer::waitUntilReturned(connection, running_);
        ::close(connection);
        if (plainStop) ::sigaction(SIGTSTP, &previous, nullptr);
        if (!running_) return;
        lent_ = false;
        clearok(curscr, TRUE);
        refresh();
        dirty_ = true;
    }

    // The program that lent this one the terminal ended (killed, or ended while it waited): the terminal went back to
    // whoever started that program, so this one must not draw or read on it any more, nor stay behind invisible
    // holding what it holds. It ends in order, as when the display of the graphical front end is lost.
    [[noreturn]] void endWithoutLender() {
        const std::string message = program_ + ": the program that lent the terminal ended";
        recorder_.write("FAIL " + message);
        failFast(message, kLenderLostStatus);
    }

    void release() {
        if (screen_) delscreen(screen_);
        screen_ = nullptr;
        for (FILE** file : {&inFile_, &outFile_}) {
            if (*file) std::fclose(*file);
            *file = nullptr;
        }
        giveBack(lease_);
    }

    // Leaves the screen as it was before this program drew, stops the whole process as the plain Ctrl-Z does, and
    // draws the screen again once the process goes on.
    void suspendHere() {
        suspendAsked = 0;
        const sig_atomic_t asked = continuedWhenAsked;
        struct sigaction plain {};
        struct sigaction ours {};
        plain.sa_handler = SIG_DFL;
        ::sigemptyset(&plain.sa_mask);
        if (::sigaction(SIGTSTP, &plain, &ours) != 0) return;
        // The stop is made first, held back on this thread: a continue from now on drops it. The shell may have the
        // terminal back already (it saw the lender stop): the screen is left all the same.
        sigset_t held, mask;
        ::sigemptyset(&held);
        ::sigaddset(&held, SIGTSTP);
        ::sigaddset(&held, SIGTTOU);
        ::pthread_sigmask(SIG_BLOCK, &held, &mask);
        ::raise(SIGTSTP);
        sigset_t stop;
        ::sigemptyset(&stop);
        ::sigaddset(&stop, SIGTSTP);
        if (continued != asked) {
            // Continued before the stop was made: the stop is taken back unmade.
            const timespec none{};
            ::sigtimedwait(&stop, nullptr, &none);
        } else {
            endwin();
            ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
        }
        ::sigaction(SIGTSTP, &ours, nullptr);
        clearok(curscr, TRUE);
        refresh();
        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
        dirty_ = true;
    }

    void loop() {
        TerminalLocale encoding(locale_);
        int idle = 0;
        while (running_) {
            if (suspendAsked) suspendHere();
            if (lenderGone(lease_)) endWithoutLender();
            if (int connection = offer_.takeRequest(); connection >= 0) {
                lendTerminal(connection);
                continue;
            }
            if (dirty_.exchange(false) || ++idle > 10) {
                idle = 0;
                render();
            }
            int k = getch();
            if (k != ERR) key(k);
        }
    }

    std::string program_;
    TranscriptRecorder recorder_;
    std::string skinName_;
    std::string plainWhy_;  // why the marks are plain ASCII; empty when drawn in UTF-8
    bool unicode_ = true;
    locale_t locale_ = nullptr;  // kept for the process's life: the terminal may be taken again
    int disabledAttr_ = 0;
    int input_ = 0;
    int output_ = 1;
    TerminalLease lease_;
    TerminalOffer offer_;
    SCREEN* screen_ = nullptr;
    FILE* inFile_ = nullptr;
    FILE* outFile_ = nullptr;
    bool lent_ = false;  // the terminal's thread only, and stop() after it ended
    // Ctrl-Z's handling, and a continue's, before this front end took the terminal.
    struct sigaction stopBefore_ {};
    struct sigaction continueBefore_ {};
    bool stopHandled_ = false;
    bool continueHandled_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> dirty_{true};
    std::thread thread_;
    std::mutex mu_;
    std::map<HWND, std::pair<std::u16string, RECT>> drawn_;  // the last text each window drew, in its rectangle
    // Used by the terminal's thread only.
    HWND shownDialog_ = nullptr;
    int scroll_ = 0;
    bool overflow_ = false;
    bool tooSmall_ = false;
    bool listOpen_ = false;
    HWND listCombo_ = nullptr;
    int listTop_ = 0;
    std::pair<int, int> cursor_{-1, -1};
};

}  // namespace

std::shared_ptr<TtyFrontEnd> TtyFrontEnd::create(const std::string& programName, std::shared_ptr<Transcript> transcript,
                                                 std::string& error) {
    auto tty = std::make_shared<Tty>(programName, std::move(transcript));
    if (!tty->start(error)) return nullptr;
    return tty;
}

}  // namespace vantu::ui
