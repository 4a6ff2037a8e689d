#include "platform/ui/wm/FrontEnd.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/ui/wm/GdiObjects.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

std::mutex g_mu;
std::shared_ptr<FrontEnd> g_frontEnd;
std::vector<std::function<void()>>* g_hooks = new std::vector<std::function<void()>>();
std::function<void(const std::string&)>* g_failHandler = new std::function<void(const std::string&)>();

std::string roleOf(const Window& w) {
    switch (w.kind) {
        case Kind::Button:
            switch (w.style & BS_TYPEMASK) {
                case BS_CHECKBOX:
                case BS_AUTOCHECKBOX:
                case BS_3STATE:
                case BS_AUTO3STATE:
                    return "checkbox";
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    return "radio";
                case BS_GROUPBOX:
                    return "group";
                default:
                    return "button";
            }
        case Kind::Static:
            switch (w.style & SS_TYPEMASK) {
                case SS_ICON:
                    return "icon";
                case SS_BITMAP:
                    return "bitmap";
                case SS_ETCHEDHORZ:
                    return "line";
                default:
                    return "text";
            }
        case Kind::Edit:
            return "edit";
        case Kind::Combo:
            return "combo";
        case Kind::ListBox:
            return "listbox";
        case Kind::Progress:
            return "progress";
        case Kind::ListView:
            return "list";
        case Kind::Animate:
            return "animation";
        case Kind::Dialog:
            return "dialog";
        case Kind::Generic:
            return toUtf8(toLower(w.className));
        default:
            return "window";
    }
}

}  // namespace

std::string quoteText(const std::u16string& text) {
    std::string out = "\"";
    for (char c : toUtf8(text)) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

namespace {

ControlSnapshot snapshotLocked(Manager& m, Window& w, HWND focus) {
    ControlSnapshot c;
    c.hwnd = w.hwnd;
    c.id = w.id;
    c.className = toUtf8(w.className);
    c.role = roleOf(w);
    c.text = w.text;
    c.rect = w.rect;
    c.visible = (w.style & WS_VISIBLE) != 0;
    c.enabled = (w.style & WS_DISABLED) == 0;
    c.checked = w.check == BST_CHECKED;
    c.isDefault = w.kind == Kind::Button && (w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    c.focused = focus == w.hwnd;
    c.items = w.items;
    c.selected = w.cursel;
    c.dropped = w.dropped;
    c.hot = w.hot;
    c.caret = static_cast<int>(std::min(w.caret, w.text.size()));
    c.position = w.pos;
    c.rangeMin = w.rangeMin;
    c.rangeMax = w.rangeMax;
    std::string d;
    switch (w.kind) {
        case Kind::Static:
        case Kind::Button:
            if (w.image) d = "image=" + imageName(w.image);
            break;
        case Kind::Combo:
        case Kind::ListBox: {
            d = "items=[";
            for (size_t i = 0; i < w.items.size(); ++i) d += (i ? "," : "") + quoteText(w.items[i]);
            d += "] selected=" + std::to_string(w.cursel);
            break;
        }
        case Kind::Progress:
            d = "pos=" + std::to_string(w.pos) + " range=" + std::to_string(w.rangeMin) + "-" +
                std::to_string(w.rangeMax);
            break;
        case Kind::ListView: {
            d = "columns=[";
            for (size_t i = 0; i < w.columns.size(); ++i) d += (i ? "," : "") + quoteText(w.columns[i].text);
            d += "] rows=[";
            for (size_t r = 0; r < w.rows.size(); ++r) {
                d += r ? ",[" : "[";
                for (size_t i = 0; i < w.rows[r].cells.size(); ++i) d += (i ? "," : "") + quoteText(w.rows[r].cells[i]);
                d += "]";
                if (w.rows[r].image >= 0) d += "/" + std::to_string(w.rows[r].image);
            }
            d += "]";
            if (w.smallImages) d += " images=" + std::to_string(imageListCount(w.smallImages));
            break;
        }
        case Kind::Animate:
            d = "animation=" + toUtf8(w.animation) + (w.playing ? " playing" : "");
            break;
        default:
            break;
    }
    c.detail = d;
    (void)m;
    return c;
}

}  // namespace

const ControlSnapshot* DialogSnapshot::control(int id) const {
    for (const auto& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

void setFrontEnd(std::shared_ptr<FrontEnd> frontEnd) {
    std::lock_guard lk(g_mu);
    g_frontEnd = std::move(frontEnd);
}

std::shared_ptr<FrontEnd> frontEnd() {
    std::lock_guard lk(g_mu);
    return g_frontEnd;
}

DialogSnapshot snapshotDialog(HWND dialog) {
    auto& m = Manager::get();
    std::lock_guard lk(m.mu);
    DialogSnapshot s;
    Window* d = m.find(dialog);
    if (!d) return s;
    s.hwnd = dialog;
    s.caption = d->text;
    s.templateId = d->templateId;
    s.rect = d->rect;
    s.style = d->style;
    s.exStyle = d->exStyle;
    s.hasCloseBox = (d->style & WS_SYSMENU) && (d->style & WS_CAPTION) == WS_CAPTION;
    s.baseX = d->baseX;
    s.baseY = d->baseY;
    for (HWND c : d->children) {
        if (Window* w = m.find(c)) s.controls.push_back(snapshotLocked(m, *w, d->focus));
    }
    return s;
}

ControlSnapshot snapshotControl(HWND control) {
    auto& m = Manager::get();
    std::lock_guard lk(m.mu);
    Window* w = m.find(control);
    if (!w) return {};
    Window* root = w;
    while (root && (root->style & WS_CHILD) && root->parent) root = m.find(root->parent);
    return snapshotLocked(m, *w, root ? root->focus : nullptr);
}

void postKey(HWND dialog, WPARAM virtualKey) {
    HWND target = dialog;
    {
        auto& m = Manager::get();
        std::lock_guard lk(m.mu);
        Window* d = m.find(dialog);
        if (d && d->focus && m.find(d->focus)) target = d->focus;
    }
    PostMessageW(target, WM_KEYDOWN, virtualKey, 0);
}

void postChar(HWND dialog, char16_t ch) {
    HWND target = dialog;
    {
        auto& m = Manager::get();
        std::lock_guard lk(m.mu);
        Window* d = m.find(dialog);
        if (d && d->focus && m.find(d->focus)) target = d->focus;
    }
    PostMessageW(target, WM_CHAR, ch, 0);
}

void postClick(HWND control) { PostMessageW(control, BM_CLICK, 0, 0); }

void postClose(HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::vector<HWND> openDialogs() { return Manager::get().modalDialogs(); }

void setScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    auto& m = Manager::get();
    std::lock_guard lk(m.mu);
    if (Window* d = m.find(m.desktop())) d->rect = RECT{0, 0, width, height};
}

void addEmergencyHook(std::function<void()> hook) {
    std::lock_guard lk(g_mu);
    g_hooks->push_back(std::move(hook));
}

void runEmergencyHooks() {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lk(g_mu);
        hooks.swap(*g_hooks);
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

void setFailHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lk(g_mu);
    *g_failHandler = std::move(handler);
}

void failFast(const std::string& message, int status) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lk(g_mu);
        handler = *g_failHandler;
    }
    if (handler) {
        handler(message);
        Manager::get().abortAll();
        throw FrontEndFailure(message);
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    runEmergencyHooks();
    _exit(status);
}

}  // namespace vantu::ui
