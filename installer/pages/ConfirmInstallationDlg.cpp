/*
 * Implements the page shown before the installation starts. It fills the heading and body from
 * translated texts and adds a sentence below them. It adds a checked box with an indented note
 * only on Windows major version 6 or later, for program types other than the Brevin service and
 * the client, and only when installing. The box's state is read when Next is pressed, and every
 * added control is destroyed in destroyControls.
 */
#include "installer/pages/ConfirmInstallationDlg.h"

#include "Y4Foundation/Y4Format.h"
#include "installer/pages/InstallMode.h"
#include "installer/shared/PackageUtil.h"
#include "installer/shared/ProgramType.h"
#include "installer/shared/Translator.h"

namespace Zorv {

namespace {
constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCheckStyle = 0x10010003 | WS_CHILD;
}  // namespace

ConfirmInstallationDlg::ConfirmInstallationDlg(int32_t programType)
    : BaseInstallDlg(kPageTemplate), programType_(programType) {}

BOOL ConfirmInstallationDlg::OnInitDialog() {
    // The base must run first, because it sets title_ and bodyFont_, which the code below uses.
    BaseInstallDlg::OnInitDialog();
    heading_.SetWindowText(translated(2983));
    CString text;
    text.Format(runtimeFormat(translated(2981)), static_cast<LPCWSTR>(title_));
    body_.SetWindowText(text);
    RECT sentenceRect{14, 109, 488, 124};
    sentence_.Create(u"STATIC", translated(2982), kStaticStyle, sentenceRect, this, kSentence);
    sentence_.SetFont(bodyFont_);

    DWORD major = 0, minor = 0;
    getWindowsVersion(&major, &minor);
    if (major >= 6 && programType_ != kProgramTypeBrevinService && programType_ != kProgramTypeClient &&
        InstallMode == kInstallModeInstall) {
        RECT checkRect{14, 137, 424, 153};
        discoveryCheck_.CreateEx(0, u"BUTTON", translated(2979), kCheckStyle, checkRect, this, kDiscoveryCheck);
        discoveryCheck_.SetCheck(BST_CHECKED);
        discoveryCheck_.SetFont(bodyFont_);
        // The note sits 16 units right of and below the check box, under its caption.
        RECT noteRect{checkRect.left + 16, checkRect.top + 16, checkRect.right + 16, checkRect.bottom + 16};
        note_.Create(u"STATIC", translated(2980), kStaticStyle, noteRect, this, kNote);
        note_.SetFont(bodyFont_);
    }
    GotoDlgCtrl(GetDlgItem(kNextButton));
    return FALSE;
}

void ConfirmInstallationDlg::onNext() {
    // Read before the base closes the page and its controls are destroyed; when there is no box
    // the flag stays false.
    if (discoveryCheck_.m_hWnd) disableDiscovery_ = discoveryCheck_.GetCheck() == BST_CHECKED;
    BaseInstallDlg::onNext();
}

void ConfirmInstallationDlg::destroyControls() {
    if (sentence_.m_hWnd) sentence_.DestroyWindow();
    if (discoveryCheck_.m_hWnd) discoveryCheck_.DestroyWindow();
    if (note_.m_hWnd) note_.DestroyWindow();
}

}  // namespace Zorv
