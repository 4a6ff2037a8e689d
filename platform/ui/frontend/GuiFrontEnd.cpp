#include "platform/ui/frontend/GuiFrontEnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/skin/SkinManager.h"
#include "platform/ui/frontend/XftPainter.h"
#include "platform/ui/wm/GdiObjects.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

constexpr int kCaptionHeight = 22;
constexpr int kBorder = 1;
constexpr DWORD kPasswordStyle = 0x20;  // ES_PASSWORD
constexpr DWORD kNoPrefixStyle = 0x80;  // SS_NOPREFIX: '&' is no mnemonic

struct Palette {
    COLORREF face = RGB(240, 240, 240), text = RGB(0, 0, 0), captionFace = RGB(0, 84, 166),
             captionText = RGB(255, 255, 255), buttonFace = RGB(225, 225, 225), buttonText = RGB(0, 0, 0),
             focusFace = RGB(229, 241, 251), focusText = RGB(0, 0, 0), editFace = RGB(255, 255, 255),
             editText = RGB(0, 0, 0), progress = RGB(6, 176, 37), disabled = RGB(160, 160, 160),
             border = RGB(122, 122, 122), defaultBorder = RGB(0, 120, 215);
};

// What one control shows, copied under the window manager's lock.
struct ControlView {
    HWND hwnd = nullptr;
    int id = 0;
    Kind kind = Kind::Window;
    DWORD style = 0;
    std::u16string text;
    RECT rect{};
    LOGFONTW font{};
    bool focused = false;
    int check = 0;
    std::vector<std::u16string> items;
    int cursel = -1;
    int pos = 0, rangeMin = 0, rangeMax = 100;
    std::string image;
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
};

struct WindowView {
    HWND hwnd = nullptr;
    std::u16string caption;
    RECT rect{};
    DWORD style = 0, exStyle = 0;
    LOGFONTW font{};
    std::vector<ControlView> controls;
    bool ownCaption() const { return (style & WS_CAPTION) == WS_CAPTION; }
    bool closeBox() const { return ownCaption() && (style & WS_SYSMENU); }
};

std::optional<WindowView> viewOf(HWND hwnd) {
    auto& m = Manager::get();
    std::lock_guard lk(m.mu);
    Window* w = m.find(hwnd);
    if (!w) return std::nullopt;
    WindowView v;
    v.hwnd = hwnd;
    v.caption = w->text;
    v.rect = w->rect;
    v.style = w->style;
    v.exStyle = w->exStyle;
    v.font = fontOf(w->font);
    for (HWND c : w->children) {
        Window* cw = m.find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        ControlView cv;
        cv.hwnd = c;
        cv.id = cw->id;
        cv.kind = cw->kind;
        cv.style = cw->style;
        cv.text = cw->text;
        cv.rect = cw->rect;
        cv.font = fontOf(cw->font ? cw->font : w->font);
        cv.focused = w->focus == c;
        cv.check = cw->check;
        cv.items = cw->items;
        cv.cursel = cw->cursel;
        cv.pos = cw->pos;
        cv.rangeMin = cw->rangeMin;
        cv.rangeMax = cw->rangeMax;
        if (cw->image) cv.image = imageName(cw->image);
        cv.columns = cw->columns;
        cv.rows = cw->rows;
        v.controls.push_back(std::move(cv));
    }
    return v;
}

PaintFont paintFont(const LOGFONTW& lf) {
    PaintFont f;
    int h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    f.pixelHeight = h == 0 ? 11 : h;
    f.bold = lf.lfWeight >= 600;
    f.underline = lf.lfUnderline != 0;
    return f;
}

std::optional<vantu::skin::PngImage> resourceImage(const std::string& name) {
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    for (const char* type : {"bitmap", "icon"}) {
        if (auto r = findResource(type, name.substr(1))) return vantu::skin::readPng(r->data, r->size);
    }
    return std::nullopt;
}

// Lines of text broken at blanks (and anywhere between wide characters) to fit the width.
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

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT offset(RECT r, int dx, int dy) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    return r;
}

RECT inset(RECT r, int d) {
    r.left += d, r.top += d, r.right -= d, r.bottom -= d;
    return r;
}

bool isRadio(const ControlView& c) {
    DWORD t = c.style & BS_TYPEMASK;
    return c.kind == Kind::Button && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}
bool isCheck(const ControlView& c) {
    DWORD t = c.style & BS_TYPEMASK;
    return c.kind == Kind::Button && (t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE);
}
bool isGroup(const ControlView& c) { return c.kind == Kind::Button && (c.style & BS_TYPEMASK) == BS_GROUPBOX; }
bool isPush(const ControlView& c) { return c.kind == Kind::Button && !isRadio(c) && !isCheck(c) && !isGroup(c); }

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

// Paints one top-level window: the caption bar and close box where `framed`, then each control by its role.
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
        COLORREF text = enabled ? pal.text : pal.disabled;
        std::u16string label = stripMnemonics(c.text);
        int lh = p.lineHeight(f);
        switch (c.kind) {
            case Kind::Button:
                if (isPush(c)) {
                    bool isDefault = (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
                    p.fill(r, c.focused ? pal.focusFace : pal.buttonFace);
                    if (auto img = skin.image("Button")) p.image(inset(r, 1), *img);
                    p.frame(r, isDefault ? pal.defaultBorder : pal.border);
                    if (isDefault) p.frame(inset(r, 1), pal.defaultBorder);
                    if (c.focused) p.frame(inset(r, 3), pal.text);
                    int tw = p.measure(label, f);
                    p.text(r.left + (r.right - r.left - tw) / 2, r.top + (r.bottom - r.top - lh) / 2, label, f,
                           enabled ? pal.buttonText : pal.disabled, inset(r, 2));
                } else if (isGroup(c)) {
                    p.frame(RECT{r.left, r.top + lh / 2, r.right, r.bottom}, pal.border);
                    int tw = p.measure(label, f);
                    p.fill(RECT{r.left + 6, r.top, r.left + 10 + tw, r.top + lh}, pal.face);
                    p.text(r.left + 8, r.top, label, f, text, r);
                } else {
                    int box = std::min(13, static_cast<int>(r.bottom - r.top));
                    RECT b{r.left, r.top + (r.bottom - r.top - box) / 2, r.left + box,
                           r.top + (r.bottom - r.top - box) / 2 + box};
                    p.fill(b, pal.editFace);
                    p.frame(b, pal.border);
                    if (c.check == BST_CHECKED) p.fill(inset(b, 3), enabled ? pal.text : pal.disabled);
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
                p.text(r.left + 3, ty, shown, f, enabled ? pal.editText : pal.disabled, inset(r, 1));
                if (c.focused) {
                    int cx = r.left + 3 + p.measure(shown, f);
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

// Xlib keeps process-wide state (the keyboard extension, error handlers) that a test or tool with a connection of
// its own on another thread shares; its locks are only there once XInitThreads ran before any other call.
void initXlib() {
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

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

class Gui : public GuiFrontEnd {
public:
    Gui(std::string program, std::shared_ptr<Transcript> transcript)
        : program_(std::move(program)), transcript_(std::move(transcript)) {}
    ~Gui() override { stop(); }

    bool start(const std::string& displayName, std::string& error) {
        initXlib();
        display_ = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (!display_) {
            error = program_ + ": the display " +
                    (displayName.empty() ? std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                                         : displayName) +
                    " cannot be reached";
            return false;
        }
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            XCloseDisplay(display_);
            display_ = nullptr;
            error = program_ + ": no pipe for the display thread";
            return false;
        }
        ::Window root = RootWindow(display_, DefaultScreen(display_));
        Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True);
        if (check != None) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
                    Success &&
                n > 0)
                windowManager_ = true;
            if (data) XFree(data);
        }
        wmDelete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        painter_ = std::make_unique<XftPainter>(display_);
        transcript_->write("start");
        running_ = true;
        thread_ = std::thread([this] { loop(); });
        return true;
    }

    void stop() {
        if (!running_.exchange(false)) return;
        wake();
        if (thread_.joinable()) thread_.join();
        closeDrop();
        for (auto& [hwnd, xw] : windows_) destroyX(xw);
        windows_.clear();
        painter_.reset();
        XSync(display_, False);
        // The connection is left to the end of the process: closing it and opening another (a second front end in
        // one process) made later requests of the new connection fail with protocol errors, through per-display
        // state the libraries keep by the Display's address.
        static std::vector<Display*>* retired = new std::vector<Display*>();
        retired->push_back(display_);
        display_ = nullptr;
        close(wake_[0]);
        close(wake_[1]);
    }

    void dialogOpened(const DialogSnapshot& dialog) override {
        {
            std::lock_guard lk(mu_);
            for (const auto& c : dialog.controls) lastControl_[c.hwnd] = Transcript::describeControl(c);
            transcript_->dialogOpened(dialog);
        }
        markDirty();
    }
    void dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) override {
        {
            std::lock_guard lk(mu_);
            closed_.insert(dialog);
            transcript_->write("close " + quoteText(caption) + " result " + std::to_string(result));
        }
        markDirty();
    }
    void controlChanged(HWND, const ControlSnapshot& control) override {
        {
            std::lock_guard lk(mu_);
            std::string d = Transcript::describeControl(control);
            auto& last = lastControl_[control.hwnd];
            if (last != d) {
                last = d;
                transcript_->write("change " + d);
            }
        }
        markDirty();
    }
    void textDrawn(HWND hwnd, const std::u16string& text, const RECT& rect, UINT format) override {
        std::u16string caption;
        {
            auto& m = Manager::get();
            std::lock_guard lk(m.mu);
            if (Window* w = m.find(hwnd)) caption = w->text;
        }
        (void)rect, (void)format;
        {
            std::lock_guard lk(mu_);
            auto& last = lastDrawn_[hwnd];
            if (last != text) {
                last = text;
                transcript_->write("draw " + quoteText(caption) + " " + quoteText(text));
            }
        }
        markDirty();
    }
    void painted(HWND hwnd, const std::vector<PaintRecord>& records) override {
        {
            std::lock_guard lk(mu_);
            paints_[hwnd] = records;
        }
        markDirty();
    }
    void windowShown(HWND hwnd, bool shown) override {
        std::u16string caption;
        bool minimized = false;
        bool report = true;
        {
            auto& m = Manager::get();
            std::lock_guard lk(m.mu);
            Window* w = m.find(hwnd);
            if (!w) return;
            caption = w->text;
            minimized = w->minimized;
            if (w->kind == Kind::Dialog && shown && !minimized) report = false;
        }
        {
            std::lock_guard lk(mu_);
            if (!shown && closed_.count(hwnd)) report = false;
            if (shown)
                shownWindows_.insert(hwnd);
            else
                shownWindows_.erase(hwnd);
            if (report)
                transcript_->write("window " + quoteText(caption) +
                                   (shown ? (minimized ? " minimized" : " shown") : " hidden"));
        }
        markDirty();
    }
    int finish() override {
        stop();
        transcript_->write("end");
        return 0;
    }

    bool waitPainted(int milliseconds) override {
        std::unique_lock lk(mu_);
        uint64_t want = ++requested_;
        lk.unlock();
        markDirty();
        lk.lock();
        return paintedCv_.wait_for(lk, std::chrono::milliseconds(milliseconds), [&] { return painted_ >= want; });
    }

private:
    struct XWin {
        ::Window window = 0;
        Pixmap buffer = 0;
        int width = 0, height = 0;
        RECT rect{};
        bool framed = false;
        std::optional<WindowView> view;
    };

    void markDirty() {
        dirty_ = true;
        wake();
    }
    void wake() {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
    }

    void destroyX(XWin& xw) {
        if (xw.buffer) XFreePixmap(display_, xw.buffer);
        if (xw.window) XDestroyWindow(display_, xw.window);
        xw = XWin{};
    }

    // The top-level windows to show, bottom first: open dialogs in the order they opened, then other visible
    // top-level windows with drawn text; topmost ones last.
    std::vector<HWND> wanted() {
        std::vector<HWND> order = Manager::get().modalDialogs();
        std::vector<HWND> extra;
        {
            std::lock_guard lk(mu_);
            for (HWND h : shownWindows_)
                if (paints_.count(h)) extra.push_back(h);
        }
        for (HWND h : extra)
            if (IsWindow(h) && IsWindowVisible(h) && std::find(order.begin(), order.end(), h) == order.end())
                order.push_back(h);
        std::stable_partition(order.begin(), order.end(), [](HWND h) {
            return (GetWindowLongW(h, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST)) == 0;
        });
        return order;
    }

    void sync() {
        if (typingEdit_ && !IsWindow(typingEdit_)) typingEdit_ = nullptr;
        auto order = wanted();
        for (auto it = windows_.begin(); it != windows_.end();) {
            if (std::find(order.begin(), order.end(), it->first) == order.end()) {
                destroyX(it->second);
                it = windows_.erase(it);
            } else {
                ++it;
            }
        }
        Palette pal = paletteNow();
        auto& skin = vantu::skin::SkinManager::instance();
        for (HWND h : order) {
            auto view = viewOf(h);
            if (!view) continue;
            for (auto& c : view->controls)
                if (c.hwnd == typingEdit_) c.text = typing_;
            skin.applyTo(h, true);
            for (const auto& c : view->controls) skin.applyTo(c.hwnd, false);
            XWin& xw = windows_[h];
            bool framed = view->ownCaption() && !windowManager_;
            int w = std::max(1, static_cast<int>(view->rect.right - view->rect.left));
            int hgt = std::max(1, static_cast<int>(view->rect.bottom - view->rect.top));
            int fw = w + (framed ? 2 * kBorder : 0), fh = hgt + (framed ? kCaptionHeight + 2 * kBorder : 0);
            int x = view->rect.left - (framed ? kBorder : 0),
                y = view->rect.top - (framed ? kCaptionHeight + kBorder : 0);
            if (!xw.window) {
                XSetWindowAttributes a{};
                a.override_redirect = !view->ownCaption();
                a.event_mask = ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask;
                xw.window =
                    XCreateWindow(display_, RootWindow(display_, DefaultScreen(display_)), std::max(0, x),
                                  std::max(0, y), static_cast<unsigned>(fw), static_cast<unsigned>(fh), 0,
                                  CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
                std::string title = toUtf8(view->caption);
                Xutf8SetWMProperties(display_, xw.window, title.c_str(), title.c_str(), nullptr, 0, nullptr, nullptr,
                                     nullptr);
                XSetWMProtocols(display_, xw.window, &wmDelete_, 1);
                XMapRaised(display_, xw.window);
            } else if (fw != xw.width || fh != xw.height || !sameRect(xw.rect, view->rect)) {
                XMoveResizeWindow(display_, xw.window, std::max(0, x), std::max(0, y), static_cast<unsigned>(fw),
                                  static_cast<unsigned>(fh));
            }
            if (fw != xw.width || fh != xw.height) {
                if (xw.buffer) XFreePixmap(display_, xw.buffer);
                xw.buffer = XCreatePixmap(display_, xw.window, static_cast<unsigned>(fw), static_cast<unsigned>(fh),
                                          static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))));
                xw.width = fw, xw.height = fh;
            }
            xw.rect = view->rect;
            xw.framed = framed;
            std::vector<PaintRecord> records;
            {
                std::lock_guard lk(mu_);
                if (auto it = paints_.find(h); it != paints_.end()) records = it->second;
            }
            painter_->setTarget(xw.buffer);
            paintWindow(*painter_, *view, pal, records, framed);
            xw.view = std::move(view);
            blit(xw);
        }
        // Stacking: owners below their dialogs, topmost windows above all, an open combo list above them.
        for (HWND h : order)
            if (auto it = windows_.find(h); it != windows_.end()) XRaiseWindow(display_, it->second.window);
        if (drop_ && (!Manager::get().isModalOpen(drop_->dialog) || !IsWindow(drop_->combo.hwnd))) closeDrop();
        if (drop_) {
            paintDrop();
            XRaiseWindow(display_, drop_->window);
        }
        XSync(display_, False);
        // Without a window manager nobody gives the keyboard to the dialog that takes input: the innermost one.
        auto open = Manager::get().modalDialogs();
        HWND active = open.empty() ? nullptr : open.back();
        if (!windowManager_ && active != focused_) {
            if (auto it = windows_.find(active); it != windows_.end()) {
                XSetInputFocus(display_, it->second.window, RevertToPointerRoot, CurrentTime);
                focused_ = active;
            }
        }
    }

    void blit(XWin& xw) {
        GC gc = DefaultGC(display_, DefaultScreen(display_));
        XCopyArea(display_, xw.buffer, xw.window, gc, 0, 0, static_cast<unsigned>(xw.width),
                  static_cast<unsigned>(xw.height), 0, 0);
    }

    HWND dialogOf(::Window window) {
        for (auto& [h, xw] : windows_)
            if (xw.window == window) return h;
        return nullptr;
    }

    void action(const std::string& what) {
        std::lock_guard lk(mu_);
        transcript_->write("action " + what);
    }

    void click(XWin& xw, HWND dialog, int x, int y) {
        if (!xw.view) return;
        commitTyping();
        int ox = xw.framed ? kBorder : 0, oy = xw.framed ? kCaptionHeight + kBorder : 0;
        if (xw.framed && y < oy) {
            if (xw.view->closeBox() && x >= xw.width - kBorder - 22 && x < xw.width - kBorder - 4) {
                action("close");
                postClose(dialog);
            }
            return;
        }
        if (!Manager::get().isModalOpen(dialog)) return;
        POINT pt{x - ox, y - oy};
        // The smallest control under the pointer (a group box holds its buttons).
        const ControlView* hit = nullptr;
        for (const auto& c : xw.view->controls) {
            if (!inside(c.rect, pt) || (c.style & WS_DISABLED)) continue;
            if (!hit || (c.rect.right - c.rect.left) * (c.rect.bottom - c.rect.top) <
                            (hit->rect.right - hit->rect.left) * (hit->rect.bottom - hit->rect.top))
                hit = &c;
        }
        if (!hit) return;
        if (isPush(*hit)) {
            action("click " + std::to_string(hit->id));
            postClick(hit->hwnd);
        } else if (isCheck(*hit)) {
            action((hit->check == BST_CHECKED ? "untick " : "tick ") + std::to_string(hit->id));
            postClick(hit->hwnd);
        } else if (isRadio(*hit)) {
            action("tick " + std::to_string(hit->id));
            postClick(hit->hwnd);
        } else if (hit->kind == Kind::Edit) {
            PostMessageW(hit->hwnd, WM_LBUTTONDOWN, 0, 0);
        } else if (hit->kind == Kind::Combo && !hit->items.empty()) {
            openDrop(xw, dialog, *hit);
        }
    }

    void key(HWND dialog, XKeyEvent& e) {
        char buf[64];
        KeySym sym = 0;
        int n = XLookupString(&e, buf, sizeof buf - 1, &sym, nullptr);
        bool alt = e.state & Mod1Mask;
        if (drop_ && dropKey(sym)) return;
        if (n > 0 && !alt && type(dialog, sym, std::string(buf, static_cast<size_t>(n)))) return;
        // Any other input ends the typing first, as the script's `type` comes before its next statement.
        if (!IsModifierKey(sym)) commitTyping();
        switch (sym) {
            case XK_Tab:
            case XK_ISO_Left_Tab: {
                HWND target = dialog;
                {
                    auto& m = Manager::get();
                    std::lock_guard lk(m.mu);
                    if (Window* w = m.find(dialog); w && w->focus) target = w->focus;
                }
                PostMessageW(target, WM_KEYDOWN, VK_TAB, (e.state & ShiftMask) || sym == XK_ISO_Left_Tab ? 1 : 0);
                return;
            }
            case XK_Return:
            case XK_KP_Enter:
                action("enter");
                postKey(dialog, VK_RETURN);
                return;
            case XK_Escape:
                action("escape");
                postKey(dialog, VK_ESCAPE);
                return;
            case XK_Left:
            case XK_Right:
                radioStep(dialog, sym == XK_Left);
                postKey(dialog, sym == XK_Left ? VK_LEFT : VK_RIGHT);
                return;
            case XK_Up:
            case XK_Down:
                // On a combo box the arrows choose the entry above or below, as the script's `select` does.
                if (const ControlView* c = focusedControl(dialog); c && c->kind == Kind::Combo && !c->items.empty()) {
                    // The box's own selection: the drawn one may lag behind a quick run of keys.
                    int now = c->cursel;
                    {
                        auto& m = Manager::get();
                        std::lock_guard lk(m.mu);
                        if (Window* cw = m.find(c->hwnd)) now = cw->cursel;
                    }
                    int last = static_cast<int>(c->items.size()) - 1;
                    int to = std::clamp(now + (sym == XK_Up ? -1 : 1), 0, last);
                    if (to != now) select(dialog, *c, to);
                    return;
                }
                radioStep(dialog, sym == XK_Up);
                postKey(dialog, sym == XK_Up ? VK_UP : VK_DOWN);
                return;
            case XK_space:
                // Space presses the focused button: the action a click on it writes.
                if (const ControlView* c = focusedControl(dialog);
                    c && !(c->style & WS_DISABLED) && c->kind == Kind::Button && !isGroup(*c))
                    action(isPush(*c)                               ? "click " + std::to_string(c->id)
                           : isCheck(*c) && c->check == BST_CHECKED ? "untick " + std::to_string(c->id)
                                                                    : "tick " + std::to_string(c->id));
                postKey(dialog, VK_SPACE);
                postChar(dialog, u' ');
                return;
            case XK_BackSpace:
                postChar(dialog, 8);
                return;
            case XK_F4:
                if (alt && windows_.count(dialog) && windows_[dialog].view && windows_[dialog].view->closeBox()) {
                    action("close");
                    postClose(dialog);
                }
                return;
            default:
                break;
        }
        if (n <= 0) return;
        buf[n] = 0;
        std::u16string typed = fromUtf8(buf);
        if (alt) {
            mnemonic(dialog, typed);
            return;
        }
        for (char16_t c : typed)
            if (c >= 0x20) postChar(dialog, c);
    }

    // The control that has the focus as the dialog has it once it took the keys before this one: the drawn view
    // may still show the focus where it was.
    const ControlView* focusedControl(HWND dialog) {
        auto it = windows_.find(dialog);
        if (it == windows_.end() || !it->second.view) return nullptr;
        settle(dialog);
        HWND focus = nullptr;
        {
            auto& m = Manager::get();
            std::lock_guard lk(m.mu);
            if (Window* d = m.find(dialog)) focus = d->focus;
        }
        for (const auto& c : it->second.view->controls)
            if (focus ? c.hwnd == focus : c.focused) return &c;
        return nullptr;
    }

    // Waits (boundedly) until the dialog's thread has taken what was posted to it.
    static void settle(HWND dialog) {
        auto& m = Manager::get();
        for (int i = 0; i < 400 && m.isModalOpen(dialog) && !m.isSettled(dialog); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // An arrow on a radio button ticks the next one of its group (the dialog moves the focus there and clicks it):
    // the line a script's `tick` writes.
    void radioStep(HWND dialog, bool back) {
        // The focus as the dialog has it once it took the keys before this one.
        settle(dialog);
        HWND focus = nullptr;
        {
            auto& m = Manager::get();
            std::lock_guard lk(m.mu);
            Window* d = m.find(dialog);
            Window* f = d && d->focus ? m.find(d->focus) : nullptr;
            DWORD type = f ? f->style & BS_TYPEMASK : 0;
            if (f && f->kind == Kind::Button && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
                focus = d->focus;
        }
        if (!focus) return;
        auto group = radioGroup(dialog, focus);
        auto it = std::find(group.begin(), group.end(), focus);
        if (it == group.end() || group.size() < 2) return;
        size_t i = static_cast<size_t>(it - group.begin());
        HWND next = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
        action("tick " + std::to_string(GetDlgCtrlID(next)));
    }

    // Chooses a combo box's entry the way the script's `select` does: CB_SETCURSEL, then CBN_SELCHANGE to the dialog.
    void select(HWND dialog, const ControlView& combo, int index) {
        if (index < 0 || index >= static_cast<int>(combo.items.size())) return;
        std::string text = toUtf8(combo.items[static_cast<size_t>(index)]);
        action("select " + std::to_string(combo.id) + " " + text);
        SendMessageW(combo.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(combo.id), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo.hwnd));
        markDirty();
    }

    // The list opens below the box, as tall as the combo's rectangle allows (its dropped height), and scrolls.
    void openDrop(XWin& xw, HWND dialog, const ControlView& combo) {
        if (drop_ && drop_->combo.hwnd == combo.hwnd) {
            closeDrop();
            return;
        }
        closeDrop();
        PostMessageW(combo.hwnd, WM_LBUTTONDOWN, 0, 0);
        DropDown d;
        d.dialog = dialog;
        d.combo = combo;
        d.rowHeight = std::max(1, painter_->lineHeight(paintFont(combo.font)) + 2);
        int box = std::max(d.rowHeight + 4, 21);
        int room = std::max(static_cast<int>(combo.rect.bottom - combo.rect.top) - box, d.rowHeight + 2);
        int count = static_cast<int>(combo.items.size());
        d.rows = std::clamp((room - 2) / d.rowHeight, 1, count);
        d.hot = std::max(0, combo.cursel);
        d.top = std::clamp(d.hot - d.rows + 1, 0, count - d.rows);
        d.width = std::max(1, static_cast<int>(combo.rect.right - combo.rect.left));
        d.height = d.rows * d.rowHeight + 2;
        ::Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(display_, xw.window, RootWindow(display_, DefaultScreen(display_)),
                              (xw.framed ? kBorder : 0) + combo.rect.left,
                              (xw.framed ? kCaptionHeight + kBorder : 0) + combo.rect.top + box, &x, &y, &child);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = ExposureMask | ButtonPressMask;
        d.window = XCreateWindow(display_, RootWindow(display_, DefaultScreen(display_)), x, y,
                                 static_cast<unsigned>(d.width), static_cast<unsigned>(d.height), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        Xutf8SetWMProperties(display_, d.window, "ComboLBox", "ComboLBox", nullptr, 0, nullptr, nullptr, nullptr);
        d.buffer = XCreatePixmap(display_, d.window, static_cast<unsigned>(d.width), static_cast<unsigned>(d.height),
                                 static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))));
        XMapRaised(display_, d.window);
        drop_ = std::move(d);
        paintDrop();
    }

    void paintDrop() {
        Palette pal = paletteNow();
        DropDown& d = *drop_;
        PaintFont f = paintFont(d.combo.font);
        painter_->setTarget(d.buffer);
        RECT all{0, 0, d.width, d.height};
        painter_->fill(all, pal.editFace);
        painter_->frame(all, pal.border);
        for (int i = 0; i < d.rows; ++i) {
            int item = d.top + i;
            RECT row{1, 1 + i * d.rowHeight, d.width - 1, 1 + (i + 1) * d.rowHeight};
            if (item == d.hot) painter_->fill(row, pal.defaultBorder);
            painter_->text(row.left + 3, row.top + 1, d.combo.items[static_cast<size_t>(item)], f,
                           item == d.hot ? RGB(255, 255, 255) : pal.editText, row);
        }
        GC gc = DefaultGC(display_, DefaultScreen(display_));
        XCopyArea(display_, d.buffer, d.window, gc, 0, 0, static_cast<unsigned>(d.width),
                  static_cast<unsigned>(d.height), 0, 0);
    }

    void closeDrop() {
        if (!drop_) return;
        if (drop_->buffer) XFreePixmap(display_, drop_->buffer);
        if (drop_->window) XDestroyWindow(display_, drop_->window);
        drop_.reset();
        markDirty();
    }

    void moveHot(int to) {
        DropDown& d = *drop_;
        int count = static_cast<int>(d.combo.items.size());
        d.hot = std::clamp(to, 0, count - 1);
        if (d.hot < d.top) d.top = d.hot;
        if (d.hot >= d.top + d.rows) d.top = d.hot - d.rows + 1;
        paintDrop();
    }

    // Button 1 on an entry chooses it; the wheel (buttons 4 and 5) scrolls.
    void dropPress(unsigned button, int y) {
        DropDown& d = *drop_;
        int count = static_cast<int>(d.combo.items.size());
        if (button == Button4 || button == Button5) {
            d.top = std::clamp(d.top + (button == Button4 ? -3 : 3), 0, count - d.rows);
            paintDrop();
            return;
        }
        if (button != Button1) return;
        int item = d.top + std::max(0, y - 1) / d.rowHeight;
        HWND dialog = d.dialog;
        ControlView combo = d.combo;
        closeDrop();
        if (item < count && item != combo.cursel) select(dialog, combo, item);
    }

    // Keys while the list is open: the arrows move the mark, Enter chooses, Escape closes; others close it first.
    bool dropKey(KeySym sym) {
        switch (sym) {
            case XK_Up:
                moveHot(drop_->hot - 1);
                return true;
            case XK_Down:
                moveHot(drop_->hot + 1);
                return true;
            case XK_Return:
            case XK_KP_Enter: {
                HWND dialog = drop_->dialog;
                ControlView combo = drop_->combo;
                int item = drop_->hot;
                closeDrop();
                if (item != combo.cursel) select(dialog, combo, item);
                return true;
            }
            case XK_Escape:
                closeDrop();
                return true;
            default:
                if (!IsModifierKey(sym)) closeDrop();
                return false;
        }
    }

    // Text typed into the focused edit is kept by the front end (drawn in the edit) and handed over whole when other
    // input follows: the same WM_SETTEXT and EN_CHANGE as a script's `type`, after an `action type` line, so a typed
    // walk writes the transcript of the scripted one.
    bool type(HWND dialog, KeySym sym, const std::string& typed) {
        HWND edit = nullptr;
        std::u16string current;
        int id = 0;
        {
            auto& m = Manager::get();
            std::lock_guard lk(m.mu);
            Window* d = m.find(dialog);
            Window* f = d && d->focus ? m.find(d->focus) : nullptr;
            if (!f || f->kind != Kind::Edit || (f->style & WS_DISABLED)) return false;
            edit = d->focus, current = f->text, id = f->id;
        }
        std::u16string text = fromUtf8(typed);
        bool backspace = sym == XK_BackSpace;
        if (!backspace && (text.empty() || text[0] < 0x20 || text[0] == 0x7F)) return false;
        if (typingEdit_ != edit) {
            commitTyping();
            typingEdit_ = edit, typingDialog_ = dialog, typingId_ = id, typing_ = current;
        }
        if (backspace) {
            if (!typing_.empty()) typing_.pop_back();
        } else {
            typing_ += text;
        }
        dirty_ = true;
        return true;
    }

    void commitTyping() {
        HWND edit = std::exchange(typingEdit_, nullptr);
        if (!edit || !IsWindow(edit) || !Manager::get().isModalOpen(typingDialog_)) return;
        std::u16string current;
        {
            auto& m = Manager::get();
            std::lock_guard lk(m.mu);
            if (Window* w = m.find(edit)) current = w->text;
        }
        if (current == typing_) return;
        std::string text = toUtf8(typing_);
        bool bare = !text.empty() && text.front() != ' ' && text.back() != ' ' && text.front() != '"' &&
                    text.find_first_of("\r\n\t") == std::string::npos;
        action("type " + std::to_string(typingId_) + " " + (bare ? text : scriptQuoted(text)));
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typing_.c_str()));
        PostMessageW(typingDialog_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(typingId_), EN_CHANGE),
                     reinterpret_cast<LPARAM>(edit));
        // The dialog takes the change before the input that ended the typing, as after a script's `type`.
        settle(typingDialog_);
    }

    static std::string scriptQuoted(const std::string& text) {
        std::string q = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\')
                q += '\\', q += c;
            else if (c == '\n')
                q += "\\n";
            else if (c == '\r')
                q += "\\r";
            else if (c == '\t')
                q += "\\t";
            else
                q += c;
        }
        return q + "\"";
    }

    // Alt+letter presses the button, check box or radio button whose text marks that letter with '&'.
    // A static text's mnemonic gives the keyboard to the control it labels: the next tab stop after it that takes
    // typed input or a choice.
    void mnemonic(HWND dialog, const std::u16string& typed) {
        if (typed.size() != 1 || !windows_.count(dialog) || !windows_[dialog].view) return;
        char16_t want = static_cast<char16_t>(std::towlower(typed[0]));
        const auto& controls = windows_[dialog].view->controls;
        for (size_t i = 0; i < controls.size(); ++i) {
            const ControlView& c = controls[i];
            bool label = c.kind == Kind::Static && (c.style & SS_TYPEMASK) <= SS_RIGHT && !(c.style & kNoPrefixStyle);
            if ((c.kind != Kind::Button || isGroup(c)) && !label) continue;
            if (c.style & WS_DISABLED) continue;
            size_t at = c.text.find(u'&');
            while (at != std::u16string::npos && at + 1 < c.text.size() && c.text[at + 1] == u'&')
                at = c.text.find(u'&', at + 2);
            if (at == std::u16string::npos || at + 1 >= c.text.size()) continue;
            if (static_cast<char16_t>(std::towlower(c.text[at + 1])) != want) continue;
            if (label) {
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    const ControlView& t = controls[j];
                    if (!(t.style & WS_TABSTOP) || (t.style & WS_DISABLED)) continue;
                    if (t.kind == Kind::Edit || t.kind == Kind::Combo || t.kind == Kind::ListBox)
                        PostMessageW(t.hwnd, WM_LBUTTONDOWN, 0, 0);
                    break;
                }
                return;
            }
            if (isPush(c))
                action("click " + std::to_string(c.id));
            else if (isCheck(c))
                action((c.check == BST_CHECKED ? "untick " : "tick ") + std::to_string(c.id));
            else
                action("tick " + std::to_string(c.id));
            postClick(c.hwnd);
            return;
        }
    }

    void event(XEvent& e) {
        switch (e.type) {
            case Expose:
                if (drop_ && e.xexpose.window == drop_->window) paintDrop();
                for (auto& [h, xw] : windows_)
                    if (xw.window == e.xexpose.window && xw.buffer) blit(xw);
                break;
            case ButtonPress:
                if (drop_ && e.xbutton.window == drop_->window) {
                    dropPress(e.xbutton.button, e.xbutton.y);
                } else if (drop_ && e.xbutton.button == Button1) {
                    // A click outside the open list closes it and does nothing else.
                    closeDrop();
                } else if (e.xbutton.button == Button1) {
                    HWND d = dialogOf(e.xbutton.window);
                    if (d) click(windows_[d], d, e.xbutton.x, e.xbutton.y);
                }
                break;
            case KeyPress: {
                // Keys go to the dialog whose modal loop is innermost; a window without one takes none.
                auto open = Manager::get().modalDialogs();
                if (!open.empty()) key(open.back(), e.xkey);
                break;
            }
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_) {
                    commitTyping();
                    HWND d = dialogOf(e.xclient.window);
                    if (d && windows_[d].view && windows_[d].view->closeBox()) {
                        action("close");
                        postClose(d);
                    }
                }
                break;
            default:
                break;
        }
    }

    void loop() {
        while (running_) {
            if (!XPending(display_)) {
                pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
                poll(fds, 2, 250);
                char drain[64];
                while (read(wake_[0], drain, sizeof drain) > 0) {
                }
            }
            while (running_ && XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                event(e);
            }
            if (!running_) break;
            uint64_t requested;
            {
                std::lock_guard lk(mu_);
                requested = requested_;
            }
            if (dirty_.exchange(false)) sync();
            {
                std::lock_guard lk(mu_);
                painted_ = std::max(painted_, requested);
            }
            paintedCv_.notify_all();
        }
    }

    std::string program_;
    std::shared_ptr<Transcript> transcript_;
    Display* display_ = nullptr;
    bool windowManager_ = false;
    Atom wmDelete_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> running_{false};
    std::atomic<bool> dirty_{true};
    std::thread thread_;
    std::unique_ptr<XftPainter> painter_;
    std::map<HWND, XWin> windows_;  // front-end thread only
    HWND focused_ = nullptr;        // the dialog that has the keyboard
    HWND typingEdit_ = nullptr;     // the edit whose typed text is not handed over yet
    // The open list of a combo box: a frameless window of its own below the box, over every other window.
    struct DropDown {
        HWND dialog = nullptr;
        ControlView combo;
        int hot = 0, top = 0, rows = 1, rowHeight = 13;
        ::Window window = 0;
        Pixmap buffer = 0;
        int width = 0, height = 0;
    };
    std::optional<DropDown> drop_;
    HWND typingDialog_ = nullptr;
    int typingId_ = 0;
    std::u16string typing_;

    std::mutex mu_;  // guards what follows
    std::condition_variable paintedCv_;
    uint64_t requested_ = 0, painted_ = 0;
    std::map<HWND, std::vector<PaintRecord>> paints_;  // each window's last released drawing
    std::map<HWND, std::u16string> lastDrawn_;
    std::map<HWND, std::string> lastControl_;
    std::set<HWND> closed_;
    std::set<HWND> shownWindows_;
};

}  // namespace

std::shared_ptr<GuiFrontEnd> GuiFrontEnd::create(const std::string& programName, const std::string& displayName,
                                                 std::shared_ptr<Transcript> transcript, std::string& error) {
    auto gui = std::make_shared<Gui>(programName, std::move(transcript));
    if (!gui->start(displayName, error)) return nullptr;
    return gui;
}

bool GuiFrontEnd::displayReachable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    initXlib();
    Display* d = XOpenDisplay(name);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace vantu::ui
