/*
 * Shows the removal's progress. OnInitDialog fills in the translated texts and sets the bar's
 * range to 0..100. Only then does it start the removal thread, with this dialog as listener.
 * Progress reports from that thread set the bar through a sent message. The end report is posted
 * as kRemovalFinished, which sets finished_ and posts IDOK, so the dialog ends on its own thread.
 * The title helpers are shared with the completion dialog.
 */
#include "uninstaller/UninstallProgramDlg.h"

#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "platform/ui/wm/ResourceLoader.h"

namespace Zorv {

namespace {
constexpr int kSmallIcon = 16;
}

// Starts from the dialog's own font when it has one, so the title keeps that face; only height,
// weight and quality change.
void createTitleFont(CWnd* dialog, CFont& font) {
    LOGFONTW lf{};
    if (CFont* own = dialog->GetFont()) own->GetLogFont(&lf);
    lf.lfHeight = 20;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    font.CreateFontIndirect(&lf);
}

void placeTitle(CWnd* dialog, CFont& font, const CString& text) {
    CWnd* title = dialog->GetDlgItem(UninstallProgramDlg::kTitle);
    title->SetFont(&font);
    title->MoveWindow(10, 10, 300, 30);
    title->SetWindowText(text);
}

UninstallProgramDlg::UninstallProgramDlg(CWnd* parent) : CDialog(IDD, parent) {}

UninstallProgramDlg::~UninstallProgramDlg() {
    // The thread is a member: it must have left it before the dialog goes.
    remover_.stop();
    remover_.waitUntilFinished();
}

BOOL UninstallProgramDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(static_cast<HICON>(LoadImageW(vantu::ui::programInstance(), MAKEINTRESOURCEW(kIcon), IMAGE_ICON, kSmallIcon,
                                          kSmallIcon, LR_DEFAULTCOLOR)),
            FALSE);
    const char16_t* product = ProductIdentity::current().productName();
    CString text;
    // The product name is an argument to "%s", not the format itself, so a percent sign in it
    // shows as written.
    text.Format(u"%s", product);
    SetWindowText(text);

    title_.SubclassDlgItem(kTitle, this);
    waitText_.SubclassDlgItem(kWaitText, this);
    createTitleFont(this, titleFont_);
    text.Format(runtimeFormat(translated(3095)), product);
    placeTitle(this, titleFont_, text);
    text.Format(runtimeFormat(translated(3096)), product);
    GetDlgItem(kText)->SetWindowText(text);
    waitText_.SetWindowText(translated(654));
    // The range matches the 1..100 values that progressPercent gives. It is set before the thread
    // starts, so the first report already fits it.
    GetDlgItem(kProgress)->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    GetDlgItem(kBack)->SetWindowText(translated(650));
    GetDlgItem(IDOK)->SetWindowText(translated(570));
    GetDlgItem(IDCANCEL)->SetWindowText(translated(61));

    remover_.setListener(this);
    remover_.run(false);
    return TRUE;
}

BOOL UninstallProgramDlg::PreTranslateMessage(MSG* msg) {
    // Swallows every key press, so Enter and Escape never reach OnOK or OnCancel.
    if (msg->message == WM_KEYDOWN) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH UninstallProgramDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (wnd && wnd->GetDlgCtrlID() == kTitle) {
        // The header bitmap shows through the title.
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void UninstallProgramDlg::OnOK() {
    if (finished_) CDialog::OnOK();
}

void UninstallProgramDlg::OnCancel() {
    // The close box sends Cancel; it waits for the thread like everything else.
    if (finished_) CDialog::OnCancel();
}

BOOL UninstallProgramDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == kRemovalFinished) {
        // The flag is set before the pause and the posted IDOK, so when that IDOK arrives, OnOK
        // lets it close the dialog.
        finished_ = true;
        Y4Thread::sleep(kCloseDelay);
        PostMessage(WM_COMMAND, IDOK);
        *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void UninstallProgramDlg::removalProgress(uint16_t percent) {
    // The bar takes its position as a signed 16-bit value.
    ::SendMessageW(::GetDlgItem(m_hWnd, kProgress), PBM_SETPOS,
                   static_cast<WPARAM>(static_cast<intptr_t>(static_cast<int16_t>(percent))), 0);
}

void UninstallProgramDlg::removalFinished() { PostMessage(kRemovalFinished); }

}  // namespace Zorv
