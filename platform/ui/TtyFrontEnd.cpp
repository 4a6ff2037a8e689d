/*
 * Runs an interactive curses terminal UI on its own thread. start checks that stdin and stdout are
 * terminals, initialises curses and starts loop. The front-end callbacks only flag a redraw, and
 * textDrawn also records text under mu_. loop redraws when flagged or after about eleven idle
 * passes, and reads keys with a 30 ms timeout. It turns each key into key, character or close
 * messages for the topmost modal dialog, and render draws that dialog from a snapshot. stop clears
 * running_, joins the thread and only then calls endwin, so curses is never used from two threads
 * at once.
 */
#include "platform/ui/TtyFrontEnd.h"

#include <clocale>
#include <cstring>
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/skin/SkinManager.h"
#include "platform/ui/TextMetric.h"
#include "platform/ui/WindowManager.h"

namespace vantu::ui {

namespace {

// Colour pairs.
enum Pair : short { kDialog = 1, kCaption, kButton, kFocus, kEdit, kDisabled, kProgress, kScreen };

// Thresholds each channel at 127, with red as bit 1, green as 2 and blue as 4, and indexes the
// table in curses colour order. RGB(200,30,220) gives 1|4 = 5, which is COLOR_MAGENTA, and
// RGB(128,128,128) gives 7, which is COLOR_WHITE.
short nearestColour(COLORREF c) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int bits = (r > 127 ? 1 : 0) | (g > 127 ? 2 : 0) | (b > 127 ? 4 : 0);
    static const short table[8] = {COLOR_BLACK, COLOR_RED,     COLOR_GREEN, COLOR_YELLOW,
                                   COLOR_BLUE,  COLOR_MAGENTA, COLOR_CYAN,  COLOR_WHITE};
    return table[bits];
}

class Tty : public TtyFrontEnd {
public:
    explicit Tty(std::string program) : program_(std::move(program)) {}
    ~Tty() override { stop(); }

    bool start(std::string& error) {
        // If the environment locale cannot be set or is not UTF-8, it falls back to C.UTF-8,
        // because put hands curses UTF-8 strings.
        if (!std::setlocale(LC_CTYPE, "") || std::strstr(std::setlocale(LC_CTYPE, nullptr), "UTF-8") == nullptr)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        // If either stream is redirected, start fails with a message before curses is touched.
        if (!isatty(0) || !isatty(1)) {
            error = program_ + ": VANTU_UI=tty needs a terminal";
            return false;
        }
        ::setenv("ESCDELAY", "25", 0);
        if (!initscr()) {
            error = program_ + ": the terminal cannot be used";
            return false;
        }
        cbreak();
        noecho();
        keypad(stdscr, TRUE);
        curs_set(0);
        // getch waits at most 30 ms, so loop keeps cycling with no input and notices running_ and
        // dirty_ changing.
        timeout(30);
        if (has_colors()) start_color();
        applyColours();
        running_ = true;
        // From here on only loop drives curses until stop joins the thread.
        thread_ = std::thread([this] { loop(); });
        return true;
    }

    void stop() {
        // The exchange lets only the first of the destructor and finish join the thread and call
        // endwin. When start failed, running_ never became true, so nothing is done.
        if (!running_.exchange(false)) return;
        if (thread_.joinable()) thread_.join();
        endwin();
    }

    // These callbacks draw nothing themselves. They set dirty_, and the loop thread redraws on its
    // next pass.
    void dialogOpened(const DialogSnapshot&) override { dirty_ = true; }
    void dialogClosed(HWND, const std::u16string&, INT_PTR) override { dirty_ = true; }
    void controlChanged(HWND, const ControlSnapshot&) override { dirty_ = true; }
    void windowShown(HWND, bool) override { dirty_ = true; }
    // drawn_ is read by render on the loop thread, hence the lock. A later draw to the same window
    // replaces its earlier text.
    void textDrawn(HWND hwnd, const std::u16string& text, const RECT&, UINT) override {
        std::lock_guard lk(mu_);
        drawn_[hwnd] = text;
        dirty_ = true;
    }
    // Always reports 0, so AfxWinMain's result then comes from the application.
    int finish() override {
        stop();
        return 0;
    }

private:
    // Runs at start and again whenever the skin name changes. Skin colours go through
    // nearestColour, and without a skin a fixed palette is used. kScreen is always white on black
    // and becomes the background.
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
            init_pair(kDisabled, nearestColour(colours->disabled), nearestColour(colours->dialogFace));
            init_pair(kProgress, nearestColour(colours->progress), nearestColour(colours->dialogFace));
        } else {
            init_pair(kDialog, COLOR_BLACK, COLOR_WHITE);
            init_pair(kCaption, COLOR_WHITE, COLOR_BLUE);
            init_pair(kButton, COLOR_BLACK, COLOR_CYAN);
            init_pair(kFocus, COLOR_WHITE, COLOR_BLACK);
            init_pair(kEdit, COLOR_BLACK, COLOR_WHITE);
            init_pair(kDisabled, COLOR_BLUE, COLOR_WHITE);
            init_pair(kProgress, COLOR_BLUE, COLOR_WHITE);
        }
        init_pair(kScreen, COLOR_WHITE, COLOR_BLACK);
        bkgd(COLOR_PAIR(kScreen));
    }

    // Drops CR and LF and adds characters while their cellWidth total fits maxCells. If every
    // character is one cell wide, "ab\ncd" with maxCells 3 draws "abc". Rows or columns off screen
    // draw nothing.
    void put(int y, int x, const std::u16string& text, int maxCells) {
        if (y < 0 || y >= LINES || maxCells <= 0) return;
        std::u16string out;
        int cells = 0;
        for (char16_t c : text) {
            if (c == u'\r' || c == u'\n') continue;
            int w = cellWidth(std::u16string(1, c));
            if (cells + w > maxCells) break;
            out += c;
            cells += w;
        }
        if (x < 0 || x >= COLS) return;
        mvaddnstr(y, x, toUtf8(out).c_str(), -1);
    }

    void drawDialog(const DialogSnapshot& d, HWND focusTarget) {
        (void)focusTarget;
        // The skin takes over what it paints; unloading the skin releases these windows again.
        auto& skin = vantu::skin::SkinManager::instance();
        skin.applyTo(d.hwnd, true);
        for (const auto& c : d.controls) skin.applyTo(c.hwnd, false);
        // The base values divide dialog units into cells and are clamped to at least 1. Width
        // rounds up and is kept between 20 and COLS-2. A 201-unit-wide rect with baseX 4 gives
        // (201+3)/4 = 51 columns. Height rounds up, gets one row added, and is kept between 4 and
        // LINES-3.
        int cw = std::max(1, d.baseX), ch = std::max(1, d.baseY);
        int width = std::min(COLS - 2, std::max(20, static_cast<int>((d.rect.right - d.rect.left + cw - 1) / cw)));
        int height = std::min(LINES - 3, std::max(4, static_cast<int>((d.rect.bottom - d.rect.top + ch - 1) / ch) + 1));
        // Centres the box together with its one-cell frame on each side, never above row 0 or left
        // of column 0.
        int top = std::max(0, (LINES - height - 2) / 2), left = std::max(0, (COLS - width - 2) / 2);
        attrset(COLOR_PAIR(kDialog));
        // Fills the whole box of width+2 by height+2 cells first, then repaints the top row as the
        // caption bar.
        for (int y = 0; y < height + 2; ++y) mvhline(top + y, left, ' ', width + 2);
        attrset(COLOR_PAIR(kCaption) | A_BOLD);
        mvhline(top, left, ' ', width + 2);
        put(top, left + 1, u" " + d.caption + u" ", width - 4);
        // The three characters end at left+width+1, the box's right edge.
        if (d.hasCloseBox) mvaddstr(top, left + width - 1, "[x]");
        attrset(COLOR_PAIR(kDialog));
        for (const auto& c : d.controls) {
            if (!c.visible) continue;
            // Offsets by one cell for the frame and the caption row. Width is cut at the box's
            // right edge, and both sizes are at least one cell.
            int x = left + 1 + c.rect.left / cw;
            int y = top + 1 + c.rect.top / ch;
            int w = std::max(1, static_cast<int>((c.rect.right - c.rect.left) / cw));
            int h = std::max(1, static_cast<int>((c.rect.bottom - c.rect.top) / ch));
            w = std::min(w, left + width + 1 - x);
            int attr = c.enabled ? COLOR_PAIR(kDialog) : COLOR_PAIR(kDisabled);
            std::u16string text = c.text;
            if (c.role == "button") {
                // The default button is shown in angle brackets and others in square brackets. put
                // gets at least the label's own width, so a narrow rect never cuts a button label.
                std::u16string label = c.isDefault ? u"< " + stripMnemonicsOf(text) + u" >" : u"[ " + stripMnemonicsOf(text) + u" ]";
                attrset(c.focused ? COLOR_PAIR(kFocus) | A_BOLD : c.enabled ? COLOR_PAIR(kButton) : COLOR_PAIR(kDisabled));
                put(y, x, label, std::max(w, cellWidth(label)));
            } else if (c.role == "checkbox" || c.role == "radio") {
                std::u16string mark = c.role == "radio" ? (c.checked ? u"(*) " : u"( ) ") : (c.checked ? u"[x] " : u"[ ] ");
                attrset(c.focused ? COLOR_PAIR(kFocus) : attr);
                put(y, x, mark + stripMnemonicsOf(text), w);
            } else if (c.role == "edit") {
                attrset(c.focused ? COLOR_PAIR(kFocus) | A_UNDERLINE : COLOR_PAIR(kEdit) | A_UNDERLINE);
                mvhline(y, x, ' ', w);
                put(y, x, text, w);
            } else if (c.role == "combo" || c.role == "listbox") {
                attrset(c.focused ? COLOR_PAIR(kFocus) : COLOR_PAIR(kEdit));
                // Any index outside the items, including -1 for no selection, shows blank. The
                // text gets w-2 cells so the "v" fits in the last column.
                std::u16string sel = c.selected >= 0 && c.selected < static_cast<int>(c.items.size()) ? c.items[c.selected] : u"";
                mvhline(y, x, ' ', w);
                put(y, x, sel, w - 2);
                mvaddstr(y, x + w - 1, "v");
            } else if (c.role == "progress") {
                // Range 0..100 at position 40 with w 12 fills 40*10/100 = 4 of the 10 inner cells.
                // The span floor of 1 avoids dividing by zero, and the clamp keeps out-of-range
                // positions inside the bar.
                int span = std::max(1, c.rangeMax - c.rangeMin);
                int filled = std::clamp((c.position - c.rangeMin) * (w - 2) / span, 0, w - 2);
                attrset(COLOR_PAIR(kProgress));
                mvaddch(y, x, '[');
                for (int i = 0; i < w - 2; ++i) mvaddch(y, x + 1 + i, i < filled ? '#' : '.');
                mvaddch(y, x + w - 1, ']');
            } else if (c.role == "icon") {
                // Only these four detail strings draw a glyph, and any other icon leaves its cells
                // blank.
                static const std::map<std::string, const char16_t*> icons = {{"image=error", u"(x)"},
                                                                             {"image=warning", u"(!)"},
                                                                             {"image=question", u"(?)"},
                                                                             {"image=information", u"(i)"}};
                auto it = icons.find(c.detail);
                attrset(COLOR_PAIR(kCaption) | A_BOLD);
                if (it != icons.end()) put(y, x, it->second, 3);
            } else if (c.role == "line") {
                attrset(attr);
                mvhline(y, x, ACS_HLINE, w);
            } else if (c.role == "text") {
                attrset(attr | (c.focused ? A_BOLD : 0));
                LOGFONTW lf = defaultFont();
                lf.lfHeight = -11;
                auto lines = wrapText(lf, stripMnemonicsOf(text), w * 6);
                // Shows at most h+2 wrapped lines, each clipped to w cells.
                for (int i = 0; i < static_cast<int>(lines.size()) && i < std::max(h, 1) + 2; ++i) put(y + i, x, lines[i], w);
            } else if (c.role == "list") {
                attrset(COLOR_PAIR(kEdit));
                put(y, x, fromUtf8(c.detail), w);
            }
        }
        attrset(COLOR_PAIR(kScreen));
    }

    // Drops each '&' and keeps the character after it, so "&&" yields one '&' and "Save && E&xit"
    // becomes "Save & Exit". A trailing lone '&' is dropped.
    static std::u16string stripMnemonicsOf(const std::u16string& text) {
        std::u16string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size()) ++i;
            else if (text[i] == u'&') continue;
            out += text[i];
        }
        return out;
    }

    void render() {
        if (vantu::skin::SkinManager::instance().name() != skinName_) applyColours();
        erase();
        attrset(COLOR_PAIR(kScreen) | A_BOLD);
        std::string head = program_ + (skinName_.empty() ? "" : "  [" + skinName_ + "]");
        mvaddnstr(0, 0, head.c_str(), COLS);
        attrset(COLOR_PAIR(kScreen));
        mvaddnstr(LINES - 1, 0, "Tab/arrows: move  Enter: default  Esc: cancel  Space: press  F4: close box", COLS);
        auto open = Manager::get().modalDialogs();
        // Only the topmost modal dialog is drawn. With none open, only the header, key help and
        // drawn texts appear.
        if (!open.empty()) drawDialog(snapshotDialog(open.back()), nullptr);
        std::lock_guard lk(mu_);
        int row = LINES - 2;
        // Stacks recorded texts upward from the row above the key help, in map order. Windows that
        // are gone or hidden are skipped, and rows that run off the top are not drawn.
        for (auto& [hwnd, text] : drawn_) {
            if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) continue;
            put(row--, 0, text, COLS);
        }
        refresh();
    }

    void key(int k) {
        auto open = Manager::get().modalDialogs();
        // With no modal dialog open, keys are dropped and no redraw is flagged.
        if (open.empty()) return;
        HWND d = open.back();
        switch (k) {
            case '\t':
                postKey(d, VK_TAB);
                break;
            // Shift+Tab posts a Tab key-down straight to the dialog's focused control, or to the
            // dialog if nothing has focus. The focus is read under the manager's lock.
            case KEY_BTAB: {
                HWND target = d;
                {
                    auto& m = Manager::get();
                    std::lock_guard lk(m.mu);
                    if (Window* w = m.find(d); w && w->focus) target = w->focus;
                }
                PostMessageW(target, WM_KEYDOWN, VK_TAB, 1);
                break;
            }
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
            case '\n':
            case '\r':
            case KEY_ENTER:
                postKey(d, VK_RETURN);
                break;
            case 27:
                postKey(d, VK_ESCAPE);
                break;
            case ' ':
                postKey(d, VK_SPACE);
                // Space goes out both as a key press and as a character.
                postChar(d, u' ');
                break;
            case KEY_F(4):
                // F4 closes the dialog only when its snapshot shows a close box.
                if (snapshotDialog(d).hasCloseBox) postClose(d);
                break;
            case KEY_BACKSPACE:
            case 127:
            case 8:
                // All three backspace codes become character 8.
                postChar(d, 8);
                break;
            default:
                // Other printable ASCII is forwarded as characters, and function keys and codes
                // above 0x7E are dropped.
                if (k >= 0x20 && k < 0x7F) postChar(d, static_cast<char16_t>(k));
                break;
        }
        dirty_ = true;
    }

    void loop() {
        int idle = 0;
        while (running_) {
            // Redraws when flagged, otherwise on every eleventh pass. With the 30 ms key timeout
            // and no input, that is roughly every third of a second.
            if (dirty_.exchange(false) || ++idle > 10) {
                idle = 0;
                render();
            }
            int k = getch();
            if (k != ERR) key(k);
        }
    }

    std::string program_;
    std::string skinName_;
    std::atomic<bool> running_{false};
    // Starts true so the first pass draws.
    std::atomic<bool> dirty_{true};
    std::thread thread_;
    std::mutex mu_;
    std::map<HWND, std::u16string> drawn_;
};

}  // namespace

// On failure the error text is set and null is returned. The Tty is then destroyed, and its stop
// does nothing.
std::shared_ptr<TtyFrontEnd> TtyFrontEnd::create(const std::string& programName, std::string& error) {
    auto tty = std::make_shared<Tty>(programName);
    if (!tty->start(error)) return nullptr;
    return tty;
}

}  // namespace vantu::ui
