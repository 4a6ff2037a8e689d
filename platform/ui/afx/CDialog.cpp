/*
 * Creates dialogs from resource or in-memory templates and runs them modally or modelessly. Every
 * creation path ends in CreateIndirect, which marks this object as being created so the create
 * hook binds it, and uses the owner from ownerWindow. DoModal loads the template by m_nIDHelp
 * unless InitModalIndirect supplied one, creates the dialog, runs the modal loop and destroys the
 * window. WM_INITDIALOG goes to OnInitDialog, and IDOK and IDCANCEL clicks go to OnOK and
 * OnCancel.
 */
#include "platform/ui/afx/CDialog.h"

#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/wm/ModalDialog.h"
#include "platform/ui/wm/ResourceLoader.h"

HWND CDialog::ownerWindow() const {
    if (m_pParentWnd) return m_pParentWnd->m_hWnd;
    // Without a parent the application's main window owns the dialog, unless it is this dialog.
    CWnd* main = AfxGetMainWnd();
    return main && main != this ? main->m_hWnd : nullptr;
}

INT_PTR CDialog::DoModal() {
    installHooks();
    LPCDLGTEMPLATEW t = m_lpDialogTemplate;
    if (!t) {
        m_resourceTemplate = vantu::ui::loadDialogResource(static_cast<int>(m_nIDHelp));
        // A missing or empty resource returns -1 before any window exists.
        if (m_resourceTemplate.empty()) return -1;
        // The template bytes live in the member, so they outlive creation.
        t = reinterpret_cast<LPCDLGTEMPLATEW>(m_resourceTemplate.data());
        vantu::ui::setNextTemplateId(static_cast<int>(m_nIDHelp));
    }
    // The centring rule in OnWndMsg reads modal_, so it is set only across creation.
    modal_ = true;
    BOOL created = CreateIndirect(t, m_pParentWnd);
    modal_ = false;
    if (!created) return -1;
    INT_PTR result = vantu::ui::runModal(m_hWnd);
    // The window is destroyed only if it still exists once the loop ends, and the loop's result is
    // returned either way.
    if (m_hWnd) DestroyWindow();
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDHelp = templateId;
    // A null parent keeps any parent set earlier, for example by the constructor.
    if (parent) m_pParentWnd = parent;
    m_resourceTemplate = vantu::ui::loadDialogResource(static_cast<int>(templateId));
    if (m_resourceTemplate.empty()) return FALSE;
    vantu::ui::setNextTemplateId(static_cast<int>(templateId));
    return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_resourceTemplate.data()), m_pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
    installHooks();
    if (parent) m_pParentWnd = parent;
    HWND owner = ownerWindow();
    // The create hook attaches this object before the dialog's first message.
    setCreating(this);
    HWND h = ::CreateDialogIndirectParamW(nullptr, dialogTemplate, owner, nullptr, 0);
    setCreating(nullptr);
    // Success needs a window and the hook to have bound that same window to this object.
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent) {
    m_lpDialogTemplate = dialogTemplate;
    if (parent) m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

BOOL CDialog::OnInitDialog() {
    // Writes member values into the controls, while OnOK reads them back before ending with IDOK.
    // OnCancel ends without reading.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) ::SetFocus(control->m_hWnd);
}

void CDialog::NextDlgCtrl() const {
    HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
    if (next) ::SetFocus(next);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) {
        RECT before{};
        ::GetWindowRect(m_hWnd, &before);
        *result = OnInitDialog();
        // As the framework does after the dialog's initialisation: a modal dialog (or one without an owner) that
        // neither showed nor moved itself is centred on its owner, or on the screen.
        RECT after{};
        ::GetWindowRect(m_hWnd, &after);
        bool moved = before.left != after.left || before.top != after.top;
        // A modal dialog whose OnInitDialog neither moves nor shows it gets centred. A modeless
        // dialog with an owner stays where the template put it.
        if (!moved && !::IsWindowVisible(m_hWnd) && (modal_ || !::GetWindow(m_hWnd, GW_OWNER))) CenterWindow();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnCmdMsg(UINT id, int code) {
    // Only button clicks on IDOK or IDCANCEL are handled. Anything else returns FALSE.
    if (code != BN_CLICKED) return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}
