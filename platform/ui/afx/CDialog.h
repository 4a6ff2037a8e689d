#pragma once
// The framework's dialog class: created from a resource template or an in-memory one, run modally (DoModal) or
// modelessly (Create); OnInitDialog, OnOK and OnCancel as virtual handlers.

#include <vector>

#include "platform/ui/afx/CWnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

    virtual INT_PTR DoModal();
    using CWnd::Create;
    // Modeless: the window exists when this returns true.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);
    // Makes the next DoModal use an in-memory template.
    BOOL InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
    DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() const;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCmdMsg(UINT id, int code) override;

    UINT m_nIDHelp = 0;

protected:
    HWND ownerWindow() const;
    CWnd* m_pParentWnd = nullptr;
    LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
    std::vector<unsigned char> m_resourceTemplate;

private:
    bool modal_ = false;
};
