/*
 * Fills the last dialog with translated texts: the product name as caption, the shared bold title,
 * a hint and a result line. The result line is chosen by the flag given to the constructor. The
 * dialog starts no thread, and that flag is its only state beyond its controls and title font.
 */
#include "uninstaller/UninstallationCompleteDlg.h"

#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "platform/ui/wm/ResourceLoader.h"
#include "uninstaller/UninstallProgramDlg.h"

namespace Zorv {

namespace {
constexpr int kSmallIcon = 16;
}

UninstallationCompleteDlg::UninstallationCompleteDlg(bool removalFailed, CWnd* parent)
    : CDialog(IDD, parent), removalFailed_(removalFailed) {}

BOOL UninstallationCompleteDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(static_cast<HICON>(LoadImageW(vantu::ui::programInstance(), MAKEINTRESOURCEW(kIcon), IMAGE_ICON, kSmallIcon,
                                          kSmallIcon, LR_DEFAULTCOLOR)),
            FALSE);
    const char16_t* product = ProductIdentity::current().productName();
    CString text;
    text.Format(u"%s", product);
    SetWindowText(text);

    title_.SubclassDlgItem(kTitle, this);
    hint_.SubclassDlgItem(kHint, this);
    // The font is a member because the title control goes on using it after this method returns.
    createTitleFont(this, titleFont_);
    placeTitle(this, titleFont_, translated(3098));
    hint_.SetWindowText(translated(2976));
    // A removal the Windows Installer refused left the product installed; saying it was removed would be false.
    if (removalFailed_)
        text = translated(3055);
    else
        text.Format(runtimeFormat(translated(3093)), product);
    GetDlgItem(kResult)->SetWindowText(text);
    GetDlgItem(kBack)->SetWindowText(translated(650));
    GetDlgItem(IDOK)->SetWindowText(translated(65));
    GetDlgItem(IDCANCEL)->SetWindowText(translated(61));
    return TRUE;
}

HBRUSH UninstallationCompleteDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    // The title is drawn without a background of its own, so what lies behind it shows through.
    if (wnd && wnd->GetDlgCtrlID() == kTitle) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

}  // namespace Zorv
