/*
 * Runs the in-process window system. A leaked singleton Manager holds a table of windows, keyed by
 * handle value, behind one recursive mutex, and each thread has a ThreadState with its own mutex,
 * condition variable, posted queue and queue of sent messages. send calls a window procedure
 * directly on the window's own thread or for built-in controls. Otherwise it queues a SentMessage
 * on the owner's state and waits, while serving messages sent to itself. peek serves sent messages
 * first, then posted ones, then a pending quit. runModalLoop and the Win32-named free functions at
 * the end are built on these calls.
 */
#include "platform/ui/wm/WindowManager.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/wm/FrontEnd.h"
#include "platform/ui/wm/HostWindows.h"

namespace vantu::ui {

namespace {

// Marks the thread's queue dead when the thread ends, so that senders waiting on it return.
struct ThreadGuard {
    // The pending messages are taken out under the lock but marked done outside it. wakeAll then
    // rouses every thread, so a sender waiting on its own condition variable sees done and returns
    // with a result of 0.
    std::shared_ptr<ThreadState> state;
    ~ThreadGuard() {
        if (!state) return;
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard lk(state->mu);
            state->alive = false;
            pending.swap(state->sent);
        }
        for (auto& sm : pending) sm->done = true;
        Manager::get().wakeAll();
    }
};
// Being thread_local, its destructor runs when the thread exits. That marks the state dead even
// when no window of the thread was destroyed.
thread_local ThreadGuard t_guard;

}  // namespace

// Folds only ASCII A to Z; every other unit is kept as it is.
std::u16string toLower(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) { return toLower(a) == toLower(b); }

Manager& Manager::get() {
    // Allocated and never deleted, so the manager stays usable from thread_local destructors that
    // run late in the process's life.
    static Manager* manager = new Manager();
    return *manager;
}

Manager::Manager() {
    auto w = std::make_unique<Window>();
    w->className = u"#32769";
    w->style = WS_VISIBLE | WS_POPUP;
    w->rect = RECT{0, 0, 1024, 768};
    // While this call runs, desktop_ is still null, so create skips publishTopLevel for the
    // desktop itself.
    desktop_ = create(std::move(w));
}

Window* Manager::find(HWND hwnd) {
    auto it = windows_.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows_.end() ? nullptr : it->second.get();
}

Window* Manager::Lock::find(HWND hwnd) const { return manager_.find(hwnd); }

// Searches only direct children, in creation order, and returns the first one with the id.
Window* Manager::Lock::findById(HWND parent, int id) const {
    Window* p = find(parent);
    if (!p) return nullptr;
    for (HWND c : p->children) {
        Window* w = find(c);
        if (w && w->id == id) return w;
    }
    return nullptr;
}

// For example, with children A (WS_GROUP), B, C and D (WS_GROUP), the group of C is A, B and C.
// The backward walk stops at the first child when no WS_GROUP is found. Handles with no window are
// skipped.
std::vector<Window*> Manager::Lock::groupOf(HWND parent, HWND child) const {
    std::vector<Window*> group;
    Window* p = find(parent);
    if (!p) return group;
    auto& kids = p->children;
    auto self = std::find(kids.begin(), kids.end(), child);
    if (self == kids.end()) return group;
    auto begin = self;
    while (begin != kids.begin()) {
        Window* b = find(*begin);
        if (b && (b->style & WS_GROUP)) break;
        --begin;
    }
    for (auto it = begin; it != kids.end(); ++it) {
        Window* o = find(*it);
        if (!o) continue;
        if (it > self && (o->style & WS_GROUP)) break;
        group.push_back(o);
    }
    return group;
}

// Creates a live state for an id that has not been seen. A dead state is returned as it is, so
// send and post to a thread that has ended see alive == false and give up.
std::shared_ptr<ThreadState> Manager::threadState(std::thread::id id) {
    std::lock_guard lk(threadsMu_);
    auto& s = threads_[id];
    if (!s) s = std::make_shared<ThreadState>();
    return s;
}

std::shared_ptr<ThreadState> Manager::currentThread() {
    if (!t_guard.state) {
        // A thread id may be that of an ended thread: its queue is dead, so this thread starts a new one.
        std::lock_guard lk(threadsMu_);
        auto& s = threads_[std::this_thread::get_id()];
        if (!s || !s->alive) s = std::make_shared<ThreadState>();
        t_guard.state = s;
    }
    return t_guard.state;
}

// Registers the calling thread's state before taking the table lock. threadsMu_ is a separate
// mutex, so taking it first keeps the two locks in a fixed order.
HWND Manager::create(std::unique_ptr<Window> window) {
    currentThread();
    auto lk = lock();
    uintptr_t value = nextHandle_;
    // Handles are even values that only grow, so a destroyed window's handle value is not handed
    // out again.
    nextHandle_ += 2;
    HWND hwnd = reinterpret_cast<HWND>(value);
    window->hwnd = hwnd;
    if (window->thread == std::thread::id()) window->thread = std::this_thread::get_id();
    // The parent link is made only when the parent is already in the table. The child then goes to
    // the end of the parent's list, which is the order that GetWindow and groupOf walk.
    if (Window* p = find(window->parent)) p->children.push_back(hwnd);
    bool topLevel = (window->style & WS_CHILD) == 0;
    windows_[value] = std::move(window);
    if (topLevel && desktop_) publishTopLevel();
    return hwnd;
}

// Unlinks and frees the record only. Children are not touched here; DestroyWindow removes them
// first, and any Window pointer to this record becomes dangling.
void Manager::remove(HWND hwnd) {
    auto lk = lock();
    Window* w = find(hwnd);
    if (!w) return;
    if (Window* p = find(w->parent)) std::erase(p->children, hwnd);
    if (foreground_ == hwnd) foreground_ = nullptr;
    bool topLevel = (w->style & WS_CHILD) == 0;
    windows_.erase(reinterpret_cast<uintptr_t>(hwnd));
    if (topLevel) publishTopLevel();
}

// Re-locks recursively, so create, remove and WM_SETTEXT handling may call it while they already
// hold the lock. The desktop and child windows are left out.
void Manager::publishTopLevel() {
    auto lk = lock();
    std::vector<PublishedWindow> list;
    for (auto& [value, w] : windows_) {
        if ((w->style & WS_CHILD) != 0 || w->hwnd == desktop_) continue;
        list.push_back({value, w->className, w->text});
    }
    HostWindows::publish(list);
}

std::vector<HWND> Manager::allWindows() {
    auto lk = lock();
    std::vector<HWND> out;
    for (auto& [k, w] : windows_) out.push_back(w->hwnd);
    return out;
}

void Manager::runCreateHook(HWND hwnd) {
    if (createHook_) createHook_(hwnd);
}

// The owner thread and procedure are read under the lock, and the procedure is then called without
// it, as the header requires.
LRESULT Manager::send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Another program's window: its owner takes the message from its inbox; nothing to wait for here.
    if (HostWindows::isForeign(hwnd)) {
        HostWindows::deliver(hwnd, message, wParam, lParam);
        return 0;
    }
    WNDPROC proc = nullptr;
    std::thread::id thread;
    {
        auto w = lockWindow(hwnd);
        if (!w) return 0;
        proc = w->proc;
        thread = w->thread;
    }
    if (!proc) return 0;
    // Standard controls update their state under the manager's lock, so any thread may call them directly.
    if (thread == std::this_thread::get_id() || isBuiltInProc(proc)) return proc(hwnd, message, wParam, lParam);

    auto target = threadState(thread);
    auto self = currentThread();
    // The SentMessage is shared, so it stays valid for the waiting sender even after the target
    // has popped it.
    auto sm = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
    {
        std::lock_guard lk(target->mu);
        if (!target->alive) return 0;
        target->sent.push_back(sm);
        target->idle = false;
    }
    target->cv.notify_all();
    std::unique_lock lk(self->mu);
    // While it waits, the sender runs messages that other threads send to it, so two threads that
    // send to each other do not deadlock. The 20 ms wait also bounds how long it takes to notice
    // that the target thread has died, in which case result keeps its initial 0.
    while (!sm->done) {
        if (!self->sent.empty()) {
            lk.unlock();
            processSent(*self);
            lk.lock();
            continue;
        }
        self->cv.wait_for(lk, std::chrono::milliseconds(20));
        if (!sm->done) {
            std::lock_guard tl(target->mu);
            if (!target->alive) break;
        }
    }
    return sm->result;
}

// Pops one message at a time under state.mu and runs the procedure with no lock held, so a
// procedure may itself send or post. A window that has gone gives a result of 0.
void Manager::processSent(ThreadState& state) {
    while (true) {
        std::shared_ptr<SentMessage> sm;
        {
            std::lock_guard lk(state.mu);
            if (state.sent.empty()) return;
            sm = state.sent.front();
            state.sent.pop_front();
        }
        WNDPROC proc = nullptr;
        {
            if (auto w = lockWindow(sm->hwnd)) proc = w->proc;
        }
        LRESULT r = proc ? proc(sm->hwnd, sm->message, sm->wParam, sm->lParam) : 0;
        sm->result = r;
        sm->done = true;
        // The sender waits on its own condition variable rather than this thread's, so every
        // thread is woken.
        wakeAll();
    }
}

void Manager::wakeAll() {
    std::vector<std::shared_ptr<ThreadState>> all;
    {
        std::lock_guard lk(threadsMu_);
        for (auto& [id, s] : threads_) all.push_back(s);
    }
    for (auto& s : all) {
        { std::lock_guard lk(s->mu); }
        s->cv.notify_all();
    }
}

// A null hwnd posts a thread message to the caller's own queue. It fails for an unknown window or
// for a thread that has ended.
bool Manager::post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HostWindows::isForeign(hwnd)) return HostWindows::deliver(hwnd, message, wParam, lParam);
    std::shared_ptr<ThreadState> target;
    if (hwnd == nullptr) {
        target = currentThread();
    } else {
        std::thread::id thread;
        {
            auto w = lockWindow(hwnd);
            if (!w) return false;
            thread = w->thread;
        }
        target = threadState(thread);
    }
    {
        std::lock_guard lk(target->mu);
        if (!target->alive) return false;
        target->posted.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
        target->idle = false;
    }
    target->cv.notify_all();
    return true;
}

bool Manager::peek(MSG* msg, bool removeIt) {
    auto self = currentThread();
    // Sent messages are served before anything is returned, on every call, including one that only
    // looks.
    processSent(*self);
    std::lock_guard lk(self->mu);
    if (self->posted.empty()) {
        // A quit request is reported only once the posted queue is empty. Looking without removing
        // leaves the flag set for the next call.
        if (self->quit) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(self->quitCode), 0, 0, {0, 0}};
            if (removeIt) self->quit = false;
            return true;
        }
        return false;
    }
    *msg = self->posted.front();
    if (removeIt) self->posted.pop_front();
    return true;
}

// Returns at once if anything is pending, and otherwise after the timeout or on a wake. idle is
// true only for the length of this wait, and isSettled reads it.
void Manager::waitForMessage(int milliseconds) {
    auto self = currentThread();
    std::unique_lock lk(self->mu);
    if (!self->posted.empty() || !self->sent.empty() || self->quit) return;
    self->idle = true;
    self->cv.wait_for(lk, std::chrono::milliseconds(milliseconds),
                      [&] { return !self->posted.empty() || !self->sent.empty() || self->quit || aborted_; });
    self->idle = false;
}

// True only when the dialog's thread is waiting with empty queues and this dialog is the innermost
// modal loop on it. A nested dialog or a queued message makes it false.
bool Manager::isSettled(HWND dialog) {
    std::thread::id thread;
    {
        auto w = lockWindow(dialog);
        if (!w) return false;
        thread = w->thread;
    }
    auto st = threadState(thread);
    std::lock_guard lk(st->mu);
    return st->idle && st->posted.empty() && st->sent.empty() && !st->modalStack.empty() &&
           st->modalStack.back() == dialog;
}

std::vector<HWND> Manager::modalDialogs() {
    auto lk = lock();
    return open_;
}

HWND Manager::foreground() {
    auto lk = lock();
    return foreground_;
}

void Manager::setForeground(HWND hwnd) {
    auto lk = lock();
    foreground_ = hwnd;
}

bool Manager::isModalOpen(HWND dialog) {
    auto all = modalDialogs();
    return std::find(all.begin(), all.end(), dialog) != all.end();
}

void Manager::abortAll() {
    aborted_ = true;
    wakeAll();
}

// The dialog is entered on the thread's modalStack and on the global open_ list before the front
// end is told, so isSettled and modalDialogs already see it.
INT_PTR Manager::runModalLoop(HWND dialog) {
    auto self = currentThread();
    {
        std::lock_guard lk(self->mu);
        self->modalStack.push_back(dialog);
    }
    {
        auto lk = lock();
        open_.push_back(dialog);
    }
    if (auto fe = frontEnd()) fe->dialogOpened(snapshotDialog(dialog));
    // The result stays -1 when the loop ends because the window went away, because all loops were
    // aborted or because of WM_QUIT.
    INT_PTR result = -1;
    while (true) {
        {
            auto w = lockWindow(dialog);
            if (!w) break;
            // The ended flag is checked before each message, so a loop ends even when EndDialog
            // was called from a procedure that ran during this loop.
            if (w->ended) {
                result = w->result;
                break;
            }
        }
        if (aborted_) break;
        MSG msg;
        if (!peek(&msg, true)) {
            waitForMessage(100);
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Leave the quit request for the outer loop, as the system's modal loops do.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The pre-translate hook sees the message first, then dialog navigation; only messages
        // that neither takes are dispatched.
        if (preTranslate_ && preTranslate_(dialog, &msg)) continue;
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    {
        std::lock_guard lk(self->mu);
        // The loop removes its own entry wherever it sits, not just the last one.
        auto it = std::find(self->modalStack.begin(), self->modalStack.end(), dialog);
        if (it != self->modalStack.end()) self->modalStack.erase(it);
    }
    {
        auto lk = lock();
        std::erase(open_, dialog);
    }
    return result;
}

}  // namespace vantu::ui

using vantu::ui::Manager;
using vantu::ui::Window;

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Manager::get().send(hwnd, message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Manager::get().post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    auto self = Manager::get().currentThread();
    {
        std::lock_guard lk(self->mu);
        self->quit = true;
        self->quitCode = exitCode;
    }
    self->cv.notify_all();
}

// The filter arguments are ignored. The call blocks in 100 ms waits until a message arrives, and
// returns FALSE only for WM_QUIT.
BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
    auto& m = Manager::get();
    while (!m.peek(msg, true)) m.waitForMessage(100);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT remove) {
    return Manager::get().peek(msg, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    Manager::get().waitForMessage(100);
    return TRUE;
}

// No character messages are produced, so this always reports that nothing was translated.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// A thread message (null hwnd) is dropped with a result of 0.
LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg->hwnd) return 0;
    WNDPROC proc = nullptr;
    {
        auto w = Manager::get().lockWindow(msg->hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
