#pragma once
// The window manager behind the Win32-shaped window API: the window table, per-thread message queues, sent
// messages across threads and the modal loop. One recursive lock guards the table; window procedures always run
// without it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/Utf.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/WinGdi.h"
#include "platform/win/WinUser.h"

namespace vantu::ui {

enum class Kind { Window, Dialog, Button, Static, Edit, Combo, ListBox, Progress, ListView, Animate, Generic };

struct ListColumn {
    std::u16string text;
    int width = 0;
    int format = 0;
};

struct ListRow {
    std::vector<std::u16string> cells;
    int image = -1;
};

struct Window {
    HWND hwnd = nullptr;
    std::u16string className;
    Kind kind = Kind::Window;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    RECT rect{};  // pixels; relative to the parent's client area, or to the screen for top-level windows
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;
    HFONT font = nullptr;
    std::thread::id thread;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    bool minimized = false;
    bool destroying = false;

    // Dialogs.
    DLGPROC dlgProc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR dlgUser = 0;
    int defId = 0;
    HWND focus = nullptr;
    HWND lentDefault = nullptr;  // a push button that wears the default look only while it has the focus
    bool ended = false;
    INT_PTR result = 0;
    int templateId = 0;
    int baseX = 6;  // dialog base units of the dialog font
    int baseY = 13;
    HFONT ownedFont = nullptr;

    // Controls.
    int check = 0;
    std::vector<std::u16string> items;
    int cursel = -1;
    bool dropped = false;     // a combo box's list is open
    int hot = -1;             // the entry marked in the open list
    bool extendedUi = false;  // a combo box whose Down arrow opens its list
    size_t caret = 0;         // an edit's insertion point
    int rangeMin = 0;
    int rangeMax = 100;
    int pos = 0;
    HANDLE image = nullptr;
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    HIMAGELIST smallImages = nullptr;
    std::u16string animation;
    bool playing = false;
};

// One message that another thread sent and waits for.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

struct ThreadState {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<HWND> modalStack;  // dialogs whose modal loops run on this thread, innermost last
    bool idle = false;             // waiting in a message loop with nothing queued
    bool alive = true;
    HWND focus = nullptr;
    int quitCode = 0;
    bool quit = false;
};

class Manager {
public:
    static Manager& get();

    // The manager's lock, held for the guard's lifetime; the window table is reached only through one. The lock is
    // recursive: a holder may call the manager's own functions, but never a window procedure.
    class Lock {
    public:
        Window* find(HWND hwnd) const;
        Window* findById(HWND parent, int id) const;
        // The group of sibling controls that holds child: from the nearest one with WS_GROUP at or before it up to
        // the next one after it with WS_GROUP. Empty when child has no parent holding it.
        std::vector<Window*> groupOf(HWND parent, HWND child) const;

    protected:
        friend class Manager;
        explicit Lock(Manager& manager) : manager_(manager), lock_(manager.mu_) {}
        Manager& manager_;

    private:
        std::unique_lock<std::recursive_mutex> lock_;
    };

    // One window under the manager's lock, held for the handle's lifetime; empty when there is no such window.
    class LockedWindow : public Lock {
    public:
        explicit operator bool() const { return window_ != nullptr; }
        Window* operator->() const { return window_; }
        Window& operator*() const { return *window_; }
        Window* get() const { return window_; }

    private:
        friend class Manager;
        LockedWindow(Manager& manager, HWND hwnd) : Lock(manager), window_(find(hwnd)) {}
        Window* window_;
    };

    [[nodiscard]] Lock lock() { return Lock(*this); }
    [[nodiscard]] LockedWindow lockWindow(HWND hwnd) { return LockedWindow(*this, hwnd); }

    std::shared_ptr<ThreadState> threadState(std::thread::id id);
    std::shared_ptr<ThreadState> currentThread();

    HWND create(std::unique_ptr<Window> window);
    void remove(HWND hwnd);
    // Publishes this process's top-level windows to the host (see HostWindows).
    void publishTopLevel();
    std::vector<HWND> allWindows();

    // Messages.
    LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool peek(MSG* msg, bool remove);
    void waitForMessage(int milliseconds);
    void processSent(ThreadState& state);

    // Runs the modal loop of a dialog on the calling thread until EndDialog or the window's end.
    INT_PTR runModalLoop(HWND dialog);

    // Ends every modal loop at once (after a front-end failure in tests).
    void abortAll();
    bool aborted() const { return aborted_; }
    void resetAbort() { aborted_ = false; }

    // Called after the window record exists and before its first message (the framework attaches its objects here).
    using CreateHook = std::function<void(HWND)>;
    void setCreateHook(CreateHook hook) { createHook_ = std::move(hook); }
    void runCreateHook(HWND hwnd);

    // Called for every message of a modal loop before dialog processing; true swallows it.
    using PreTranslateHook = std::function<bool(HWND dialog, MSG* msg)>;
    void setPreTranslateHook(PreTranslateHook hook) { preTranslate_ = std::move(hook); }

    HWND desktop() const { return desktop_; }
    HWND foreground();
    void setForeground(HWND hwnd);

    // Front-end helpers (any thread).
    bool isSettled(HWND dialog);
    std::vector<HWND> modalDialogs();
    bool isModalOpen(HWND dialog);
    void wakeAll();

private:
    Manager();
    Window* find(HWND hwnd);

    std::recursive_mutex mu_;
    std::map<uintptr_t, std::unique_ptr<Window>> windows_;
    uintptr_t nextHandle_ = 0x10010;
    std::mutex threadsMu_;
    std::map<std::thread::id, std::shared_ptr<ThreadState>> threads_;
    CreateHook createHook_;
    PreTranslateHook preTranslate_;
    HWND desktop_ = nullptr;
    HWND foreground_ = nullptr;
    std::vector<HWND> open_;  // dialogs in modal loops, in the order they opened
    bool aborted_ = false;
};

// Helpers shared by the window manager's parts.
std::u16string toLower(std::u16string_view text);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);
using vantu::host::fromUtf8;
using vantu::host::toUtf8;
Kind kindOfClass(std::u16string_view className);
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool isBuiltInProc(WNDPROC proc);
void notifyTextChanged(HWND hwnd);
// The visible, enabled radio buttons of the group that holds `radio` (from the WS_GROUP control before it to the
// next one), in tab order.
std::vector<HWND> radioGroup(HWND dialog, HWND radio);
// Gives the default push-button look to the dialog's focused push button, or with the focus elsewhere to the
// dialog's own default button; called whenever the focus or the default changes.
void markDefaultButton(HWND dialog);
void notifyProgressChanged(HWND hwnd);

}  // namespace vantu::ui
