/*
 * Implements the frame shared by the wizard pages. OnInitDialog sets the icon, the product title,
 * the translated button captions and a bold heading, then puts the focus on Next. Next, Cancel and
 * Back each store a result code and close the page, Back and Cancel both through
 * CDialog::OnCancel, so the flow must read result() and not the modal return to tell them apart.
 * Subclasses call OnInitDialog first and then add controls, which OnDestroy removes through
 * destroyControls before the base teardown.
 */
#include "installer/pages/BaseInstallDlg.h"

#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace Zorv {

BaseInstallDlg::BaseInstallDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CString BaseInstallDlg::productTitle() {
    const ProductIdentity& identity = ProductIdentity::current();
    CString title;
    // Only edition 0 has the edition word appended.
    if (identity.edition != 0)
        title.Format(u"%s", identity.productName());
    else
        title.Format(u"%s %s", identity.productName(), identity.editionName());
    return title;
}

void BaseInstallDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kHeading, heading_);
    DDX_Control(dx, kBody, body_);
}

BOOL BaseInstallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = static_cast<HICON>(
        LoadImageW(vantu::ui::programInstance(), MAKEINTRESOURCEW(130), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    SetIcon(icon, FALSE);

    title_ = productTitle();
    SetWindowText(title_);

    GetDlgItem(kCancelButton)->SetWindowText(translated(61));
    CString caption;
    // The ampersand marks the access key; the arrows show which way each button moves through the
    // pages.
    caption.Format(u"< &%s", translated(650));
    GetDlgItem(kBackButton)->SetWindowText(caption);
    caption.Format(u"&%s >", translated(570));
    GetDlgItem(kNextButton)->SetWindowText(caption);

    LOGFONTW lf{};
    if (CFont* own = GetFont()) own->GetLogFont(&lf);
    lf.lfHeight = 20;
    lf.lfWeight = 700;
    lf.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    // Releases a font left by an earlier initialisation so that CreateFontIndirect attaches a
    // fresh one.
    titleFont_.DeleteObject();
    titleFont_.CreateFontIndirect(&lf);
    // Subclasses give the controls they add this same font.
    bodyFont_ = body_.GetFont();
    heading_.SetFont(&titleFont_);
    heading_.MoveWindow(10, 10, 400, 40);

    GotoDlgCtrl(GetDlgItem(kNextButton));
    // Returns FALSE because the focus was already moved to Next.
    return FALSE;
}

BOOL BaseInstallDlg::OnCmdMsg(UINT id, int code) {
    if (code == BN_CLICKED && id == kBackButton) {
        onBack();
        return TRUE;
    }
    return CDialog::OnCmdMsg(id, code);
}

HBRUSH BaseInstallDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    // Only the heading is painted transparently on a null brush; every other control keeps the
    // base brush.
    if (wnd && heading_.m_hWnd && wnd->m_hWnd == heading_.m_hWnd) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return brush;
}

void BaseInstallDlg::OnDestroy() {
    destroyControls();
    CDialog::OnDestroy();
}

void BaseInstallDlg::onNext() {
    result_ = kNext;
    CDialog::OnOK();
}

void BaseInstallDlg::onCancel() {
    result_ = kCancel;
    CDialog::OnCancel();
}

void BaseInstallDlg::onBack() {
    result_ = kBack;
    CDialog::OnCancel();
}

}  // namespace Zorv
