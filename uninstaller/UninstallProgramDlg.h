#pragma once

#include <atomic>

#include "platform/ui/afx/Afx.h"
#include "uninstaller/UninstallProgram.h"

namespace Zorv {

// The removal's progress dialog: it runs the removal thread, follows its progress on the bar and closes itself
// shortly after the thread has reported its end. Keys do nothing, and it refuses to close before the end, since the
// thread is its member.
class UninstallProgramDlg : public CDialog, public UninstallProgramListener {
public:
    enum { IDD = 133 };
    static constexpr int kTitle = 1002;
    static constexpr int kText = 1004;
    static constexpr int kProgress = 1006;
    static constexpr int kWaitText = 1008;
    static constexpr int kBack = 1001;
    static constexpr int kIcon = 130;
    static constexpr UINT kRemovalFinished = WM_USER + 81;
    static constexpr DWORD kCloseDelay = 100;

    explicit UninstallProgramDlg(CWnd* parent = nullptr);
    ~UninstallProgramDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // On the removal thread.
    void removalProgress(uint16_t percent) override;
    void removalFinished() override;

    // After the dialog has ended: whether the Windows Installer refused to remove the product.
    bool removalFailed() const { return remover_.removalFailed(); }

private:
    CStatic title_;
    CStatic waitText_;
    CFont titleFont_;
    UninstallProgram remover_;
    std::atomic<bool> finished_{false};
};

// The bold title font of the removal dialogs, made from the dialog's own font.
void createTitleFont(CWnd* dialog, CFont& font);
// Sets up the header title of the removal dialogs: font, place and text.
void placeTitle(CWnd* dialog, CFont& font, const CString& text);

}  // namespace Zorv
