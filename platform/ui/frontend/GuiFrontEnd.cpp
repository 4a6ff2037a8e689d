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
#include <cstdio>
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
#include "platform/ui/frontend/ProgramEnd.h"
#include "platform/ui/frontend/TranscriptRecorder.h"
#include "platform/ui/frontend/XLibrary.h"
#include "platform/ui/frontend/XftPainter.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

using namespace gui;

namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// How long opening a display may take: a display that accepts the connection and never answers (an expired
// forwarded display) is taken as unreachable after it.
constexpr auto kOpenDeadline = std::chrono::seconds(4);

// The exit status of a program whose display went away.
constexpr int kDisplayLostStatus = 3;

std::string displayNameOf(const std::string& name) {
    if (!name.empty()) return name;
    const char* env = std::getenv("DISPLAY");
    return env ? env : "";
}

// The front end whose connection ends the program when it breaks; at most one runs at a time.
struct LiveDisplay {
    std::mutex mu;
    Display* display = nullptr;
    std::string program, name;
    std::shared_ptr<Transcript> transcript;
};
LiveDisplay& liveDisplay() {
    static auto* live = new LiveDisplay();
    return *live;
}
XIOErrorHandler previousIoHandler = nullptr;

// Xlib calls this when a connection breaks and ends the process when it returns; the default handler does that with
// exit() on the display thread, whose static destructors then join that very thread. The front end's display
// ends the program here instead, in order: a message, a transcript line, the emergency hooks, a fixed status.
int onConnectionLost(Display* display) {
    auto& live = liveDisplay();
    std::string message;
    std::shared_ptr<Transcript> transcript;
    {
        std::lock_guard lk(live.mu);
        if (display != live.display) return previousIoHandler ? previousIoHandler(display) : 0;
        message = live.program + ": the display " + live.name + " was lost";
        transcript = live.transcript;
    }
    if (transcript) transcript->write("FAIL " + message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // A step that must finish (an install that has begun to change the product) runs on without a screen and ends
    // the program itself; this thread holds the broken connection and must never return to the X library.
    if (requestEndForLostDisplay())
        for (;;) ::pause();
    runEmergencyHooks();
    _exit(kDisplayLostStatus);
}

// Xlib keeps process-wide state (the keyboard extension, error handlers) that a test or tool with a connection of
// its own on another thread shares; its locks are only there once XInitThreads ran before any other call.
// False when the X libraries cannot be loaded: no display can be reached then.
bool initXlib() {
    std::string missing;
    if (!XLibrary::get(missing)) return false;
    static std::once_flag once;
    std::call_once(once, [] {
        xlib().XInitThreads();
        previousIoHandler = xlib().XSetIOErrorHandler(onConnectionLost);
    });
    return true;
}

// Opens the display on a thread of its own and waits for it up to the deadline; a connection that comes later is
// left to that thread, which closes it.
Display* openWithin(const std::string& name, bool& timedOut) {
    struct Opening {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false, abandoned = false;
        Display* display = nullptr;
    };
    auto opening = std::make_shared<Opening>();
    std::thread([opening, name] {
        Display* d = xlib().XOpenDisplay(name.empty() ? nullptr : name.c_str());
        std::lock_guard lk(opening->mu);
        if (opening->abandoned) {
            if (d) xlib().XCloseDisplay(d);
            return;
        }
        opening->display = d;
        opening->done = true;
        opening->cv.notify_all();
    }).detach();
    std::unique_lock lk(opening->mu);
    timedOut = !opening->cv.wait_for(lk, kOpenDeadline, [&] { return opening->done; });
    if (timedOut) opening->abandoned = true;
    return opening->display;
}

// The connection the reachability probe opened, kept for the front end: closing it lets a server that resets when
// its last client goes reset just as the front end opens its own.
struct Probed {
    std::mutex mu;
    std::string name;
    Display* display = nullptr;
};
Probed& probed() {
    static auto* p = new Probed();
    return *p;
}

Display* takeProbed(const std::string& name) {
    auto& p = probed();
    std::lock_guard lk(p.mu);
    if (!p.display || p.name != name) return nullptr;
    p.name.clear();
    return std::exchange(p.display, nullptr);
}

// The display session: one thread owns the connection, keeps an X window per shown top-level window (and one for an
// open combo list), paints them when the window manager's state changed and hands X input to the input mapping.
class Gui : public GuiFrontEnd, private GuiInput::Session {
public:
    Gui(std::string program, std::shared_ptr<Transcript> transcript)
        : program_(std::move(program)), transcript_(std::move(transcript)) {}
    ~Gui() override { stop(); }

    bool start(const std::string& displayName, std::string& error) {
        const bool loaded = initXlib();
        std::string name = displayNameOf(displayName);
        bool timedOut = false;
        if (loaded) {
            display_ = takeProbed(name);
            if (!display_) display_ = openWithin(name, timedOut);
        }
        if (!display_) {
            error = program_ + ": the display " + name +
                    (timedOut ? " does not answer (no reply in " + std::to_string(kOpenDeadline.count()) + " s)"
                              : " cannot be reached");
            return false;
        }
        {
            auto& live = liveDisplay();
            std::lock_guard lk(live.mu);
            live.display = display_, live.program = program_, live.name = name, live.transcript = transcript_;
        }
        // Dialogs centre on this screen.
        setScreenSize(DisplayWidth(display_, DefaultScreen(display_)),
                      DisplayHeight(display_, DefaultScreen(display_)));
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            xlib().XCloseDisplay(display_);
            display_ = nullptr;
            error = program_ + ": no pipe for the display thread";
            return false;
        }
        ::Window root = RootWindow(display_, DefaultScreen(display_));
        Atom check = xlib().XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", True);
        if (check != None) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            if (xlib().XGetWindowProperty(display_, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                                          &data) == Success &&
                n > 0)
                windowManager_ = true;
            if (data) xlib().XFree(data);
        }
        wmDelete_ = xlib().XInternAtom(display_, "WM_DELETE_WINDOW", False);
        painter_ = std::make_unique<XftPainter>(display_);
        recorder_.write("start");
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
        xlib().XSync(display_, False);
        // The connection is left to the end of the process: closing it and opening another (a second front end in
        // one process) made later requests of the new connection fail with protocol errors, through per-display
        // state the libraries keep by the Display's address.
        static std::vector<Display*>* retired = new std::vector<Display*>();
        retired->push_back(display_);
        {
            auto& live = liveDisplay();
            std::lock_guard lk(live.mu);
            if (live.display == display_) live.display = nullptr, live.transcript.reset();
        }
        display_ = nullptr;
        close(wake_[0]);
        close(wake_[1]);
    }

    void dialogOpened(const DialogSnapshot& dialog) override {
        recorder_.dialogOpened(dialog);
        markDirty();
    }
    void dialogClosed(HWND dialog, const std::u16string& caption, INT_PTR result) override {
        recorder_.dialogClosed(dialog, caption, result);
        markDirty();
    }
    void controlChanged(HWND, const ControlSnapshot& control) override {
        recorder_.controlChanged(control);
        markDirty();
    }
    void textDrawn(HWND hwnd, const std::u16string& text, const RECT&, UINT) override {
        recorder_.textDrawn(hwnd, text);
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
        if (!IsWindow(hwnd)) return;
        recorder_.windowShown(hwnd, shown);
        {
            std::lock_guard lk(mu_);
            if (shown)
                shownWindows_.insert(hwnd);
            else
                shownWindows_.erase(hwnd);
        }
        markDirty();
    }
    int finish() override {
        stop();
        recorder_.write("end");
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
    void action(const std::string& what) override { recorder_.action(what); }

    // The open list: a frameless window of its own below the combo box, over every other window.
    void listOpened() override {
        const DropList& d = *input_.list();
        auto it = windows_.find(d.dialog);
        if (it == windows_.end()) return;
        XWin& xw = it->second;
        ::Window child;
        int x = 0, y = 0;
        xlib().XTranslateCoordinates(display_, xw.window, RootWindow(display_, DefaultScreen(display_)),
                                     (xw.framed ? kBorder : 0) + d.combo.rect.left,
                                     (xw.framed ? kCaptionHeight + kBorder : 0) + d.combo.rect.top + d.boxHeight, &x,
                                     &y, &child);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = ExposureMask | ButtonPressMask;
        listWindow_ =
            xlib().XCreateWindow(display_, RootWindow(display_, DefaultScreen(display_)), x, y,
                                 static_cast<unsigned>(d.width), static_cast<unsigned>(d.height), 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        xlib().Xutf8SetWMProperties(display_, listWindow_, "ComboLBox", "ComboLBox", nullptr, 0, nullptr, nullptr,
                                    nullptr);
        listBuffer_ =
            xlib().XCreatePixmap(display_, listWindow_, static_cast<unsigned>(d.width), static_cast<unsigned>(d.height),
                                 static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))));
        xlib().XMapRaised(display_, listWindow_);
        listChanged();
    }
    void listChanged() override {
        if (!input_.list() || !listWindow_) return;
        const DropList& d = *input_.list();
        painter_->setTarget(listBuffer_);
        paintList(*painter_, d.combo, paletteNow(), d.top, d.rows, d.hot, d.rowHeight, d.width, d.height);
        GC gc = DefaultGC(display_, DefaultScreen(display_));
        xlib().XCopyArea(display_, listBuffer_, listWindow_, gc, 0, 0, static_cast<unsigned>(d.width),
                         static_cast<unsigned>(d.height), 0, 0);
    }
    void listClosed() override { destroyList(); }
    void destroyList() {
        if (listBuffer_) xlib().XFreePixmap(display_, listBuffer_);
        if (listWindow_) xlib().XDestroyWindow(display_, listWindow_);
        listBuffer_ = 0, listWindow_ = 0;
    }

    void destroyX(XWin& xw) {
        if (xw.buffer) xlib().XFreePixmap(display_, xw.buffer);
        if (xw.window) xlib().XDestroyWindow(display_, xw.window);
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
                xw.window = xlib().XCreateWindow(display_, RootWindow(display_, DefaultScreen(display_)),
                                                 std::max(0, x), std::max(0, y), static_cast<unsigned>(fw),
                                                 static_cast<unsigned>(fh), 0, CopyFromParent, InputOutput,
                                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
                std::string title = toUtf8(view->caption);
                xlib().Xutf8SetWMProperties(display_, xw.window, title.c_str(), title.c_str(), nullptr, 0, nullptr,
                                            nullptr, nullptr);
                xlib().XSetWMProtocols(display_, xw.window, &wmDelete_, 1);
                xlib().XMapRaised(display_, xw.window);
            } else if (fw != xw.width || fh != xw.height || !sameRect(xw.rect, view->rect)) {
                xlib().XMoveResizeWindow(display_, xw.window, std::max(0, x), std::max(0, y), static_cast<unsigned>(fw),
                                         static_cast<unsigned>(fh));
            }
            if (fw != xw.width || fh != xw.height) {
                if (xw.buffer) xlib().XFreePixmap(display_, xw.buffer);
                xw.buffer =
                    xlib().XCreatePixmap(display_, xw.window, static_cast<unsigned>(fw), static_cast<unsigned>(fh),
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
            if (auto it = windows_.find(h); it != windows_.end()) xlib().XRaiseWindow(display_, it->second.window);
        if (auto& list = input_.list();
            list && (!Manager::get().isModalOpen(list->dialog) || !IsWindow(list->combo.hwnd)))
            input_.closeList();
        if (input_.list() && listWindow_) {
            listChanged();
            xlib().XRaiseWindow(display_, listWindow_);
        }
        xlib().XSync(display_, False);
        // Without a window manager nobody gives the keyboard to the dialog that takes input: the innermost one.
        auto open = Manager::get().modalDialogs();
        HWND active = open.empty() ? nullptr : open.back();
        if (!windowManager_ && active != focused_) {
            if (auto it = windows_.find(active); it != windows_.end()) {
                xlib().XSetInputFocus(display_, it->second.window, RevertToPointerRoot, CurrentTime);
                focused_ = active;
            }
        }
    }

    void blit(XWin& xw) {
        GC gc = DefaultGC(display_, DefaultScreen(display_));
        xlib().XCopyArea(display_, xw.buffer, xw.window, gc, 0, 0, static_cast<unsigned>(xw.width),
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
            if (!xlib().XPending(display_)) {
                pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
                poll(fds, 2, 250);
                char drain[64];
                while (read(wake_[0], drain, sizeof drain) > 0) {
                }
            }
            while (running_ && xlib().XPending(display_)) {
                XEvent e;
                xlib().XNextEvent(display_, &e);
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
    TranscriptRecorder recorder_{transcript_};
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
    std::string name = displayNameOf("");
    if (name.empty() || !initXlib()) return false;
    auto& p = probed();
    {
        std::lock_guard lk(p.mu);
        if (p.display && p.name == name) return true;
    }
    bool timedOut = false;
    Display* d = openWithin(name, timedOut);
    if (!d) return false;
    std::lock_guard lk(p.mu);
    if (p.display) xlib().XCloseDisplay(p.display);
    p.display = d, p.name = name;
    return true;
}

}  // namespace vantu::ui
