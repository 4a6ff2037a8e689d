/*
 * Wraps GDI handles, image lists and device contexts with ownership tied to object lifetime.
 * CGdiObject deletes its handle when destroyed or on DeleteObject, and Attach and Detach move a
 * handle in and out without deleting it. CImageList destroys its list the same way. CDC deletes
 * its DC only when CreateDC made it, so a DC that was only attached stays alive.
 */
#pragma once
// The framework's GDI objects: fonts, brushes, bitmaps, image lists and device contexts.

#include "platform/ui/afx/CString.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/WinGdi.h"

class CWnd;

class CGdiObject {
public:
    HGDIOBJ m_hObject = nullptr;
    // Every CFont, CBrush and CBitmap frees its handle when it goes out of scope, unless the
    // handle was taken back with Detach first.
    virtual ~CGdiObject() { DeleteObject(); }
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // The creation helpers return this, so a failed creation, which yields a null handle, returns
    // FALSE.
    BOOL Attach(HGDIOBJ object) {
        m_hObject = object;
        return object != nullptr;
    }
    HGDIOBJ Detach() {
        HGDIOBJ h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    // Returns FALSE when there is no handle. The handle is cleared even if deletion fails, so a
    // second call does nothing.
    BOOL DeleteObject() {
        if (!m_hObject) return FALSE;
        BOOL r = ::DeleteObject(m_hObject);
        m_hObject = nullptr;
        return r;
    }
    int GetObject(int size, void* buffer) const { return ::GetObjectW(m_hObject, size, buffer); }
};

class CFont : public CGdiObject {
public:
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONTW* logFont) { return Attach(::CreateFontIndirectW(logFont)); }
    int GetLogFont(LOGFONTW* logFont) const { return GetObject(sizeof(LOGFONTW), logFont); }
    // A framework object for a handle the caller does not own (kept until the program ends).
    static CFont* FromHandle(HFONT font);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // A failed creation is not reported. Check GetSafeHandle afterwards.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
};

class CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    BOOL LoadBitmap(LPCWSTR name);
    BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEW(id)); }
};

class CImageList {
public:
    HIMAGELIST m_hImageList = nullptr;
    ~CImageList() { DeleteImageList(); }
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
        m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
        return m_hImageList != nullptr;
    }
    // A null bitmap returns -1 without touching the list.
    int Add(CBitmap* bitmap, COLORREF mask) { return bitmap ? ImageList_AddMasked(m_hImageList, *bitmap, mask) : -1; }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    // Returns FALSE when there is no list. After a destroy, a repeated call or the destructor does
    // nothing.
    BOOL DeleteImageList() {
        if (!m_hImageList) return FALSE;
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
        return TRUE;
    }
};

class CDC {
public:
    HDC m_hDC = nullptr;
    CDC() = default;
    // owned_ is set only by CreateDC, so a DC taken in through Attach is never deleted here.
    virtual ~CDC() {
        if (owned_) DeleteDC();
    }
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc) {
        m_hDC = dc;
        return dc != nullptr;
    }
    HDC Detach() {
        HDC h = m_hDC;
        m_hDC = nullptr;
        return h;
    }
    BOOL CreateDC(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* init) {
        m_hDC = ::CreateDCW(driver, device, output, init);
        owned_ = m_hDC != nullptr;
        return owned_;
    }
    // Clearing owned_ keeps the destructor from deleting the DC a second time.
    BOOL DeleteDC() {
        if (!m_hDC) return FALSE;
        ::DeleteDC(m_hDC);
        m_hDC = nullptr;
        owned_ = false;
        return TRUE;
    }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    CFont* SelectObject(CFont* font);
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format) {
        return ::DrawTextW(m_hDC, text, count, rect, format);
    }
    int DrawText(const CString& text, LPRECT rect, UINT format) {
        return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
    }
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillRect(const RECT* rect, CBrush* brush) {
        ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
    }
    // A frame one pixel wide: top and left in the first colour, bottom and right in the second.
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

protected:
    bool owned_ = false;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND hwnd_;
};

class CPaintDC : public CClientDC {
public:
    explicit CPaintDC(CWnd* wnd) : CClientDC(wnd) {}
};
