/*
 * Sets up the removal question with a warning icon, a semibold question text, translated button
 * and caption strings, and the focus on Cancel.
 */
#include "uninstaller/ConfirmUninstallDlg.h"

#include <cstring>

#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"

namespace Zorv {

namespace {
constexpr char16_t kFace[] = u"MS Shell Dlg 2";
}

ConfirmUninstallDlg::ConfirmUninstallDlg(CWnd* parent) : CDialog(IDD, parent) {
    LOGFONTW lf{};
    // A negative height asks for the character height: 9 points at 96 pixels per inch is -12.
    lf.lfHeight = -(9 * 96 / 72);
    lf.lfWeight = FW_SEMIBOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    // Copies the terminator as well; with it the face name is 15 characters.
    std::memcpy(lf.lfFaceName, kFace, sizeof kFace);
    boldFont_.CreateFontIndirect(&lf);
}

BOOL ConfirmUninstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    GetDlgItem(kIcon)->SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIconW(nullptr, IDI_WARNING)));
    GetDlgItem(kQuestion)->SetFont(&boldFont_);

    GetDlgItem(kQuestion)->SetWindowText(translated(3091));
    GetDlgItem(IDOK)->SetWindowText(translated(281));
    GetDlgItem(IDCANCEL)->SetWindowText(translated(61));
    CString caption;
    caption.Format(runtimeFormat(translated(3090)), ProductIdentity::current().productName());
    SetWindowText(caption);

    GetDlgItem(IDCANCEL)->SetFocus();
    // FALSE keeps the focus just given to Cancel instead of letting the dialog place it.
    return FALSE;
}

}  // namespace Zorv
