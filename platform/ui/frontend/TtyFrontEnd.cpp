#include "platform/ui/frontend/TtyFrontEnd.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/skin/SkinManager.h"
#include "platform/ui/wm/TextMetric.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

// Below this size no dialog is drawn, only a request for a larger terminal.
constexpr int kMinCols = 60;
constexpr int kMinLines = 16;

// Colour pairs.
enum Pair : short { kDialog = 1, kCaption, kButton, kFocus, kEdit, kDisabled, kProgress, kScreen };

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
        if (!std::setlocale(LC_CTYPE, "") || std::strstr(std::setlocale(LC_CTYPE, nullptr), "UTF-8") == nullptr)
            std::setlocale(LC_CTYPE, "C.UTF-8");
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
        timeout(30);
        if (has_colors()) start_color();
        applyColours();
        running_ = true;
        thread_ = std::thread([this] { loop(); });
        return true;
    }

    void stop() {
        if (!running_.exchange(false)) return;
        if (thread_.joinable()) thread_.join();
        endwin();
    }

    void dialogOpened(const DialogSnapshot&) override { dirty_ = true; }
    void dialogClosed(HWND, const std::u16string&, INT_PTR) override { dirty_ = true; }
    void controlChanged(HWND, const ControlSnapshot&) override { dirty_ = true; }
    void windowShown(HWND, bool) override { dirty_ = true; }
    void textDrawn(HWND hwnd, const std::u16string& text, const RECT&, UINT) override {
        std::lock_guard lk(mu_);
        drawn_[hwnd] = text;
        dirty_ = true;
    }
    int finish() override {
        stop();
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

    // Where a control lands in the terminal: dialogs larger than the screen are scaled to it. Columns scale
    // linearly; rows keep their order, and controls that start on different rows stay on different rows, so no
    // control hides another.
    struct Cell {
        int x = 0, y = 0, w = 1, h = 1;
    };
    struct Layout {
        int top = 0, left = 0, width = 0, height = 0;
        std::vector<Cell> cells;  // one per control of the snapshot
        int neededRows = 0;       // screen lines the dialog needs at least; 0 when it fits
    };

    static Layout layoutDialog(const DialogSnapshot& d, int cols, int lines) {
        Layout l;
        int cw = std::max(1, d.baseX), ch = std::max(1, d.baseY);
        int naturalW = static_cast<int>((d.rect.right - d.rect.left + cw - 1) / cw);
        int naturalH = static_cast<int>((d.rect.bottom - d.rect.top + ch - 1) / ch);
        for (const auto& c : d.controls) {
            if (!c.visible) continue;
            naturalW = std::max(naturalW, static_cast<int>((c.rect.right + cw - 1) / cw));
            naturalH = std::max(naturalH, static_cast<int>((c.rect.bottom + ch - 1) / ch));
        }
        // One screen line for the program's name, one for the key help, one each for caption and bottom border.
        int availW = cols - 2, availH = lines - 4;
        l.width = std::min(availW, std::max(20, naturalW));
        l.height = std::min(availH, std::max(4, naturalH));
        double sx = naturalW > l.width ? static_cast<double>(l.width) / naturalW : 1.0;
        double sy = naturalH > l.height ? static_cast<double>(l.height) / naturalH : 1.0;

        std::vector<int> rows;
        for (const auto& c : d.controls)
            if (c.visible) rows.push_back(static_cast<int>(c.rect.top / ch));
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::vector<int> scaled(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            scaled[i] = static_cast<int>(rows[i] * sy);
            if (i > 0) scaled[i] = std::max(scaled[i], scaled[i - 1] + 1);
        }
        for (size_t i = rows.size(); i-- > 0;)
            scaled[i] = std::min(scaled[i], i + 1 < rows.size() ? scaled[i + 1] - 1 : l.height - 1);
        if (!scaled.empty() && scaled.front() < 0) {
            l.neededRows = static_cast<int>(rows.size()) + 4;
            return l;
        }
        auto rowOf = [&](int naturalRow) {
            auto it = std::lower_bound(rows.begin(), rows.end(), naturalRow);
            return scaled[it - rows.begin()];
        };
        l.top = std::max(1, (lines - l.height - 2) / 2);
        l.left = std::max(0, (cols - l.width - 2) / 2);
        l.cells.resize(d.controls.size());
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const auto& c = d.controls[i];
            if (!c.visible) continue;
            Cell& cell = l.cells[i];
            cell.x = std::min(l.width - 1, static_cast<int>(c.rect.left / cw * sx));
            cell.w = std::clamp(static_cast<int>((c.rect.right - c.rect.left) / cw * sx + 0.5), 1, l.width - cell.x);
            int row = static_cast<int>(c.rect.top / ch);
            cell.y = rowOf(row);
            // Down to the next control below that shares columns with this one, or the bottom.
            int limit = l.height;
            for (size_t j = 0; j < d.controls.size(); ++j) {
                const auto& o = d.controls[j];
                if (j == i || !o.visible || o.rect.top / ch <= row) continue;
                if (o.rect.right <= c.rect.left || o.rect.left >= c.rect.right) continue;
                limit = std::min(limit, rowOf(static_cast<int>(o.rect.top / ch)));
            }
            int natural = std::max(1, static_cast<int>((c.rect.bottom - c.rect.top) / ch * sy + 0.5));
            cell.h = std::max(1, c.role == "text" ? limit - cell.y : std::min(natural, limit - cell.y));
        }
        return l;
    }

    void drawTooSmall(int cols, int rows) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "The terminal is too small for this dialog: make it at least %d x %d (now %d x %d).", cols, rows,
                      COLS, LINES);
        attrset(COLOR_PAIR(kScreen) | A_BOLD);
        LOGFONTW lf = defaultFont();
        lf.lfHeight = -11;
        auto lines = wrapText(lf, fromUtf8(text), std::max(1, COLS - 2) * 6);
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            put(std::max(1, LINES / 2 - 1) + i, 1, lines[i], COLS - 2);
        attrset(COLOR_PAIR(kScreen));
    }

    // Lines of a text broken to a width in cells; words longer than the width are cut.
    static std::vector<std::u16string> wrapCells(const std::u16string& text, int width) {
        LOGFONTW lf = defaultFont();
        lf.lfHeight = -11;  // six pixels a cell
        std::vector<std::u16string> out;
        for (auto& line : wrapText(lf, text, width * 6)) {
            std::u16string rest = line;
            while (cellWidth(rest) > width) {
                size_t n = 0;
                int cells = 0;
                while (n < rest.size() && cells + cellWidth(rest.substr(n, 1)) <= width)
                    cells += cellWidth(rest.substr(n++, 1));
                if (n == 0) n = 1;
                out.push_back(rest.substr(0, n));
                rest.erase(0, n);
            }
            out.push_back(rest);
        }
        return out;
    }

    static bool interactive(const ControlSnapshot& c) {
        return c.role == "button" || c.role == "checkbox" || c.role == "radio" || c.role == "edit" ||
               c.role == "combo" || c.role == "listbox" || c.role == "progress";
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
        int top = l.top, left = l.left, width = l.width, height = l.height;
        attrset(COLOR_PAIR(kDialog));
        for (int y = 0; y < height + 2; ++y) mvhline(top + y, left, ' ', width + 2);
        attrset(COLOR_PAIR(kCaption) | A_BOLD);
        mvhline(top, left, ' ', width + 2);
        put(top, left + 1, u" " + d.caption + u" ", width - 4);
        if (d.hasCloseBox) mvaddstr(top, left + width - 1, "[x]");
        // Static parts first, so that nothing a user acts on is drawn over.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < d.controls.size(); ++i) {
                const auto& c = d.controls[i];
                if (!c.visible || interactive(c) != (pass == 1)) continue;
                const Cell& cell = l.cells[i];
                drawControl(c, left + 1 + cell.x, top + 1 + cell.y, cell.w, cell.h, left + 1 + width);
            }
        }
        attrset(COLOR_PAIR(kScreen));
    }

    void drawControl(const ControlSnapshot& c, int x, int y, int w, int h, int right) {
        int attr = c.enabled ? COLOR_PAIR(kDialog) : COLOR_PAIR(kDisabled);
        int focusAttr = COLOR_PAIR(kFocus) | A_REVERSE | A_BOLD;
        const std::u16string& text = c.text;
        if (c.role == "button") {
            // Brackets mark a button, doubled for the default one; the label keeps its own "<" and ">".
            std::u16string name = stripMnemonicsOf(text);
            std::u16string label = c.isDefault ? u"[[ " + name + u" ]]" : u"[ " + name + u" ]";
            x = std::max(0, std::min(x, right - cellWidth(label)));
            attrset(c.focused ? focusAttr : c.enabled ? COLOR_PAIR(kButton) : COLOR_PAIR(kDisabled));
            put(y, x, label, right - x);
        } else if (c.role == "checkbox" || c.role == "radio") {
            std::u16string mark = c.role == "radio" ? (c.checked ? u"(*) " : u"( ) ") : (c.checked ? u"[x] " : u"[ ] ");
            attrset(c.focused ? focusAttr : attr);
            put(y, x, mark + stripMnemonicsOf(text), w);
        } else if (c.role == "edit") {
            attrset(c.focused ? focusAttr | A_UNDERLINE : COLOR_PAIR(kEdit) | A_UNDERLINE);
            mvhline(y, x, ' ', w);
            put(y, x, text, w);
        } else if (c.role == "combo" || c.role == "listbox") {
            attrset(c.focused ? focusAttr : COLOR_PAIR(kEdit));
            std::u16string sel =
                c.selected >= 0 && c.selected < static_cast<int>(c.items.size()) ? c.items[c.selected] : u"";
            mvhline(y, x, ' ', w);
            put(y, x, sel, w - 2);
            mvaddstr(y, x + w - 1, "v");
        } else if (c.role == "progress") {
            int span = std::max(1, c.rangeMax - c.rangeMin);
            int inner = std::max(0, w - 2);
            int filled = std::clamp((c.position - c.rangeMin) * inner / span, 0, inner);
            attrset(COLOR_PAIR(kProgress));
            mvaddch(y, x, '[');
            for (int i = 0; i < inner; ++i) mvaddch(y, x + 1 + i, i < filled ? '#' : '.');
            mvaddch(y, x + inner + 1, ']');
        } else if (c.role == "icon") {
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
            auto lines = wrapCells(stripMnemonicsOf(text), w);
            int first = 0;
            if (static_cast<int>(lines.size()) > h) {
                // Too long for its place: PgUp and PgDn scroll it.
                overflow_ = true;
                first = std::min(scroll_, static_cast<int>(lines.size()) - h);
            }
            for (int i = 0; i < h && first + i < static_cast<int>(lines.size()); ++i)
                put(y + i, x, lines[first + i], w);
        } else if (c.role == "list") {
            attrset(COLOR_PAIR(kEdit));
            put(y, x, fromUtf8(c.detail), w);
        }
        if (c.focused && x > 0) {
            attrset(COLOR_PAIR(kDialog) | A_BOLD);
            put(y, x - 1, u"\u25BA", 1);
        }
    }

    static std::u16string stripMnemonicsOf(const std::u16string& text) {
        std::u16string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size())
                ++i;
            else if (text[i] == u'&')
                continue;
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
        {
            std::lock_guard lk(mu_);
            int row = LINES - 2;
            for (auto& [hwnd, text] : drawn_) {
                if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) continue;
                put(row--, 0, text, COLS);
            }
        }
        overflow_ = false;
        auto open = Manager::get().modalDialogs();
        if (!open.empty()) drawDialog(snapshotDialog(open.back()));
        attrset(COLOR_PAIR(kScreen));
        mvhline(LINES - 1, 0, ' ', COLS);
        mvaddnstr(LINES - 1, 0,
                  overflow_ ? "Tab/arrows: move  Enter: default  Esc: cancel  Space: press  PgUp/PgDn: scroll"
                            : "Tab/arrows: move  Enter: default  Esc: cancel  Space: press  F4: close box",
                  COLS);
        refresh();
    }

    void key(int k) {
        if (k == KEY_RESIZE) {
            dirty_ = true;
            return;
        }
        auto open = Manager::get().modalDialogs();
        if (open.empty()) return;
        HWND d = open.back();
        switch (k) {
            case '\t':
                postKey(d, VK_TAB);
                break;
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
                postChar(d, u' ');
                break;
            case KEY_NPAGE:
                ++scroll_;
                break;
            case KEY_PPAGE:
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

    void loop() {
        int idle = 0;
        while (running_) {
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
    std::atomic<bool> dirty_{true};
    std::thread thread_;
    std::mutex mu_;
    std::map<HWND, std::u16string> drawn_;
    // Used by the terminal's thread only.
    HWND shownDialog_ = nullptr;
    int scroll_ = 0;
    bool overflow_ = false;
};

}  // namespace

std::shared_ptr<TtyFrontEnd> TtyFrontEnd::create(const std::string& programName, std::string& error) {
    auto tty = std::make_shared<Tty>(programName);
    if (!tty->start(error)) return nullptr;
    return tty;
}

}  // namespace vantu::ui
