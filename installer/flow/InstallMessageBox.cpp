/*
 * Runs the status box on a thread of its own: create makes the window and starts the thread, and
 * showText stores a text and wakes the thread. The thread repaints on every wake or after
 * kAnimationStepMs, stepping the dot count from 0 to 4, until close or the destructor stops and
 * joins it. textMutex_ guards the text and dot count that paint reads. eventMutex_ guards the
 * flags, the wake event, and the shown and painted counters behind the condition variable that
 * showText waits on.
 */
#include "installer/flow/InstallMessageBox.h"

#include "MoRUUtil/Q6WindowRegister.h"
#include "platform/win/HandleApi.h"
#include "platform/win/SyncApi.h"

namespace Zorv {

namespace {

class TextLock {
public:
    explicit TextLock(Y4Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~TextLock() { mutex_.unlock(); }
    TextLock(const TextLock&) = delete;
    TextLock& operator=(const TextLock&) = delete;

private:
    Y4Mutex& mutex_;
};

constexpr COLORREF kFace = RGB(200, 200, 200);
constexpr COLORREF kFrame = RGB(128, 128, 128);

}  // namespace

InstallMessageBox::InstallMessageBox()
    : Y4Thread(u"InstallMessageBoxThread"), wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

InstallMessageBox::~InstallMessageBox() {
    // A run that ends before the prerequisites never stopped the box: stop it here, before its events and its
    // window go away under a live thread.
    close();
    if (m_hWnd) DestroyWindow();
    if (wake_) CloseHandle(wake_);
}

bool InstallMessageBox::create(CWnd* owner) {
    created_ = true;
    owner_ = owner;
    RECT rect{0, 0, 400, 50};
    bool made = moru::create_registered_window(u"install", u"InstallMessage", this, owner, 0, 0, rect, 0, false);
    if (made) {
        ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
    }
    {
        std::lock_guard lock(eventMutex_);
        // Set before the thread starts so that an early showText still waits for its paint, and
        // cleared again if the thread fails to start so that showText never waits for a painter
        // that does not exist.
        threadAlive_ = true;
    }
    if (!run(false)) {
        std::lock_guard lock(eventMutex_);
        threadAlive_ = false;
    }
    return made;
}

void InstallMessageBox::showText(const Y4String& text) {
    {
        TextLock lock(textMutex_);
        text_ = text;
    }
    CenterWindow(CWnd::FromHandle(GetDesktopWindow()));
    ShowWindow(SW_SHOW);
    uint64_t request = 0;
    {
        std::lock_guard lock(eventMutex_);
        animate_ = true;
        // Texts are numbered from 1; the wait below ends once the thread reports this number or a
        // later one as painted.
        request = ++shownTexts_;
        SetEvent(wake_);
    }
    Y4Thread::sleep(100);
    // The text is on screen before the slow step that follows starts, however late the box's thread is scheduled.
    std::unique_lock lock(eventMutex_);
    paintedSignal_.wait(lock, [&] { return paintedTexts_ >= request || !threadAlive_; });
}

void InstallMessageBox::close() {
    if (!created_) return;
    stop();
    waitUntilFinished();
}

void InstallMessageBox::threadStopRequested() {
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    {
        std::lock_guard lock(eventMutex_);
        quit_ = true;
        SetEvent(wake_);
    }
}

Y4String InstallMessageBox::lineOf(const Y4String& text, int32_t dots) {
    static const std::u16string kDots = u"........";
    // The dot count is held to 0..8 and framed on both sides: text "Copying" with 3 dots paints
    // "...Copying...".
    std::u16string frame = kDots.substr(0, static_cast<size_t>(dots < 0 ? 0 : dots > 8 ? 8 : dots));
    return Y4String(frame + text.str() + frame);
}

int32_t InstallMessageBox::dotCount() const {
    TextLock lock(textMutex_);
    return dots_;
}

void InstallMessageBox::threadMain() {
    int32_t counter = 0;
    bool animating = false;
    bool last = false;
    while (!last) {
        uint64_t shown = 0;
        WaitForSingleObject(wake_, kAnimationStepMs);
        {
            std::unique_lock lock(eventMutex_);
            ResetEvent(wake_);
            // A quit outranks a pending text; the last pass still paints once before the loop
            // ends.
            if (quit_) {
                quit_ = false;
                last = true;
            } else if (animate_) {
                animate_ = false;
                shown = shownTexts_;
                counter = 0;
                animating = true;
            } else if (animating) {
                // While no new text arrives, the dots step 1, 2, 3, 4, 0 with each timeout.
                counter = (counter + 1) % 5;
                TextLock text(textMutex_);
                dots_ = counter;
            }
        }
        // Painted outside eventMutex_, so showText and threadStopRequested are not held up by
        // drawing.
        paint();
        if (shown != 0) {
            std::lock_guard lock(eventMutex_);
            paintedTexts_ = shown;
        }
        paintedSignal_.notify_all();
    }
    {
        std::lock_guard lock(eventMutex_);
        // Releases any showText still waiting once the thread has ended.
        threadAlive_ = false;
    }
    paintedSignal_.notify_all();
}

void InstallMessageBox::paint() {
    if (!m_hWnd) return;
    CClientDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kFace);
    dc.Draw3dRect(&client, kFrame, kFrame);
    Y4String line;
    {
        TextLock lock(textMutex_);
        line = lineOf(text_, dots_);
    }
    // One font per paint, released again: the box paints every 1.5 s for as long as it runs.
    HFONT font = CreateFontW(12, 0, 0, 0, 400, 0, 0, 0, 1, 2, 1, 6, 0, u"MS Shell Dlg");
    HGDIOBJ previous = ::SelectObject(dc, font);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(line.str().c_str(), static_cast<int>(line.str().size()), &client,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    ::SelectObject(dc, previous);
    ::DeleteObject(font);
}

}  // namespace Zorv
