#include "platform/ui/frontend/GuiFrontEnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include "platform/ui/frontend/GuiInput.h"
#include "platform/ui/frontend/GuiPainting.h"
#include "platform/ui/frontend/XftPainter.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

using namespace gui;

namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Xlib keeps process-wide state (the keyboard extension, error handlers) that a test or tool with a connection of
// its own on another thread shares; its locks are only there once XInitThreads ran before any other call.
void initXlib() {
    static std::once_flag once;
    std::call_once(once, [] { XInitThreads(); });
}

// The display session: one thread owns the connection, keeps an X window per shown top-level window (and one for an
// open combo list), paints them when the window manager's state changed and hands X input to the input mapping.
class Gui : public GuiFrontEnd, private GuiInput::Session {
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
        destroyList();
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

    void markDirty() override {
        dirty_ = true;
        wake();
    }
    void wake() {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
    }

    // GuiInput::Session
    const WindowView* view(HWND dialog) override {
        auto it = windows_.find(dialog);
        return it == windows_.end() || !it->second.view ? nullptr : &*it->second.view;
    }
    int lineHeight(const LOGFONTW& font) override { return painter_->lineHeight(paintFont(font)); }
    void action(const std::string& what) override {
        std::lock_guard lk(mu_);
        transcript_->write("action " + what);
    }

    // The open list: a frameless window of its own below the combo box, over every other window.
    void listOpened() override {
        const DropList& d = *input_.list();
        auto it = windows_.find(d.dialog);
        if (it == windows_.end()) return;
        XWin& xw = it->second;
        ::Window child;
        int x = 0, y = 0;
        XTranslateCoordinates(display_, xw.window, RootWindow(display_, DefaultScreen(display_)),
                              (xw.framed ? kBorder : 0) + d.combo.rect.left,
                              (xw.framed ? kCaptionHeight + kBorder : 0) + d.combo.rect.top + d.boxHeight, &x, &y,
                              &child);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = ExposureMask | ButtonPressMask;
        listWindow_ = XCreateWindow(display_, RootWindow(display_, DefaultScreen(display_)), x, y,
                                    static_cast<unsigned>(d.width), static_cast<unsigned>(d.height), 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        Xutf8SetWMProperties(display_, listWindow_, "ComboLBox", "ComboLBox", nullptr, 0, nullptr, nullptr, nullptr);
        listBuffer_ =
            XCreatePixmap(display_, listWindow_, static_cast<unsigned>(d.width), static_cast<unsigned>(d.height),
                          static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))));
        XMapRaised(display_, listWindow_);
        listChanged();
    }
    void listChanged() override {
        if (!input_.list() || !listWindow_) return;
        const DropList& d = *input_.list();
        painter_->setTarget(listBuffer_);
        paintList(*painter_, d.combo, paletteNow(), d.top, d.rows, d.hot, d.rowHeight, d.width, d.height);
        GC gc = DefaultGC(display_, DefaultScreen(display_));
        XCopyArea(display_, listBuffer_, listWindow_, gc, 0, 0, static_cast<unsigned>(d.width),
                  static_cast<unsigned>(d.height), 0, 0);
    }
    void listClosed() override { destroyList(); }
    void destroyList() {
        if (listBuffer_) XFreePixmap(display_, listBuffer_);
        if (listWindow_) XDestroyWindow(display_, listWindow_);
        listBuffer_ = 0, listWindow_ = 0;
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
            input_.overlay(*view);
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
        if (auto& list = input_.list();
            list && (!Manager::get().isModalOpen(list->dialog) || !IsWindow(list->combo.hwnd)))
            input_.closeList();
        if (input_.list() && listWindow_) {
            listChanged();
            XRaiseWindow(display_, listWindow_);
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

    // A click on a window: on the caption bar drawn here only the close box counts.
    void click(XWin& xw, HWND dialog, int x, int y) {
        if (!xw.view) return;
        int ox = xw.framed ? kBorder : 0, oy = xw.framed ? kCaptionHeight + kBorder : 0;
        if (xw.framed && y < oy)
            input_.captionClick(dialog, x >= xw.width - kBorder - 22 && x < xw.width - kBorder - 4);
        else
            input_.click(dialog, POINT{x - ox, y - oy});
    }

    HWND dialogOf(::Window window) {
        for (auto& [h, xw] : windows_)
            if (xw.window == window) return h;
        return nullptr;
    }

    void event(XEvent& e) {
        switch (e.type) {
            case Expose:
                if (listWindow_ && e.xexpose.window == listWindow_) listChanged();
                for (auto& [h, xw] : windows_)
                    if (xw.window == e.xexpose.window && xw.buffer) blit(xw);
                break;
            case ButtonPress:
                if (listWindow_ && e.xbutton.window == listWindow_) {
                    input_.listPress(e.xbutton.button, e.xbutton.y);
                } else if (input_.list() && e.xbutton.button == Button1) {
                    // A click outside the open list closes it and does nothing else.
                    input_.closeList();
                } else if (e.xbutton.button == Button1) {
                    if (HWND d = dialogOf(e.xbutton.window)) click(windows_[d], d, e.xbutton.x, e.xbutton.y);
                }
                break;
            case KeyPress: {
                // Keys go to the dialog whose modal loop is innermost; a window without one takes none.
                auto open = Manager::get().modalDialogs();
                if (!open.empty()) input_.key(open.back(), e.xkey);
                break;
            }
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == wmDelete_)
                    input_.closeRequest(dialogOf(e.xclient.window));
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
    // Used by the front-end thread only.
    std::unique_ptr<XftPainter> painter_;
    std::map<HWND, XWin> windows_;
    HWND focused_ = nullptr;  // the dialog that has the keyboard
    GuiInput input_{*this};
    ::Window listWindow_ = 0;
    Pixmap listBuffer_ = 0;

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
