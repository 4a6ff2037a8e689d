/*
 * The closing page. It rewrites the heading and body, adds a closing line and, when a package
 * asked for one, the restart notice below it. It leaves only Next enabled, relabelled with text
 * 65.
 */
#include "installer/pages/InstallationCompleteDlg.h"

#include "Y4Foundation/Y4Format.h"
#include "installer/shared/Translator.h"

namespace Zorv {

InstallationCompleteDlg::InstallationCompleteDlg(bool restartRequired)
    : BaseInstallDlg(kPageTemplate), restartRequired_(restartRequired) {}

BOOL InstallationCompleteDlg::OnInitDialog() {
    BaseInstallDlg::OnInitDialog();
    heading_.SetWindowText(translated(2977));
    CString text;
    text.Format(runtimeFormat(translated(2975)), static_cast<LPCWSTR>(title_));
    body_.SetWindowText(text);
    // The body is shrunk to one line so the added lines fit below it at fixed positions.
    body_.MoveWindow(38, 91, 429, 18);
    RECT closingRect{38, 119, 445, 135};
    closing_.Create(u"STATIC", translated(2976), WS_CHILD | WS_VISIBLE, closingRect, this, 0xFFFF);
    closing_.SetFont(bodyFont_);
    if (restartRequired_) {
        RECT restartRect{38, 147, 445, 179};
        restart_.Create(u"STATIC", kRestartText, WS_CHILD | WS_VISIBLE, restartRect, this, 0xFFFF);
        restart_.SetFont(bodyFont_);
    }
    GetDlgItem(kCancelButton)->EnableWindow(FALSE);
    GetDlgItem(kBackButton)->EnableWindow(FALSE);
    GetDlgItem(kNextButton)->SetWindowText(translated(65));
    return TRUE;
}

// The restart line exists only when a restart was required, so each control is destroyed only if
// its window was created.
void InstallationCompleteDlg::destroyControls() {
    if (closing_.m_hWnd) closing_.DestroyWindow();
    if (restart_.m_hWnd) restart_.DestroyWindow();
}

}  // namespace Zorv
