/*
 * Maps window handles to framework objects and routes window messages to their virtual handlers.
 * Two maps under one recursive mutex hold permanent objects, set by Attach, and temporary wrappers
 * that FromHandle makes on demand. While creating a window, a CWnd marks itself in a thread-local
 * slot. The window manager's create hook then attaches it and, unless the class is built in,
 * installs afxWndProc. afxWndProc pushes each message on a thread-local stack so that Default can
 * pass it to the saved procedure. The pre-translate hook lets framework objects along the parent
 * chain take a dialog's messages first.
 */
#include "platform/ui/afx/CWnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "platform/ui/wm/WindowManager.h"

namespace {

// Records a message being handled so that Default can replay it.
struct CurrentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Set by CreateEx only for the length of the CreateWindowExW call. The create hook takes it and
// clears it.
thread_local CWnd* t_creating = nullptr;
// A stack rather than a single slot, because a handler may send messages that re-enter afxWndProc.
thread_local std::vector<CurrentMessage> t_messages;

// Recursive because FromHandle holds the lock while calling FromHandlePermanent, which locks
// again. Like the maps, the mutex is allocated on the heap and never destroyed.
std::recursive_mutex& mapMutex() {
    static auto* mu = new std::recursive_mutex();
    return *mu;
}
std::map<HWND, CWnd*>& permanent() {
    static auto* m = new std::map<HWND, CWnd*>();
    return *m;
}
std::map<HWND, std::unique_ptr<CWnd>>& temporary() {
    static auto* m = new std::map<HWND, std::unique_ptr<CWnd>>();
    return *m;
}

LRESULT afxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A window with no permanent object, for example one already detached by OnNcDestroy, gets
    // plain default processing.
    if (!wnd) return DefWindowProcW(hwnd, message, wParam, lParam);
    t_messages.push_back(CurrentMessage{hwnd, message, wParam, lParam});
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    t_messages.pop_back();
    return r;
}

void onCreate(HWND hwnd) {
    CWnd* wnd = t_creating;
    if (!wnd) return;
    // Cleared before attaching, so any window created while the attach runs is not given to the
    // same object.
    t_creating = nullptr;
    wnd->attachCreated(hwnd);
}

bool preTranslate(HWND dialog, MSG* msg) {
    // From the message's window up to the modal dialog, each framework object may take the message.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h)) {
            if (w->PreTranslateMessage(msg)) return true;
        }
        if (h == dialog) break;
        // Stops at the dialog or at the first window without WS_CHILD, so objects beyond a
        // top-level window never see the message.
        if ((GetWindowLongW(h, GWL_STYLE) & WS_CHILD) == 0) break;
    }
    return false;
}

}  // namespace

void CWnd::installHooks() {
    static std::once_flag once;
    // std::call_once installs the hooks exactly once even if several threads create windows
    // together.
    std::call_once(once, [] {
        auto& m = vantu::ui::Manager::get();
        m.setCreateHook(onCreate);
        m.setPreTranslateHook(preTranslate);
    });
}

void CWnd::setCreating(CWnd* wnd) { t_creating = wnd; }

void CWnd::attachCreated(HWND hwnd) {
    Attach(hwnd);
    // Standard controls keep their own procedure, so that other threads keep updating them directly.
    if (vantu::ui::isBuiltInProc(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)))) {
        // Owned, so the destructor destroys the window. m_pfnSuper stays null because no procedure
        // was replaced.
        m_ownsWindow = true;
        return;
    }
    // The class's own procedure stays as the default processing.
    m_pfnSuper =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(afxWndProc)));
    m_ownsWindow = true;
}

CWnd::~CWnd() {
    if (m_hWnd && m_ownsWindow && ::IsWindow(m_hWnd)) {
        // The window must not call back into a destroyed object.
        HWND h = m_hWnd;
        // Restores the saved procedure before destroying, so the messages of destruction reach the
        // class's procedure rather than this dying object.
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper ? m_pfnSuper : DefWindowProcW));
        Detach();
        ::DestroyWindow(h);
    } else if (m_hWnd) {
        // A window the object does not own, such as an attached control or temporary wrapper, is
        // only unmapped and left alive.
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard lk(mapMutex());
    auto it = permanent().find(hwnd);
    return it == permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard lk(mapMutex());
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    auto& temp = temporary();
    auto it = temp.find(hwnd);
    // A wrapper is reused only while its handle is still a window. A dead or reused handle gets a
    // new wrapper, which replaces and deletes the old one.
    if (it != temp.end() && it->second->m_hWnd == hwnd && ::IsWindow(hwnd)) return it->second.get();
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = hwnd;
    CWnd* raw = w.get();
    temp[hwnd] = std::move(w);
    return raw;
}

BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd) return FALSE;
    std::lock_guard lk(mapMutex());
    m_hWnd = hwnd;
    // Overwrites any object already mapped to this handle.
    permanent()[hwnd] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    std::lock_guard lk(mapMutex());
    HWND h = m_hWnd;
    if (h) {
        auto it = permanent().find(h);
        // Erases only an entry that points to this object, so an object attached later to the same
        // handle keeps its entry.
        if (it != permanent().end() && it->second == this) permanent().erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    HWND h = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    // m_ownsWindow stays false, so destroying this object does not destroy the control.
    return h ? Attach(h) : FALSE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
    // WS_CHILD is always added, so Create makes child windows only.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, void* param) {
    // The hooks must be installed before the window exists, or the create hook would never attach
    // this object.
    installHooks();
    t_creating = this;
    HWND h =
        ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu, nullptr, param);
    // Cleared afterwards too, in case the hook never took it, for example when creation fails.
    t_creating = nullptr;
    return h != nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, void* param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    BOOL r = ::DestroyWindow(h);
    // Detaches only if the object still holds `h` and the window is gone, since OnNcDestroy may
    // have detached it already.
    if (m_hWnd == h && !::IsWindow(h)) Detach();
    return r;
}

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    // One extra character for the terminator.
    std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
    int got = ::GetWindowTextW(m_hWnd, buffer.data(), n + 1);
    // Cut to the number of characters actually copied, which may be fewer than the reported
    // length.
    buffer.resize(static_cast<size_t>(got));
    text = CString(buffer);
}

CString CWnd::GetWindowText() const {
    CString s;
    GetWindowText(s);
    return s;
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    // A null `after` places the window at the top.
    HWND a = after == nullptr ? HWND_TOP : after->m_hWnd;
    return ::SetWindowPos(m_hWnd, a, x, y, cx, cy, flags);
}

void CWnd::ScreenToClient(LPRECT rect) const {
    // Both corners are converted, so the rectangle keeps its size.
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ClientToScreen(LPRECT rect) const {
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
    HFONT f = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // Returns the shared wrapper for the font handle, which the caller does not own.
    return f ? CFont::FromHandle(f) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    DWORD s = GetStyle();
    // The flags argument is ignored. For example, style 0x3 with remove 0x1 and add 0x4 becomes
    // 0x6. An unchanged style returns FALSE without writing.
    DWORD n = (s & ~remove) | add;
    if (n == s) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(n));
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    DWORD s = GetExStyle();
    DWORD n = (s & ~remove) | add;
    if (n == s) return FALSE;
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(n));
    return TRUE;
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT me, around;
    GetWindowRect(&me);
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // Centres over the owner only while it is visible and not minimised, and otherwise over the
    // desktop.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner))
        ::GetWindowRect(owner, &around);
    else
        ::GetWindowRect(::GetDesktopWindow(), &around);
    int w = me.right - me.left, h = me.bottom - me.top;
    // A 200-wide window over an area from 0 to 1000 gets x = 400. A window larger than the area
    // gets a position before its left edge.
    int x = around.left + ((around.right - around.left) - w) / 2;
    int y = around.top + ((around.bottom - around.top) - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

CDC* CWnd::GetDC() {
    // The caller must hand the object back to ReleaseDC, which releases the handle and deletes the
    // object.
    auto* dc = new CDC();
    dc->Attach(::GetDC(m_hWnd));
    return dc;
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    int r = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return r;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    // Always reports success.
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages that OnWndMsg does not take go to the default procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_COMMAND:
            // An unhandled command returns FALSE, so the default procedure still sees it.
            if (!OnCommand(wParam, lParam)) return FALSE;
            *result = 0;
            return TRUE;
        case WM_CREATE:
            *result = OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return TRUE;
        case WM_NCDESTROY:
            OnNcDestroy();
            return TRUE;
        case WM_PAINT:
            OnPaint();
            return TRUE;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            CDC dc;
            dc.Attach(reinterpret_cast<HDC>(wParam));
            *result = reinterpret_cast<LRESULT>(
                OnCtlColor(&dc, FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX));
            // The device context was only lent by the message, so it is detached before the object
            // goes.
            dc.Detach();
            return TRUE;
        }
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
            return TRUE;
        case WM_HELP:
            *result = OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));
            return TRUE;
        case WM_CLOSE:
            OnClose();
            return TRUE;
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return TRUE;
        case WM_QUERYDRAGICON:
            *result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
            return TRUE;
        case WM_TIMER:
            OnTimer(wParam);
            return TRUE;
        default:
            return FALSE;
    }
}

// The low word of wParam is the command id and the high word is the notification code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

BOOL CWnd::OnCmdMsg(UINT, int) { return FALSE; }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Outside a message dispatched by afxWndProc there is no current message, so the result is 0.
    if (t_messages.empty()) return 0;
    const CurrentMessage& m = t_messages.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

int CWnd::OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
    Default();
    // Detaches after default processing so later messages get plain handling. PostNcDestroy runs
    // last, because an override may delete the object.
    Detach();
    PostNcDestroy();
}
void CWnd::OnPaint() { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }

CFont* CFont::FromHandle(HFONT font) {
    static auto* fonts = new std::map<HFONT, std::unique_ptr<CFont>>();
    static std::mutex mu;
    std::lock_guard lk(mu);
    // Keeps one wrapper per handle for the program's whole run, so the same handle always yields
    // the same pointer.
    auto& slot = (*fonts)[font];
    if (!slot) {
        slot = std::make_unique<CFont>();
        slot->m_hObject = font;
    }
    return slot.get();
}

BOOL CBitmap::LoadBitmap(LPCWSTR name) { return Attach(::LoadBitmapW(vantu::ui::programInstance(), name)); }

CDC* CDC::FromHandle(HDC dc) {
    // Each thread keeps its own cache, so this needs no lock.
    thread_local std::map<HDC, std::unique_ptr<CDC>> dcs;
    auto& slot = dcs[dc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = dc;
    }
    return slot.get();
}

CFont* CDC::SelectObject(CFont* font) {
    HGDIOBJ old = ::SelectObject(m_hDC, font ? static_cast<HGDIOBJ>(*font) : nullptr);
    return old ? CFont::FromHandle(static_cast<HFONT>(old)) : nullptr;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    // A brush is created and deleted for every fill.
    HBRUSH b = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, b);
    ::DeleteObject(b);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight) {
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // For the rectangle 0,0,10,5: top is {0,0,9,1}, left is {0,0,1,4}, right is {9,0,10,5} and
    // bottom is {0,4,10,5}. The bottom-right colour therefore owns both far corners.
    RECT top{rect->left, rect->top, rect->left + w - 1, rect->top + 1};
    RECT left{rect->left, rect->top, rect->left + 1, rect->top + h - 1};
    RECT right{rect->right - 1, rect->top, rect->right, rect->bottom};
    RECT bottom{rect->left, rect->bottom - 1, rect->right, rect->bottom};
    FillSolidRect(&top, topLeft);
    FillSolidRect(&left, topLeft);
    FillSolidRect(&right, bottomRight);
    FillSolidRect(&bottom, bottomRight);
}

CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(hwnd_); }

CClientDC::~CClientDC() {
    // Releases against the window the context was taken for.
    if (m_hDC) ::ReleaseDC(hwnd_, Detach());
}
